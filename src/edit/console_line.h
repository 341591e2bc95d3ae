// Command lines from the console. When the console is a terminal each line
// is read through the line editor, with the history kept in the file that
// HISTFILE names; any other input is read a byte at a time, as read_line
// reads it.
#pragma once

#include <string>

// Reads the line after `prompt` (already written to the error stream) from
// `fd`. Results as read_line gives them; Ctrl-C fails the read as the
// console break does at a plain prompt.
int read_command_line(int fd, const char* prompt, std::string& line);
