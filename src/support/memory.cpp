#include "support/memory.h"

#include <cstring>
#include <new>

#include "platform/dos.h"
#include "support/format.h"

namespace {

// Blocks carry their size in front, so that a resize can copy what the old
// block held without a platform realloc.
struct block_header {
    alignas(std::max_align_t) std::size_t size;
};

void malloc_failure() { alloc_failure("malloc()"); }
void realloc_failure() { alloc_failure("realloc()"); }

block_header* header_of(void* block) {
    return static_cast<block_header*>(block) - 1;
}

void* new_block(std::size_t size) {
    void* raw = ::operator new(sizeof(block_header) + size, std::nothrow);
    if (raw == nullptr) return nullptr;
    auto* header = static_cast<block_header*>(raw);
    header->size = size;
    return header + 1;
}

}  // namespace

void alloc_failure(const char* operation) {
    shell_fprintf(dos_stderr, "%s: memory allocation error\n", operation);
    stream_flush(dos_stderr);
    dos_exit(2);
}

void install_alloc_failure_handler() { std::set_new_handler(malloc_failure); }

void* checked_alloc(std::uint16_t size) {
    if (size == 0) alloc_failure("malloc()");
    void* block = new_block(size);
    if (block == nullptr) alloc_failure("malloc()");
    return block;
}

void* checked_realloc(void* block, std::uint16_t size) {
    if (size == 0) alloc_failure("realloc()");
    if (block == nullptr) {
        void* fresh = new_block(size);
        if (fresh == nullptr) alloc_failure("realloc()");
        return fresh;
    }
    // The new-handler names the operation that ran out.
    std::new_handler previous = std::set_new_handler(realloc_failure);
    void* fresh = new_block(size);
    std::set_new_handler(previous);
    if (fresh == nullptr) alloc_failure("realloc()");
    std::size_t old_size = header_of(block)->size;
    std::memcpy(fresh, block, old_size < size ? old_size : size);
    checked_free(block);
    return fresh;
}

void checked_free(void* block) {
    if (block == nullptr) return;
    int saved = dos_errno;
    ::operator delete(header_of(block));
    dos_errno = saved;
}

char* checked_strdup(const char* text) {
    if (text == nullptr) return nullptr;
    return checked_strndup(text, std::strlen(text));
}

char* checked_strndup(const char* text, std::size_t n) {
    if (text == nullptr) return nullptr;
    std::size_t length = 0;
    while (length < n && text[length] != '\0') ++length;
    if (length + 1 > 0xFFFF) alloc_failure("malloc()");
    auto* copy = static_cast<char*>(checked_alloc(static_cast<std::uint16_t>(length + 1)));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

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

namespace {

// Doubling a 16-bit capacity past 32768 would wrap to 0 and never end; the
// DOS heap cannot hand out a block that large anyway.
std::uint16_t grown_capacity(std::uint32_t capacity, std::uint32_t need, const char* operation) {
    while (need + 1 >= capacity) {
        capacity *= 2;
        if (capacity > 0xFFFF) alloc_failure(operation);
    }
    return static_cast<std::uint16_t>(capacity);
}

}  // namespace

char* grow_buffer(char* buffer, std::uint16_t need, std::uint16_t* capacity) {
    if (buffer == nullptr) {
        *capacity = grown_capacity(32, need, "malloc()");
        return static_cast<char*>(checked_alloc(*capacity));
    }
    *capacity = grown_capacity(*capacity, need, "realloc()");
    return static_cast<char*>(checked_realloc(buffer, *capacity));
}
