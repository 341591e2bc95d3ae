// Starting DOS programs: finding the file for a command word, handing batch
// files to the command interpreter, waiting for a program, and replacing the
// shell by one for `exec`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct command_call;

// The interpreter that runs batch files, and its switch.
constexpr const char* DEFAULT_COMMAND_INTERPRETER = "\\COMMAND.COM";
constexpr const char* COMMAND_INTERPRETER_SWITCH = "/C";

// The file to start for the command's first word, in `file`. false after a
// message, with exit_status set (127 not found, 1 refused).
bool locate_program(command_call& call, std::string& file);

// COMSPEC, else SHELL, else "\COMMAND.COM".
const char* command_interpreter();

// Rewrites the command's words into a call of the command interpreter with
// "/C" and the batch file; `file` becomes the interpreter.
void batch_words(std::string& file, command_call& call);

// The DOS command tail of words[1] .. words[count - 1]: each word preceded by
// one blank, quote characters kept. Word 0, the program's name, is not part
// of it.
std::string command_tail(const std::string* words, std::size_t count);

// The child's status word; 127 when not found, 1 when refused, or a negative
// value after another start failure (dos_errno tells which).
std::int16_t run_program(command_call& call);

// `exec` with a command: the command's words without `exec`. Never returns.
[[noreturn]] void exec_program(command_call& call);
