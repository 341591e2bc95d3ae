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
// `rest_length` more bytes. false when the text could not be run or its
// output not be read (reported already): the word has no value then, and
// the command it belongs to does not run.
bool substitute_command(std::string& output, std::string& command, std::size_t rest_length,
                        std::uint16_t flags);
