// Word expansion: parameters replaced, backquoted commands run, quoting left
// in place for field splitting, file-name generation and quote removal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "expand/classify.h"
#include "support/string_vector.h"

// Command substitution runs a tree, which the executor above does: it is the
// one call expansion makes upward, empty at load (backquotes are then not
// recognised at all) and connected at start-up to capture_command_output.
struct expansion_hook_set {
    bool (*command_subst_hook)(const char* text, std::string& output);
};
extern expansion_hook_set expansion_hooks;

// The nounset rule: under option u a parameter without a value is reported
// as "parameter not set" with its name as subject; 0, or -1 after the report.
// `value` is null for a parameter without a value.
int check_unset_parameter(const char* value, const char* name, int name_length);
// The `?` modifier's abort: ends a non-interactive shell.
void abort_noninteractive();
// The letters of the options that are on: $-.
std::string current_option_letters();

// Results of expand_word and expand_single_word.
enum : int {
    EXPAND_OK = 0,
    EXPAND_FAILED = -1,   // malformed reference or failed assignment: the caller
                          // reports "bad substitution" with the word
    EXPAND_ABORTED = -2,  // a message has been printed already (the `?`
                          // modifier in an interactive shell, a command
                          // substitution that could not run): report nothing
};

// One word in, one new string out (`result` is replaced). The word itself is
// never changed.
int expand_word(std::string_view word, expand_flags flags, std::string& result);

// The word has nothing to expand, quote or unescape: expand_word would give
// it back unchanged, so a caller holding a copy already may skip the call.
bool is_literal_word(std::string_view word);

// As expand_word; a failure of a non-empty word that has not been reported
// yet is reported as "bad substitution" with the word as subject.
int expand_single_word(std::string_view word, expand_flags flags, std::string& result);

// The value of special parameter `c` (# ? $ ! - * @) appended to `out`;
// false when it has none. Flags matter to "$@" only (EXPAND_IN_DOUBLE).
bool special_parameter(char c, expand_flags flags, std::string& out);

// Copies `value` so that later passes take it literally: a `%` goes before
// each single quote (unless EXPAND_SINGLE_PLAIN or EXPAND_IN_DOUBLE), double
// quote (unless EXPAND_DOUBLE_PLAIN) and `%` (unless EXPAND_PERCENT_PLAIN).
// With no destination only counts. Returns the number of bytes.
std::size_t protect_value(char* destination, std::string_view value, expand_flags flags);
// The same, appended to `out`.
void append_protected(std::string& out, std::string_view value, expand_flags flags);

// Single-field expansion for path lists and profile names: parameters
// expanded even inside quotes, no command substitution, then quotes and
// escapes dropped and runs of backslashes collapsed. `end` null: up to NUL.
// An expansion error gives an empty string.
std::string expand_text(const char* start, const char* end = nullptr);

// expand_text of `text` after its leading blanks and tabs; an empty text is
// returned unchanged.
std::string expand_trimmed_text(const std::string& text);
