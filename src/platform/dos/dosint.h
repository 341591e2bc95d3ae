// The machine under the DOS back end: INT 21h calls, far memory, and the
// runtime's own start-up and exit. Built only for the real-mode target.
#pragma once

#include <cstddef>
#include <cstdint>

// Registers of one INT 21h call. DS and ES are the program's data segment
// on entry, so every near pointer in it is a valid DS:reg or ES:reg address.
struct dos_regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false;
};

// Issues INT 21h; the carry flag reports failure (AX then holds the error).
inline void int21(dos_regs& r) {
    std::uint32_t a = r.ax, b = r.bx, c = r.cx, d = r.dx, s = r.si, di = r.di;
    std::uint8_t carry;
    asm volatile("int $0x21\n\tsetc %6"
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

// A near pointer as the 16-bit offset DOS takes.
inline std::uint16_t near_offset(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A number in decimal, at the end of a buffer of 12 bytes; returns its start.
inline const char* rt_decimal(std::uint32_t value, char (&buffer)[12]) {
    int at = 11;
    buffer[at] = '\0';
    do {
        buffer[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return buffer + at;
}

// Writes a string to a handle, unbuffered (function 40h).
inline void rt_put(int fd, const char* text) {
    std::uint16_t length = 0;
    while (text[length] != '\0') ++length;
    dos_regs r;
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = length;
    r.dx = near_offset(text);
    int21(r);
}

inline std::uint16_t data_segment() {
    std::uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// Byte access to memory outside the data segment, through FS.
inline std::uint8_t far_peek(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(static_cast<std::uint32_t>(segment)), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}

inline void far_poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%1)"
                 :
                 : "r"(static_cast<std::uint32_t>(segment)), "r"(static_cast<std::uint32_t>(offset)), "q"(value)
                 : "memory");
}

inline std::uint16_t far_peek16(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(far_peek(segment, offset) | far_peek(segment, offset + 1) << 8);
}

extern "C" {
// Set by the start-up code.
extern std::uint16_t rt_psp;              // the program segment prefix
extern std::uint16_t rt_seg_para[8];      // code segments, absolute paragraphs
extern std::uint16_t rt_seg_count;
}

// Function 4B00h with DS:DX = path and ES:BX = the parameter block; 0, or
// the negated DOS error.
extern "C" int rt_exec(const char* path, void* parameter_block);

// The parameter block of function 4B00h.
struct [[gnu::packed]] dos_exec_block {
    std::uint16_t environment;  // segment; 0 passes the caller's own
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

// Starts a program in wait mode with a tail record (length, text, CR) and
// an environment segment (0: a copy of the caller's). The status word of
// function 4Dh, or the negated DOS error of the start.
long rt_run(const char* path, const char* tail_record, std::uint16_t environment);

// Ends the program with INT 21h/4Ch after the exit hook (which puts back the
// interrupt vectors the back end took). Runs nothing else.
[[noreturn]] void rt_terminate(int status);
extern void (*rt_exit_hook)();
// Runs first on every way out (the temporary files go); null: nothing.
extern void (*rt_cleanup_hook)();
// Runs right after the shell's image has come back from its swap place,
// before anything else of the shell; null: nothing.
extern void (*rt_after_swap)();
// The value of an environment variable of the start-up environment.
const char* rt_getenv(const char* name);

// The heap: the data segment between the static data and the stack.
void* rt_alloc(std::size_t size);
void rt_free(void* block);
// Bytes the heap could still hand out (the largest block that fits).
std::size_t rt_heap_free();
std::size_t rt_heap_size();
