// Command lines from the console. When the console is a terminal each line
// is read through the line editor, with the history kept in the file that
// HISTFILE names; any other input is read a byte at a time by the caller.
#pragma once

#include <string>

// True when `fd` is the console and a terminal on which the prompt is seen;
// it then reads key by key from here on, so that nothing typed after the
// prompt shows is taken by the terminal's own line handling. False: the
// line is to be read as plain text.
bool start_console_line(int fd);

// After start_console_line, the line that follows `prompt` (already
// written). EDIT_LINE, EDIT_END_OF_INPUT, or EDIT_FAILED with dos_errno; 0
// after Ctrl-C, which fails the read as the console break does at a plain
// prompt.
// `join_with`: the line continues a command and joins its history entry
// with this text between (null: the line is an entry of its own).
int edit_console_line(int fd, const char* prompt, std::string& line, const char* join_with = nullptr);

// Writes the console history to the file HISTFILE names, when this session
// added lines to it. The shell's exit path calls it once.
void save_console_history();
