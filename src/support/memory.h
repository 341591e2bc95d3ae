// Allocation that never fails to its caller: running out of memory prints
// "malloc(): memory allocation error" (or "realloc()") and ends the shell with
// status 2. `operator new` reaches the same end through the new-handler that
// start-up installs, so std::string and std::vector are covered too.
#pragma once

#include <cstddef>
#include <cstdint>

[[noreturn]] void alloc_failure(const char* operation);
void install_alloc_failure_handler();

// A size of 0 counts as failure, as a request the DOS heap cannot satisfy.
void* checked_alloc(std::uint16_t size);
void* checked_realloc(void* block, std::uint16_t size);
void checked_free(void* block);             // keeps dos_errno
char* checked_strdup(const char* text);     // null gives null
char* checked_strndup(const char* text, std::size_t n);

// Counts of words, fields, matches and parameters are 16-bit numbers: a
// list that would hold more than 32767 entries cannot be counted, and is as
// much an allocation failure as the memory it would take on DOS.
constexpr std::size_t MAX_COUNT = 0x7FFF;
std::int16_t checked_count(std::size_t count);

// Called where the shell recurses (lists, expansions, trees): a stack about
// to run out ends the shell as running out of memory does, never in a crash.
void check_stack();

// Growable byte buffer: 32 bytes first, doubled while need + 1 >= capacity.
// A capacity that would pass 65535 bytes is an allocation failure.
char* grow_buffer(char* buffer, std::uint16_t need, std::uint16_t* capacity);
