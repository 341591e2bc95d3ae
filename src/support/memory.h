// Running out of memory prints "malloc(): memory allocation error" and ends
// the shell with status 2. `operator new` reaches that end through the
// new-handler that start-up installs, so std::string and std::vector are
// covered everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

[[noreturn]] void alloc_failure(const char* operation);
void install_alloc_failure_handler();

// Counts of words, fields, matches and parameters are 16-bit numbers: a
// list that would hold more than 32767 entries cannot be counted, and is as
// much an allocation failure as the memory it would take on DOS.
constexpr std::size_t MAX_COUNT = 0x7FFF;
std::int16_t checked_count(std::size_t count);

// Called where the shell recurses (lists, expansions, trees): a stack about
// to run out ends the shell as running out of memory does, never in a crash.
// The platform is asked only when a frame lies deeper than any checked
// before by more than a small step, so the check costs a comparison on the
// paths every command takes.
extern std::uintptr_t checked_stack_floor;
void check_stack_depth();
inline void check_stack() {
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < checked_stack_floor)
        check_stack_depth();
}
