// The builtin table: every command the shell runs itself, searched in order.
#pragma once

#include "builtins/builtins.h"
#include "doscmd/doscmd.h"
#include "exec/builtin.h"
#include "exec/hash.h"

namespace builtin_flags {
constexpr std::uint8_t G = BUILTIN_NO_GLOB;
// The dir row carries G without R; the erase, rename and copy rows and their short forms carry
// both, joined with |.
constexpr std::uint8_t R = BUILTIN_RESTRICTED;
}  // namespace builtin_flags

// Names must be lower case, which a static_assert beside find_builtin checks. That lookup keeps
// row numbers and group bounds in bytes, so the table can hold at most 255 rows. An alias such as
// "md" is a row of its own with its own flags: a flag changed on "mkdir" has to be changed there
// too.
inline constexpr builtin_entry builtin_table[] = {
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
    {builtin_cd, "cd", builtin_flags::R},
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
    {builtin_dir, "dir", builtin_flags::G},
    {builtin_cd, "chdir", builtin_flags::R},
    {builtin_mkdir, "mkdir", builtin_flags::R},
    {builtin_rmdir, "rmdir", builtin_flags::R},
    {builtin_mkdir, "md", builtin_flags::R},
    {builtin_rmdir, "rd", builtin_flags::R},
    {builtin_erase, "erase", builtin_flags::G | builtin_flags::R},
    {builtin_erase, "del", builtin_flags::G | builtin_flags::R},
    {builtin_rename, "rename", builtin_flags::G | builtin_flags::R},
    {builtin_rename, "ren", builtin_flags::G | builtin_flags::R},
    {builtin_copy, "copy", builtin_flags::G | builtin_flags::R},
    {builtin_cls, "cls", 0},
    {builtin_dtype, "dtype", 0},
    {builtin_echo, "echo", 0},
};
// Follows the table by itself when a row is added, and also sizes the row array of the lookup
// index.
inline constexpr int BUILTIN_COUNT = static_cast<int>(sizeof builtin_table / sizeof builtin_table[0]);

// Letter case is ignored; the first row that matches wins.
const builtin_entry* find_builtin(const char* name);
// The name of row `index`, or null past the last row (what Tab completes).
inline const char* builtin_name(int index) {
    // Only the upper end is tested, so `index` must not be negative; a caller can count up from 0
    // until it gets null.
    return index < BUILTIN_COUNT ? builtin_table[index].name : nullptr;
}
