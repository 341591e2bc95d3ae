// Parameter references inside a word: $name, ${name}, $1, $#, and the
// modifiers - = ? + with and without the colon.
#pragma once

#include <string>

#include "expand/classify.h"

struct parameter_reference {
    const char* name = nullptr;  // points into the word
    int name_length = 0;         // 0: no name (the `$` stays literal)
    char modifier = 0;           // 0, '-', '=', '?' or '+'
    bool colon = false;          // an empty value counts as none
    const char* word = nullptr;  // the modifier's word, inside the braces
    int word_length = 0;
    const char* end = nullptr;  // just past the reference
};

// `text` is just past the `$`, `limit` the end of the word. false for a
// malformed reference (unterminated or newline inside ${, `:` followed by a
// character outside "-=?+").
bool parse_parameter(const char* text, const char* limit, expand_flags flags, parameter_reference& ref);
