// Command substitution: a backquoted command runs inside the shell with its
// standard output captured in a temporary file, and the text goes into the
// word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Called by expand_word at a closing backquote (or at the end of a word with
// one still open). `command` is the collected text and is changed in place;
// the protected output is appended to `output`, which is made room for
// `rest_length` more bytes.
void substitute_command(std::string& output, std::string& command, std::size_t rest_length,
                        std::uint16_t flags);

// Runs a command text and gives its output, CR LF turned into LF and one
// final newline removed; false when there is none (exit_status tells why).
bool capture_command_output(const char* text, std::string& output);
