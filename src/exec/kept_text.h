// Texts that eval runs again and again (a loop's body quoting the same
// command) are parsed once: the tree of a text that parsed whole is kept,
// keyed by the exact text, and run again in place of a new parse. The
// grammar reads nothing but the text (the shell has no aliases), so a kept
// tree stays right for as long as it is kept; a tree, as a loop body does,
// takes back the words as typed after every run.
#pragma once

#include <cstdint>
#include <string>

// Runs `text` from its kept tree, parsing and keeping it first if needed,
// and sets `status`. false when the text is not one to keep (a
// here-document, a text too long, a parse that did not end complete, the
// hash-ahead option): the caller parses and runs it as before, which also
// reports any syntax error.
bool run_kept_text(const std::string& text, std::int16_t& status);

// Releases every kept tree that is not running.
void release_kept_texts();
