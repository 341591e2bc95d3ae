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

void check_stack() {
    // A few frames of the shell's own; the platform keeps the margin for
    // whatever runs between two checks.
    constexpr std::size_t reserve = 4u << 10;
    if (dos_stack_left() < reserve) alloc_failure("malloc()");
}

std::int16_t checked_count(std::size_t count) {
    if (count > MAX_COUNT) alloc_failure("malloc()");
    return static_cast<std::int16_t>(count);
}
