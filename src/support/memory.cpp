#include "support/memory.h"

#include <new>

#include "platform/dos.h"
#include "support/format.h"

namespace {

void malloc_failure() { alloc_failure("malloc()"); }

}  // namespace

void alloc_failure(const char* operation) {
    shell_fprintf(dos_stderr, "%s: memory allocation error\n", operation);
    stream_flush(dos_stderr);
    dos_exit(2);
}

void install_alloc_failure_handler() { std::set_new_handler(malloc_failure); }

std::uintptr_t checked_stack_floor = UINTPTR_MAX;

void check_stack_depth() {
    // A few frames of the shell's own; the platform keeps the margin for
    // whatever runs between two checks.
    constexpr std::size_t reserve = 4u << 10;
    // Frames down to one step below this one need no new question: a step
    // well inside the reserve, so a stack that shrinks meanwhile (a DOS heap
    // growing towards it) is still caught in time.
    constexpr std::size_t step = 1u << 10;
    const std::size_t left = dos_stack_left();
    if (left < reserve) alloc_failure("malloc()");
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    checked_stack_floor = here > step ? here - step : 0;
}

std::int16_t checked_count(std::size_t count) {
    if (count > MAX_COUNT) alloc_failure("malloc()");
    return static_cast<std::int16_t>(count);
}
