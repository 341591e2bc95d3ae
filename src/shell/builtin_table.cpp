/*
 * Holds the table of commands the shell runs itself and finds a row by command word, ignoring
 * ASCII letter case. An index built at compile time from the same table groups row numbers by
 * first letter. A lookup takes the word's first byte, walks that letter's group and compares whole
 * names, so adding a row needs no change to the index code.
 */
#include "shell/builtin_table.h"

#include "builtins/builtins.h"
#include "doscmd/doscmd.h"
#include "exec/hash.h"
#include "support/strings.h"

namespace {

constexpr std::uint8_t G = BUILTIN_NO_GLOB;
constexpr std::uint8_t R = BUILTIN_RESTRICTED;

}  // namespace

// Row positions matter: connect_layers hands out names by index, and among equal names the earlier
// row wins. Aliases are separate rows sharing a function, as `cd` and `chdir` do.
constexpr builtin_entry builtin_table[BUILTIN_COUNT] = {
    {builtin_colon, ":", 0},
    {builtin_break, "break", 0},
    {builtin_continue, "continue", 0},
    {builtin_return, "return", 0},
    {builtin_exec, "exec", BUILTIN_PROGRAM_WORDS},
    {builtin_eval, "eval", 0},
    {builtin_exit, "exit", 0},
    {builtin_read, "read", 0},
    {builtin_shift, "shift", 0},
    {builtin_set, "set", 0},
    {builtin_unset, "unset", 0},
    {builtin_hash, "hash", 0},
    {builtin_cd, "cd", R},
    {builtin_pwd, "pwd", 0},
    {builtin_dot, ".", 0},
    {builtin_export, "export", 0},
    {builtin_readonly, "readonly", 0},
    {builtin_times, "times", 0},
    {builtin_wait, "wait", 0},
    {builtin_umask, "umask", 0},
    {builtin_ulimit, "ulimit", 0},
    {builtin_trap, "trap", 0},
    {builtin_type, "type", 0},
    {builtin_colon, "rem", 0},
    {builtin_dir, "dir", G},
    {builtin_cd, "chdir", R},
    {builtin_mkdir, "mkdir", R},
    {builtin_rmdir, "rmdir", R},
    {builtin_mkdir, "md", R},
    {builtin_rmdir, "rd", R},
    {builtin_erase, "erase", G | R},
    {builtin_erase, "del", G | R},
    {builtin_rename, "rename", G | R},
    {builtin_rename, "ren", G | R},
    {builtin_copy, "copy", G | R},
    {builtin_cls, "cls", 0},
    {builtin_dtype, "dtype", 0},
    {builtin_echo, "echo", 0},
};

namespace {

constexpr unsigned char lower_byte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Every command word is looked up here, so the rows are grouped by the first
// letter of their name (table order kept within a group): a word is compared
// only with the few rows that share its first letter.
struct builtin_index {
    // Has one more entry than there are byte values, so that start[c + 1] is a valid group end
    // even for byte 255.
    std::uint8_t start[257] = {};
    std::uint8_t rows[BUILTIN_COUNT] = {};
    constexpr builtin_index() {
        for (const builtin_entry& row : builtin_table)
            ++start[lower_byte(static_cast<unsigned char>(row.name[0])) + 1];
        // Turns counts into offsets. One name each starts with `.`, `:` and `b`, so start['c'] is
        // 3; five start with `c`, so start['d'] is 8.
        for (int c = 0; c < 256; ++c) start[c + 1] = static_cast<std::uint8_t>(start[c + 1] + start[c]);
        std::uint8_t next[256] = {};
        // The fill advances a copy, because lookups still need the group bounds in start.
        for (int c = 0; c < 256; ++c) next[c] = start[c];
        for (int i = 0; i < BUILTIN_COUNT; ++i)
            rows[next[lower_byte(static_cast<unsigned char>(builtin_table[i].name[0]))]++] =
                static_cast<std::uint8_t>(i);
    }
};

constexpr builtin_index builtin_rows;

constexpr bool names_are_lower_case() {
    for (const builtin_entry& row : builtin_table)
        for (const char* p = row.name; *p != '\0'; ++p)
            if (lower_byte(static_cast<unsigned char>(*p)) != static_cast<unsigned char>(*p)) return false;
    return true;
}
// is_row_name lowers only the typed word, so a capital in a row's name could never match.
static_assert(names_are_lower_case(), "find_builtin compares against lower-case names");

// The names are lower-case ASCII, so this is compare_nocase's equality.
bool is_row_name(const char* row, const char* word) {
    for (;; ++row, ++word) {
        // A word that ends early fails here too, so neither string is read past its terminator.
        if (lower_byte(static_cast<unsigned char>(*word)) != static_cast<unsigned char>(*row)) return false;
        if (*row == '\0') return true;
    }
}

}  // namespace

const builtin_entry* find_builtin(const char* name) {
    // An empty name gives byte 0, whose group is empty, so the result is null.
    const unsigned char first = lower_byte(static_cast<unsigned char>(name[0]));
    for (int k = builtin_rows.start[first]; k < builtin_rows.start[first + 1]; ++k) {
        const builtin_entry& row = builtin_table[builtin_rows.rows[k]];
        if (is_row_name(row.name, name)) return &row;
    }
    return nullptr;
}
