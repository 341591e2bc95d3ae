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
