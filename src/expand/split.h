// Field splitting at unquoted IFS characters.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

// The first `count` words of `words` are split in place (entries inserted and
// removed); returns the new count.
std::int16_t split_fields(std::int16_t count, string_vector& words, const char* ifs);

// The value of IFS, or blank, tab and newline when it is unset.
const char* ifs_value();
