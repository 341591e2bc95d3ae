// The builtin table: every command the shell runs itself, searched in order.
#pragma once

#include "exec/builtin.h"

constexpr int BUILTIN_COUNT = 38;
extern const builtin_entry builtin_table[BUILTIN_COUNT];

// Letter case is ignored; the first row that matches wins.
const builtin_entry* find_builtin(const char* name);
