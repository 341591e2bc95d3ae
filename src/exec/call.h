// A simple command while it runs: the frame that run_simple_command builds
// for it. The tree keeps the words as typed; here they are expanded, split,
// globbed and, but for a program's own words, unquoted. A function that
// reaches the same command again builds a frame of its own.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

struct command_node;
class applied_redirections;

struct command_call {
    command_node* node;                  // the command in the tree
    string_vector& words;                // word 0 is the command word
    std::int16_t count;                  // the words in use
    applied_redirections* redirections;  // in force while it runs; null for none
};
