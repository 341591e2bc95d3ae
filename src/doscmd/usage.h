// The short usage screens that `/?` shows for the DOS commands, as DOS's
// own commands answer it.
#pragma once

#include "support/string_vector.h"

extern const char dir_usage[];
extern const char copy_usage[];
extern const char del_usage[];
extern const char ren_usage[];
extern const char md_usage[];
extern const char rd_usage[];
extern const char cls_usage[];
extern const char dtype_usage[];

// Whether a word after the command name is `/?`, or switches written
// together that end in it (`/W/?`).
bool asks_for_usage(int word_count, const string_vector& words);
