// Command substitution's running half: the text is parsed and run inside
// the shell with its standard output captured in a temporary file.
#pragma once

#include <string>

// Runs a command text and gives its output, CR LF turned into LF and one
// final newline removed; false when there is none (exit_status tells why).
bool capture_command_output(const char* text, std::string& output);
