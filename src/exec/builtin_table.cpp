/*
 * Maps command words to the handlers that run them, through a fixed table scanned from the top.
 * Each row also carries the flags for its spelling, so one lookup yields both the handler and its
 * restrictions.
 */
#include "exec/builtin_table.h"

#include "builtins/builtins.h"
#include "doscmd/doscmd.h"
#include "exec/hash.h"
#include "support/strings.h"

namespace {

constexpr std::uint8_t G = BUILTIN_NO_GLOB;
constexpr std::uint8_t R = BUILTIN_RESTRICTED;

}  // namespace

// Aliases share a handler but not flags: `md` needs its own R beside `mkdir`. The row count must
// equal BUILTIN_COUNT: extra rows do not compile, and missing ones leave null names that the
// search would dereference.
constexpr builtin_entry builtin_table[BUILTIN_COUNT] = {
    {builtin_colon, ":", 0},
    {builtin_break, "break", 0},
    {builtin_continue, "continue", 0},
    {builtin_return, "return", 0},
    {builtin_exec, "exec", 0},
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

const builtin_entry* find_builtin(const char* name) {
    // Every command word comes here, so rows are ruled out on their first
    // letter before the full comparison.
    int first = ascii_lower(static_cast<unsigned char>(name[0]));
    for (const builtin_entry& row : builtin_table) {
        // Only the typed letter is folded, so table names must be lower case. "MD" gives 'm',
        // reaches the full comparison at `mkdir`, fails there and matches at `md`.
        if (row.name[0] == first && compare_nocase(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}
