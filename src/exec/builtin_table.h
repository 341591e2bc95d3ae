// The builtin table: every command the shell runs itself, searched in order.
#pragma once

#include <cstdint>

struct command_node;

using builtin_handler = std::int16_t (*)(command_node* node);

// The command matches wildcards itself: its words skip file-name generation.
constexpr std::uint8_t BUILTIN_NO_GLOB = 0x01;
// Refused in a restricted shell.
constexpr std::uint8_t BUILTIN_RESTRICTED = 0x02;

struct builtin_entry {
    builtin_handler handler;
    const char* name;
    std::uint8_t flags;
};

constexpr int BUILTIN_COUNT = 38;
extern const builtin_entry builtin_table[BUILTIN_COUNT];

// Letter case is ignored; the first row that matches wins.
const builtin_entry* find_builtin(const char* name);
