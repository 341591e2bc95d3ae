// The shell's own commands: control, variables, directories, traps, type.
// Every handler receives the node of its command; the node's record holds
// the words, already expanded, with words[0] the command name as typed.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

struct command_node;

// `:` and `rem`
std::int16_t builtin_colon(command_node* node);
std::int16_t builtin_break(command_node* node);
std::int16_t builtin_continue(command_node* node);
std::int16_t builtin_return(command_node* node);
std::int16_t builtin_exec(command_node* node);
std::int16_t builtin_eval(command_node* node);
std::int16_t builtin_exit(command_node* node);
std::int16_t builtin_read(command_node* node);
std::int16_t builtin_shift(command_node* node);
std::int16_t builtin_set(command_node* node);
std::int16_t builtin_unset(command_node* node);
std::int16_t builtin_export(command_node* node);
std::int16_t builtin_readonly(command_node* node);
std::int16_t builtin_echo(command_node* node);

// `cd` and `chdir`
std::int16_t builtin_cd(command_node* node);
std::int16_t builtin_pwd(command_node* node);
// `.`
std::int16_t builtin_dot(command_node* node);
std::int16_t builtin_times(command_node* node);
std::int16_t builtin_wait(command_node* node);
std::int16_t builtin_umask(command_node* node);
std::int16_t builtin_ulimit(command_node* node);
std::int16_t builtin_trap(command_node* node);
std::int16_t builtin_type(command_node* node);

// The option scanner of `read` and `echo`. `letters` starting with '-' makes
// the scan lenient. Returns the last accepted letter (0 for none), or -1 after
// "bad option(s)"; the index of the first operand goes to *first when given.
int builtin_options(std::int16_t word_count, const string_vector& words, const char* letters,
                    std::int16_t* first);
