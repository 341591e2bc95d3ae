// The small runtime under the shell on DOS: the heap, operator new and the
// new-handler, the string and memory functions the compiler and the shell
// call, and the stand-ins for the standard library's error paths.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/dos/dosint.h"

extern "C" char __heap_start[];
extern "C" std::uint32_t rt_stack_limit;
extern "C" std::uint32_t rt_stack_top;

// What the memory block keeps for the heap at the least; the shell asks for
// more (a strong definition of its own).
[[gnu::weak]] std::uint32_t rt_heap_floor = 0;

// ---------------------------------------------------------------- INT 21h

void int21(dos_regs& r) {
    std::uint32_t a = r.ax, b = r.bx, c = r.cx, d = r.dx, s = r.si, di = r.di;
    const std::uint16_t own = data_segment();
    rt_call_segments[0] = r.ds != 0 ? r.ds : own;
    rt_call_segments[1] = r.es != 0 ? r.es : own;
    std::uint8_t carry;
    // The flags outlive the pops, and the carry is stored once DS and the
    // stack are the shell's again.
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw rt_call_segments+2, %%es\n\tmovw rt_call_segments, %%ds\n\t"
        "int $0x21\n\tpopw %%es\n\tpopw %%ds\n\tsetc %6"
        : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(s), "+D"(di), "=m"(carry)
        :
        : "memory", "cc");
    r.ax = static_cast<std::uint16_t>(a);
    r.bx = static_cast<std::uint16_t>(b);
    r.cx = static_cast<std::uint16_t>(c);
    r.dx = static_cast<std::uint16_t>(d);
    r.si = static_cast<std::uint16_t>(s);
    r.di = static_cast<std::uint16_t>(di);
    r.carry = carry != 0;
}

// ---------------------------------------------------------------- heap
//
// With 4 GB data limits the heap lies above the data segment, in the
// program's own memory block, which grows and shrinks with the break; the
// stack then has the data segment from the static data up. With 64 KB
// limits the heap is the part of the data segment between the static data
// and the stack, and the stack keeps a fixed reserve below its top. Blocks
// carry a 4-byte header (size with the in-use bit); free blocks form an
// address-ordered list and merge with their neighbours, and the break moves
// up and down at the top.

namespace {

// The heap in the data segment grows only while this much stack stays free
// below the current stack pointer; the far call stops the stack this close
// to the heap (or to the static data).
constexpr std::uint32_t stack_reserve = 0x1000;
constexpr std::uint32_t stack_guard = 0x200;
constexpr std::uint32_t used_bit = 1;
// The memory block grows a step at a time and gives back what lies more
// than trim_slack above the break, so that a heap that breathes at the top
// does not call DOS every time.
constexpr std::uint32_t grow_step = 0x400;
constexpr std::uint32_t trim_slack = 0x2000;

struct free_block {
    std::uint32_t size;  // header included
    free_block* next;
};

free_block* free_list;
char* heap_break;
std::uint32_t block_end;  // the end of the memory block, as a data offset
std::uint32_t high_heap;  // where the heap starts: the top of the data segment

char* heap_limit() {
    std::uint32_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    return reinterpret_cast<char*>(sp - stack_reserve);
}

void set_break(char* at) {
    heap_break = at;
    if (!rt_big_data()) rt_stack_limit = reinterpret_cast<std::uint32_t>(at) + stack_guard;
}

void start_heap() {
    if (rt_big_data()) {
        rt_stack_limit = reinterpret_cast<std::uint32_t>(__heap_start) + stack_guard;
        high_heap = (rt_stack_top + 4 + 15) & ~15u;
        block_end = high_heap;
        set_break(reinterpret_cast<char*>(high_heap));
    } else {
        set_break(__heap_start);
    }
}

std::uint32_t kept_end(std::uint32_t end) {
    return end < high_heap + rt_heap_floor ? high_heap + rt_heap_floor : end;
}

// Function 4Ah on the program's block, so that it ends at `end` (a data
// offset); a failed grow leaves the block as it was.
bool resize_block(std::uint32_t end) {
    const std::uint32_t paragraphs = (data_segment() - rt_psp) + ((end + 15) >> 4);
    if (paragraphs > 0xFFFF) return false;
    dos_regs r;
    r.ax = 0x4A00;
    r.bx = static_cast<std::uint16_t>(paragraphs);
    r.es = rt_psp;
    int21(r);
    if (!r.carry) {
        block_end = (end + 15) & ~15u;
        return true;
    }
    // Some DOS versions leave the block at the largest size they could give.
    r.ax = 0x4A00;
    r.bx = static_cast<std::uint16_t>((data_segment() - rt_psp) + (block_end >> 4));
    r.es = rt_psp;
    int21(r);
    return false;
}

// Room for `size` more bytes at the break.
bool room_at_break(std::uint32_t size) {
    const std::uint32_t at = reinterpret_cast<std::uint32_t>(heap_break);
    if (!rt_big_data()) {
        char* limit = heap_limit();
        return limit >= heap_break && static_cast<std::uint32_t>(limit - heap_break) >= size;
    }
    const std::uint32_t end = at + size;
    if (end <= block_end) return true;
    return resize_block(kept_end((end + grow_step - 1) & ~(grow_step - 1))) || resize_block(end);
}

std::uint32_t block_size(std::size_t request) {
    std::uint32_t size = static_cast<std::uint32_t>(request) + 4;
    size = (size + 3) & ~3u;
    return size < sizeof(free_block) ? sizeof(free_block) : size;
}

}  // namespace

void* rt_alloc(std::size_t request) {
    if (heap_break == nullptr) start_heap();
    if (request > (rt_big_data() ? 0xFFFF0u : 0xFFF0u)) return nullptr;
    std::uint32_t size = block_size(request);
    free_block** link = &free_list;
    for (free_block* b = free_list; b != nullptr; link = &b->next, b = b->next) {
        if (b->size < size) continue;
        if (b->size - size >= sizeof(free_block)) {
            auto* rest = reinterpret_cast<free_block*>(reinterpret_cast<char*>(b) + size);
            rest->size = b->size - size;
            rest->next = b->next;
            *link = rest;
            b->size = size;
        } else {
            *link = b->next;
        }
        b->size |= used_bit;
        return reinterpret_cast<char*>(b) + 4;
    }
    if (!room_at_break(size)) return nullptr;
    auto* b = reinterpret_cast<free_block*>(heap_break);
    set_break(heap_break + size);
    b->size = size | used_bit;
    return reinterpret_cast<char*>(b) + 4;
}

void rt_free(void* pointer) {
    if (pointer == nullptr) return;
    auto* b = reinterpret_cast<free_block*>(static_cast<char*>(pointer) - 4);
    b->size &= ~used_bit;
    free_block* before = nullptr;
    free_block* after = free_list;
    while (after != nullptr && after < b) {
        before = after;
        after = after->next;
    }
    if (after != nullptr && reinterpret_cast<char*>(b) + b->size == reinterpret_cast<char*>(after)) {
        b->size += after->size;
        after = after->next;
    }
    b->next = after;
    if (before != nullptr && reinterpret_cast<char*>(before) + before->size == reinterpret_cast<char*>(b)) {
        before->size += b->size;
        before->next = b->next;
        b = before;
    } else if (before != nullptr) {
        before->next = b;
    } else {
        free_list = b;
    }
    // A free block at the top goes back to the break.
    if (reinterpret_cast<char*>(b) + b->size == heap_break) {
        set_break(reinterpret_cast<char*>(b));
        free_block** link = &free_list;
        while (*link != b) link = &(*link)->next;
        *link = nullptr;
        const std::uint32_t at = reinterpret_cast<std::uint32_t>(heap_break);
        if (rt_big_data() && block_end - at > trim_slack) resize_block(kept_end(at + grow_step));
    }
}

// The block ends at the break: what a program started now gets.
void rt_heap_trim() {
    if (heap_break == nullptr) start_heap();
    if (rt_big_data()) resize_block(kept_end(reinterpret_cast<std::uint32_t>(heap_break)));
}

std::size_t rt_heap_free() {
    if (heap_break == nullptr) start_heap();
    std::size_t largest = 0;
    if (rt_big_data()) {
        largest = block_end - reinterpret_cast<std::uint32_t>(heap_break);
    } else {
        char* limit = heap_limit();
        largest = limit > heap_break ? static_cast<std::size_t>(limit - heap_break) : 0;
    }
    for (free_block* b = free_list; b != nullptr; b = b->next) {
        if (b->size > largest) largest = b->size;
    }
    return largest > 4 ? largest - 4 : 0;
}

std::size_t rt_heap_size() {
    if (heap_break == nullptr) start_heap();
    if (rt_big_data()) return block_end - high_heap;
    return static_cast<std::size_t>(heap_limit() - __heap_start);
}

// Where the far call lands when the stack meets the heap: the same end as a
// failed allocation.
extern "C" [[noreturn]] void rt_out_of_memory();

// ---------------------------------------------------------------- new and delete

namespace {
std::new_handler current_new_handler;

// Running out of memory goes through the one new-handler; without one the
// program ends as a failed allocation ends the shell.
[[noreturn]] void out_of_memory() {
    rt_put(2, "malloc(): memory allocation error\r\n");
    rt_terminate(2);
}

void* allocate(std::size_t size, bool may_fail) {
    if (size == 0) size = 1;
    while (true) {
        void* p = rt_alloc(size);
        if (p != nullptr) return p;
        std::new_handler handler = current_new_handler;
        if (handler == nullptr) {
            if (may_fail) return nullptr;
            out_of_memory();
        }
        handler();
    }
}
}  // namespace

namespace std {
const nothrow_t nothrow{};

new_handler set_new_handler(new_handler handler) noexcept {
    new_handler previous = current_new_handler;
    current_new_handler = handler;
    return previous;
}

new_handler get_new_handler() noexcept { return current_new_handler; }

// The library's error paths. Without exceptions each one ends the program:
// the allocation failures through the new-handler.
[[noreturn]] void __throw_bad_alloc() {
    if (current_new_handler != nullptr) current_new_handler();
    out_of_memory();
}
[[noreturn]] void __throw_bad_array_new_length() { __throw_bad_alloc(); }
[[noreturn]] void __throw_length_error(const char*) { __throw_bad_alloc(); }
[[noreturn]] void __throw_logic_error(const char*) { rt_terminate(3); }
[[noreturn]] void __throw_out_of_range(const char*) { rt_terminate(3); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { rt_terminate(3); }
[[noreturn]] void __throw_invalid_argument(const char*) { rt_terminate(3); }
}  // namespace std

extern "C" void rt_out_of_memory() { std::__throw_bad_alloc(); }

void* operator new(std::size_t size) { return allocate(size, false); }
void* operator new[](std::size_t size) { return allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }
void operator delete(void* p) noexcept { rt_free(p); }
void operator delete[](void* p) noexcept { rt_free(p); }
void operator delete(void* p, std::size_t) noexcept { rt_free(p); }
void operator delete[](void* p, std::size_t) noexcept { rt_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { rt_free(p); }

extern "C" void __cxa_pure_virtual() { rt_terminate(3); }

// ---------------------------------------------------------------- exit

void (*rt_exit_hook)();

void (*rt_cleanup_hook)();

[[noreturn]] void rt_terminate(int status) {
    if (rt_cleanup_hook != nullptr) {
        void (*cleanup)() = rt_cleanup_hook;
        rt_cleanup_hook = nullptr;
        cleanup();
    }
    if (rt_exit_hook != nullptr) {
        void (*hook)() = rt_exit_hook;
        rt_exit_hook = nullptr;
        hook();
    }
    rt_before_foreign_code();
    dos_regs r;
    r.ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF));
    int21(r);
    while (true) {
    }
}

// Static objects register their destructors here. DOS takes the program's
// memory back as a whole at exit, so none of them needs to run.
extern "C" int atexit(void (*)()) { return 0; }

// ---------------------------------------------------------------- memory and strings
//
// The string instructions take 32-bit ESI, EDI and ECX (addr32): the heap
// may lie above 64 KB in DS = ES.

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
    void* d = to;
    asm volatile("addr32 rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
    if (to <= from || static_cast<const char*>(from) + n <= static_cast<char*>(to))
        return memcpy(to, from, n);
    char* d = static_cast<char*>(to) + n - 1;
    const char* s = static_cast<const char*>(from) + n - 1;
    asm volatile("std\n\taddr32 rep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return to;
}

void* memset(void* to, int value, std::size_t n) {
    void* d = to;
    asm volatile("addr32 rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return to;
}

int memcmp(const void* a, const void* b, std::size_t n) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* s, int c, std::size_t n) {
    auto* p = static_cast<const unsigned char*>(s);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + i);
    }
    return nullptr;
}

std::size_t strlen(const char* s) {
    const char* p = s;
    while (*p != '\0') ++p;
    return static_cast<std::size_t>(p - s);
}

char* strcpy(char* to, const char* from) {
    char* d = to;
    while ((*d++ = *from++) != '\0') {
    }
    return to;
}

char* strncpy(char* to, const char* from, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && from[i] != '\0'; ++i) to[i] = from[i];
    for (; i < n; ++i) to[i] = '\0';
    return to;
}

char* strcat(char* to, const char* from) {
    strcpy(to + strlen(to), from);
    return to;
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int strncmp(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] || a[i] == '\0') {
            return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        }
    }
    return 0;
}

char* strchr(const char* s, int c) {
    for (;; ++s) {
        if (*s == static_cast<char>(c)) return const_cast<char*>(s);
        if (*s == '\0') return nullptr;
    }
}

char* strrchr(const char* s, int c) {
    const char* last = nullptr;
    for (;; ++s) {
        if (*s == static_cast<char>(c)) last = s;
        if (*s == '\0') return const_cast<char*>(last);
    }
}

char* strpbrk(const char* s, const char* accept) {
    for (; *s != '\0'; ++s) {
        if (strchr(accept, *s) != nullptr) return const_cast<char*>(s);
    }
    return nullptr;
}

}  // extern "C"

std::size_t dos_stack_left() {
    std::uint32_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    const char* floor = heap_break != nullptr && !rt_big_data() ? heap_break : __heap_start;
    const std::uint32_t limit = reinterpret_cast<std::uint32_t>(floor) + stack_guard;
    return sp > limit ? sp - limit : 0;
}
