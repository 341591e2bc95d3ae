// The shell options: one table of 15 rows shared by the command line and the
// `set` builtin. A row's number is its bit position in parse_option_word, and
// $- lists the letters of the rows that are on, in row order.
#pragma once

#include <cstdint>

extern std::int16_t option_xtrace;     // x
extern std::int16_t option_noexec;     // n
extern std::int16_t option_verbose;    // v
extern std::int16_t option_onecmd;     // t
extern std::int16_t option_s;          // s: commands from standard input
extern std::int16_t option_i;          // i: interactive
extern std::int16_t option_errexit;    // e
extern std::int16_t option_r;          // r: restricted
extern std::int16_t option_keyword;    // k
extern std::int16_t option_nounset;    // u
extern std::int16_t option_hashahead;  // h
extern std::int16_t option_noglob;     // f: on at start
extern std::int16_t option_allexport;  // a
extern std::int16_t option_l;          // l: login shell
extern std::int16_t option_N;          // N: no profiles

struct option_entry {
    const char* long_name;  // none for the letter-only rows
    std::int16_t* flag;
    char letter;
};

constexpr int OPTION_COUNT = 15;

// Row numbers, for callers that name one option.
enum : int {
    OPTION_XTRACE = 0, OPTION_NOEXEC, OPTION_VERBOSE, OPTION_ONECMD, OPTION_S,
    OPTION_I, OPTION_ERREXIT, OPTION_R, OPTION_KEYWORD, OPTION_NOUNSET,
    OPTION_HASHAHEAD, OPTION_NOGLOB, OPTION_ALLEXPORT, OPTION_L, OPTION_N,
};

inline constexpr option_entry option_table[OPTION_COUNT] = {
    {"xtrace", &option_xtrace, 'x'},
    {"noexec", &option_noexec, 'n'},
    {"verbose", &option_verbose, 'v'},
    {"onecmd", &option_onecmd, 't'},
    {nullptr, &option_s, 's'},
    {nullptr, &option_i, 'i'},
    {"errexit", &option_errexit, 'e'},
    {nullptr, &option_r, 'r'},
    {"keyword", &option_keyword, 'k'},
    {"nounset", &option_nounset, 'u'},
    {"hashahead", &option_hashahead, 'h'},
    {"noglob", &option_noglob, 'f'},
    {"allexport", &option_allexport, 'a'},
    {nullptr, &option_l, 'l'},
    {nullptr, &option_N, 'N'},
};

void set_option(int row, int value);

// Returns the index of the first argument after the option word: 1 when
// there is none, 2 after a plain word (or `--`), 3 after `-c` (start-up) or
// `-o`, 4 after `+o`; -1 after "bad option(s)" has been reported.
int parse_option_word(int count, char** vector, int startup);

// The value of $-: writes the letters of the options that are on, in table
// order, into `buffer` (at least OPTION_COUNT + 1 bytes); returns the length.
int option_letters(char* buffer);
