// What the executor knows of a builtin: its row. The table itself is kept
// with the commands, above the executor, and handed over at start-up.
#pragma once

#include <cstdint>

struct command_call;

// `call` is the running command, its words expanded.
using builtin_handler = std::int16_t (*)(command_call& call);

// The command matches wildcards itself: its words skip file-name generation.
constexpr std::uint8_t BUILTIN_NO_GLOB = 0x01;
// Refused in a restricted shell.
constexpr std::uint8_t BUILTIN_RESTRICTED = 0x02;
// The words after the command word are a program's command line, quoted as
// for a plain program call (exec).
constexpr std::uint8_t BUILTIN_PROGRAM_WORDS = 0x04;

struct builtin_entry {
    builtin_handler handler;
    const char* name;
    std::uint8_t flags;
};

using builtin_lookup = const builtin_entry* (*)(const char* name);

// Until a lookup is installed no word names a builtin.
void install_builtin_lookup(builtin_lookup lookup);
const builtin_entry* lookup_builtin(const char* name);
