// Command substitution's expansion half: the backquoted text goes to the hook
// that runs it (start-up connects the executor), and its output goes into
// the word, protected from the later passes.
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
