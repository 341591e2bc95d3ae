// The machine under the DOS back end: INT 21h calls, far memory, and the
// runtime's own start-up and exit. Built only for the real-mode target.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// The segments of the next INT 21h call (DS, then ES), read by int21 just
// before it loads them.
extern std::uint16_t rt_call_segments[2];
}

inline std::uint16_t data_segment() {
    std::uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// A near pointer as the segment:offset pair DOS takes. Above 64 KB (the heap
// when the data limits are 4 GB) the segment moves up and the offset keeps
// only the last four bits, so a buffer of up to 65520 bytes stays inside
// one DOS segment.
struct far_address {
    std::uint16_t segment, offset;
};

inline far_address dos_address(const void* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    if (at < 0x10000) return {data_segment(), static_cast<std::uint16_t>(at)};
    return {static_cast<std::uint16_t>(data_segment() + (at >> 4)), static_cast<std::uint16_t>(at & 15)};
}

// Registers of one INT 21h call. DS and ES are the program's data segment
// unless a pointer above 64 KB moved them (ds_dx and the like set both
// halves of such an address; a plain offset in dx is a DS offset).
struct dos_regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    std::uint16_t ds = 0, es = 0;  // 0: the data segment
    bool carry = false;

    void ds_dx(const void* p) {
        const far_address a = dos_address(p);
        ds = a.segment;
        dx = a.offset;
    }
    void ds_si(const void* p) {
        const far_address a = dos_address(p);
        ds = a.segment;
        si = a.offset;
    }
    void es_di(const void* p) {
        const far_address a = dos_address(p);
        es = a.segment;
        di = a.offset;
    }
};

// Issues INT 21h; the carry flag reports failure (AX then holds the error).
void int21(dos_regs& r);

// A pointer into the stack or the static data as the 16-bit offset DOS
// takes; anything that may lie in the heap goes through dos_address.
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
    r.ds_dx(text);
    int21(r);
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
    asm volatile(
        "movw %w0, %%fs\n\tmovb %b2, %%fs:(%1)"
        :
        : "r"(static_cast<std::uint32_t>(segment)), "r"(static_cast<std::uint32_t>(offset)), "q"(value)
        : "memory");
}

inline std::uint16_t far_peek16(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(far_peek(segment, offset) | far_peek(segment, offset + 1) << 8);
}

extern "C" {
// Set by the start-up code.
extern std::uint16_t rt_psp;          // the program segment prefix
extern std::uint16_t rt_seg_para[8];  // code segments, absolute paragraphs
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

// The heap: above the data segment, in the program's own memory block,
// when the data limits are 4 GB; else the data segment between the static
// data and the stack.
void* rt_alloc(std::size_t size);
void rt_free(void* block);
// Bytes the heap could still hand out (the largest block that fits).
std::size_t rt_heap_free();
std::size_t rt_heap_size();

// The 4 GB data limits: whether they hold, and the calls around code that
// may reset them or that must not meet the handlers that repair them (a
// program started with EXEC, a swap of the shell's image). Before: the
// fault vectors go back to what they were and the memory block shrinks to
// what the heap uses. After: the limits are loaded again and the vectors
// taken again. Both do nothing when the limits are 64 KB.
bool rt_big_data();
void rt_before_foreign_code();
void rt_after_foreign_code();

// The two as one scope.
struct foreign_code_scope {
    foreign_code_scope() { rt_before_foreign_code(); }
    ~foreign_code_scope() { rt_after_foreign_code(); }
    foreign_code_scope(const foreign_code_scope&) = delete;
    foreign_code_scope& operator=(const foreign_code_scope&) = delete;
};
// With 4 GB limits the heap starts at the top of the data segment and the
// memory block keeps at least this much for it (0 unless the program
// defines its own).
extern std::uint32_t rt_heap_floor;
// The size of the program's memory block in paragraphs, from the PSP.
std::uint16_t rt_block_paragraphs();
