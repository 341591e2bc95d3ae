// The shell's own commands: control, variables, directories, traps, type.
// Every handler receives its running command: the words, already expanded,
// with words[0] the command name as typed.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

struct command_call;

// `:` and `rem`
std::int16_t builtin_colon(command_call& call);
std::int16_t builtin_break(command_call& call);
std::int16_t builtin_continue(command_call& call);
std::int16_t builtin_return(command_call& call);
std::int16_t builtin_exec(command_call& call);
std::int16_t builtin_eval(command_call& call);
std::int16_t builtin_exit(command_call& call);
std::int16_t builtin_read(command_call& call);
std::int16_t builtin_shift(command_call& call);
std::int16_t builtin_set(command_call& call);
std::int16_t builtin_unset(command_call& call);
std::int16_t builtin_export(command_call& call);
std::int16_t builtin_readonly(command_call& call);
std::int16_t builtin_echo(command_call& call);

// `cd` and `chdir`
std::int16_t builtin_cd(command_call& call);
std::int16_t builtin_pwd(command_call& call);
// `.`
std::int16_t builtin_dot(command_call& call);
std::int16_t builtin_times(command_call& call);
std::int16_t builtin_wait(command_call& call);
std::int16_t builtin_umask(command_call& call);
std::int16_t builtin_ulimit(command_call& call);
std::int16_t builtin_trap(command_call& call);
std::int16_t builtin_type(command_call& call);

// The option scanner of `read` and `echo`. `letters` starting with '-' makes
// the scan lenient. Returns the last accepted letter (0 for none), or -1 after
// "bad option(s)"; the index of the first operand goes to *first when given.
int builtin_options(std::int16_t word_count, const string_vector& words, const char* letters,
                    std::int16_t* first);
