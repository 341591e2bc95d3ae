// The shell options: one table of 15 rows shared by the command line and the
// `set` builtin. A row's number is its bit position in parse_option_word, and
// $- lists the letters of the rows that are on, in row order.
#pragma once

#include <cstdint>

// The option flags, one per row of option_table.
struct shell_options {
    std::int16_t xtrace = 0;          // x
    std::int16_t noexec = 0;          // n
    std::int16_t verbose = 0;         // v
    std::int16_t onecmd = 0;          // t
    std::int16_t stdin_commands = 0;  // s: commands from standard input
    std::int16_t interactive = 0;     // i
    std::int16_t errexit = 0;         // e
    std::int16_t restricted = 0;      // r
    std::int16_t keyword = 0;         // k
    std::int16_t nounset = 0;         // u
    std::int16_t hashahead = 0;       // h
    // f: on at start, so that a plain command line hands patterns such as
    // *.* to DOS programs unexpanded.
    std::int16_t noglob = 1;
    std::int16_t allexport = 0;    // a
    std::int16_t login = 0;        // l
    std::int16_t no_profiles = 0;  // N

    void reset() { *this = shell_options{}; }
};
extern shell_options options;

struct option_entry {
    const char* long_name;  // none for the letter-only rows
    std::int16_t* flag;
    char letter;
};

constexpr int OPTION_COUNT = 15;

// Row numbers, for callers that name one option.
enum : int {
    OPTION_XTRACE = 0,
    OPTION_NOEXEC,
    OPTION_VERBOSE,
    OPTION_ONECMD,
    OPTION_S,
    OPTION_I,
    OPTION_ERREXIT,
    OPTION_R,
    OPTION_KEYWORD,
    OPTION_NOUNSET,
    OPTION_HASHAHEAD,
    OPTION_NOGLOB,
    OPTION_ALLEXPORT,
    OPTION_L,
    OPTION_N,
};

inline constexpr option_entry option_table[OPTION_COUNT] = {
    {"xtrace", &options.xtrace, 'x'},
    {"noexec", &options.noexec, 'n'},
    {"verbose", &options.verbose, 'v'},
    {"onecmd", &options.onecmd, 't'},
    {nullptr, &options.stdin_commands, 's'},
    {nullptr, &options.interactive, 'i'},
    {"errexit", &options.errexit, 'e'},
    {nullptr, &options.restricted, 'r'},
    {"keyword", &options.keyword, 'k'},
    {"nounset", &options.nounset, 'u'},
    {"hashahead", &options.hashahead, 'h'},
    {"noglob", &options.noglob, 'f'},
    {"allexport", &options.allexport, 'a'},
    {nullptr, &options.login, 'l'},
    {nullptr, &options.no_profiles, 'N'},
};

void set_option(int row, int value);

// Returns the index of the first argument after the option word: 1 when
// there is none, 2 after a plain word (or `--`), 3 after `-c` (start-up) or
// `-o`, 4 after `+o`; -1 after "bad option(s)" has been reported.
int parse_option_word(int count, char** vector, int startup);

// The value of $-: writes the letters of the options that are on, in table
// order, into `buffer` (at least OPTION_COUNT + 1 bytes); returns the length.
int option_letters(char* buffer);
