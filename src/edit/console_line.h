// Command lines from the console. When the console is a terminal each line
// is read through the line editor, with the history kept in the file that
// HISTFILE names; any other input is read a byte at a time, as read_line
// reads it.
#pragma once

#include <string>

// Writes the prompt with `show_prompt` (which returns its text) and reads
// the line that follows from `fd`. Results as read_line gives them; Ctrl-C
// fails the read as the console break does at a plain prompt. The console
// reads key by key before the prompt shows, so that nothing typed after it
// is taken by the terminal's own line handling.
int read_command_line(int fd, const char* (*show_prompt)(int continuing), int continuing, std::string& line);
