// The DOS file commands built into the shell: dir, md/mkdir, rd/rmdir,
// del/erase, ren/rename, copy, cls and dtype.
//
// Each command takes the word count and the words of its command (word 0 is
// the command name, as typed) and returns its exit status, 0 or 1. The
// builtin handlers take both from the running command and call the command.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

struct command_call;

std::int16_t builtin_dir(command_call& call);
std::int16_t builtin_mkdir(command_call& call);   // also md
std::int16_t builtin_rmdir(command_call& call);   // also rd
std::int16_t builtin_erase(command_call& call);   // also del
std::int16_t builtin_rename(command_call& call);  // also ren
std::int16_t builtin_copy(command_call& call);
std::int16_t builtin_cls(command_call& call);
std::int16_t builtin_dtype(command_call& call);

std::int16_t dir(int word_count, const string_vector& words);
std::int16_t copy(int word_count, const string_vector& words);
std::int16_t delete_files(int word_count, const string_vector& words);
std::int16_t rename_files(int word_count, const string_vector& words);
std::int16_t md(int word_count, const string_vector& words);
std::int16_t rd(int word_count, const string_vector& words);
std::int16_t cls(int word_count, const string_vector& words);
std::int16_t dtype(int word_count, const string_vector& words);
