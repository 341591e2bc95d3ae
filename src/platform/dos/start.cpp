// Program start on DOS. The loader leaves CS at the first code segment, SS at
// the data segment and ES (and DS) at the program segment prefix. Start-up
// makes DS = ES = SS, clears the bss, turns the linker's table of code
// segments into absolute paragraphs, runs the static constructors, builds
// argv and the environment vector from the PSP and calls main.
#include <cstdint>

#include "platform/dos/dosint.h"

extern "C" {

// Written by the link step (paragraphs relative to the load image); start-up
// adds the load segment. Initialised so that they live in the loaded data.
std::uint16_t rt_seg_para[8] = {1, 1, 1, 1, 1, 1, 1, 1};
std::uint16_t rt_seg_count = 1;
std::uint16_t rt_psp;

// One 6-byte slot (return offset, return CS) per active cross-segment call.
constexpr int far_slots = 512;
std::uint8_t rt_far_stack[far_slots * 6];
std::uint32_t rt_far_sp;
// The far call ends the program when the slots run out; the last few are
// kept for the way out.
std::uint32_t rt_far_limit;
// The far call ends the program when the stack comes this close to the heap.
std::uint32_t rt_stack_limit;
// Where the stack started: the top of the data segment.
std::uint32_t rt_stack_top;
// The stack of that way out.
std::uint8_t rt_panic_stack[1536];

int main(int argc, char** argv, char** envp);
// How a return from main ends the program (the back end's exit, when linked).
void (*rt_exit_function)(int);
[[noreturn]] void rt_start();

using init_function = void (*)();
extern init_function __init_array_start[];
extern init_function __init_array_end[];
}

asm(R"(
    .section .text._start,"ax",@progbits
    .code16
    .globl _start
_start:
    # A 386 or later, and DOS 3 or later, before any 32-bit instruction:
    # FLAGS bits 12-15 stay set on an 8086 and cannot be set on a 286.
    pushfw
    popw %ax
    movw %ax, %cx
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 5f
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw
    testw $0x7000, %ax
    jz 5f
    movw $0x3000, %ax
    int $0x21
    cmpb $3, %al
    jae 6f
5:  pushw %cs
    popw %ds
    movw $rt_needs_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
6:  cli
    movw %ss, %ax
    movw %ax, %ds
    movw %es, %bx
    movw %ax, %es
    # The stack starts where DOS put it: the top of the data segment the
    # MZ header asks for (FFFCh unless a helper asks for less), or FFFEh
    # in a .COM program.
    movzwl %sp, %esp
    andl $0xFFFC, %esp
    sti
    cld
    movw %ax, %cs:rt_data_segment
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movl %esp, rt_stack_top
    movw %bx, rt_psp
    movl $rt_far_stack, rt_far_sp
    # The load image starts right after the PSP (a resident part may come
    # before the first code segment).
    leaw 0x10(%bx), %dx
    movw $rt_seg_para, %si
    movw rt_seg_count, %cx
1:  addw %dx, (%si)
    addw $2, %si
    loop 1b
    xorl %ebp, %ebp
    calll rt_start
2:  hlt
    jmp 2b
    # Out of stack or of far-call slots: continue on a stack of its own, with
    # the remaining slots, as a failed allocation.
    .globl rt_stack_overflow
rt_stack_overflow:
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movl $rt_panic_stack + 1536, %esp
    movl $0, rt_stack_limit
    calll rt_stack_exhausted
    .globl rt_data_segment
rt_data_segment:
    .word 0
rt_needs_message:
    .ascii "This program needs a 386 and DOS 3 or later.\r\n$"

    # int rt_exec(const char* path, void* parameter_block): function 4B00h.
    # Some DOS versions keep no register across it, not even SS:SP, so the
    # stack is put back from CS.
    .globl rt_exec
rt_exec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl 24(%esp), %edx
    movl 28(%esp), %ebx
    movw %ss, %cs:exec_ss
    movw %sp, %cs:exec_sp
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:exec_ss, %ss
    movw %cs:exec_sp, %sp
    sti
    movzwl %sp, %esp
    popw %es
    popw %ds
    jc 3f
    xorl %eax, %eax
    jmp 4f
3:  movzwl %ax, %eax
    negl %eax
4:  popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
exec_ss:
    .word 0
exec_sp:
    .word 0
    .code16gcc
    .text
)");

void (*rt_after_swap)();

namespace {

constexpr int max_args = 64;
char* arg_pointers[max_args + 1];
char** env_pointers;
char arg_text[130];
char program_name[80];

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits the command tail as the Microsoft C runtime does: blanks separate,
// double quotes group and are removed, 2n backslashes before a quote give n
// and toggle quoting, 2n+1 give n and a literal quote.
int split_tail(char* text, char** out, int start) {
    int count = start;
    char* in = text;
    char* to = text;
    while (true) {
        while (is_blank(*in)) ++in;
        if (*in == '\0' || count >= max_args) break;
        out[count++] = to;
        bool quoted = false;
        while (*in != '\0' && (quoted || !is_blank(*in))) {
            int slashes = 0;
            while (*in == '\\') {
                ++slashes;
                ++in;
            }
            if (*in == '"') {
                for (int i = 0; i < slashes / 2; ++i) *to++ = '\\';
                if (slashes % 2 == 1) {
                    *to++ = '"';
                } else {
                    quoted = !quoted;
                }
                ++in;
            } else {
                for (int i = 0; i < slashes; ++i) *to++ = '\\';
                if (*in != '\0' && (quoted || !is_blank(*in))) *to++ = *in++;
            }
        }
        char* end = to;
        if (*in != '\0') ++in;
        *end = '\0';
        to = end + 1;
        if (to > in) break;  // never overtakes the reader
    }
    out[count] = nullptr;
    return count;
}

}  // namespace

extern "C" [[noreturn]] void rt_out_of_memory();

extern "C" [[noreturn]] void rt_stack_exhausted() {
    rt_far_limit = reinterpret_cast<std::uint32_t>(rt_far_stack + sizeof rt_far_stack);
    rt_out_of_memory();
}

void rt_choose_limits();

[[noreturn]] void rt_start() {
    rt_far_limit = reinterpret_cast<std::uint32_t>(rt_far_stack + (far_slots - 24) * 6);
    rt_choose_limits();
    for (init_function* f = __init_array_start; f != __init_array_end; ++f) (*f)();

    // The command tail: length at PSP:80h, text from 81h.
    int length = far_peek(rt_psp, 0x80);
    if (length > 126) length = 126;
    for (int i = 0; i < length; ++i) {
        char c = static_cast<char>(far_peek(rt_psp, static_cast<std::uint16_t>(0x81 + i)));
        if (c == '\r') break;
        arg_text[i] = c;
    }

    // The environment block: NAME=value strings, an empty one, a count word
    // and the program's full name.
    std::uint16_t env = far_peek16(rt_psp, 0x2C);
    std::uint16_t offset = 0;
    int strings = 0;
    if (env != 0) {
        while (far_peek(env, offset) != 0) {
            while (far_peek(env, offset) != 0) ++offset;
            ++offset;
            ++strings;
        }
    }
    std::uint16_t block_end = static_cast<std::uint16_t>(offset + 1);
    // An empty environment is two zero bytes before the count.
    if (env != 0 && strings == 0 && far_peek(env, 1) == 0 && far_peek16(env, 1) != 1) block_end = 2;
    char* copy = static_cast<char*>(rt_alloc(block_end + 1));
    env_pointers = static_cast<char**>(rt_alloc(sizeof(char*) * static_cast<unsigned>(strings + 1)));
    if (copy == nullptr || env_pointers == nullptr) rt_terminate(2);
    for (std::uint16_t i = 0; i < block_end; ++i) copy[i] = static_cast<char>(env ? far_peek(env, i) : 0);
    copy[block_end] = '\0';
    char* entry = copy;
    for (int i = 0; i < strings; ++i) {
        env_pointers[i] = entry;
        while (*entry != '\0') ++entry;
        ++entry;
    }
    env_pointers[strings] = nullptr;

    std::uint16_t name_at = static_cast<std::uint16_t>(block_end + 2);
    unsigned n = 0;
    if (env != 0 && far_peek16(env, block_end) >= 1) {
        while (n + 1 < sizeof program_name && far_peek(env, static_cast<std::uint16_t>(name_at + n)) != 0) {
            program_name[n] = static_cast<char>(far_peek(env, static_cast<std::uint16_t>(name_at + n)));
            ++n;
        }
    }
    if (n == 0) {
        const char fallback[] = "DOSSH";
        for (; fallback[n] != '\0'; ++n) program_name[n] = fallback[n];
    }
    program_name[n] = '\0';

    arg_pointers[0] = program_name;
    int argc = split_tail(arg_text, arg_pointers, 1);
    int status = main(argc, arg_pointers, env_pointers);
    if (rt_exit_function != nullptr) rt_exit_function(status);
    rt_terminate(status);
}

long rt_run(const char* path, const char* tail_record, std::uint16_t environment) {
    // Blank file control blocks: no drive letters are passed in them.
    static char fcb[2][37];
    for (auto& f : fcb) {
        for (char& c : f) c = ' ';
        f[0] = 0;
    }
    std::uint16_t ds = data_segment();
    dos_exec_block block{};
    block.environment = environment;
    block.tail_offset = near_offset(tail_record);
    block.tail_segment = ds;
    block.fcb1_offset = near_offset(fcb[0]);
    block.fcb1_segment = ds;
    block.fcb2_offset = near_offset(fcb[1]);
    block.fcb2_segment = ds;
    int result;
    {
        const foreign_code_scope foreign;
        result = rt_exec(path, &block);
    }
    if (result < 0) return result;
    dos_regs r;
    r.ax = 0x4D00;
    int21(r);
    return r.ax;
}

const char* rt_getenv(const char* name) {
    for (char** entry = env_pointers; entry != nullptr && *entry != nullptr; ++entry) {
        const char* e = *entry;
        const char* n = name;
        while (*n != '\0' && *e == *n) ++e, ++n;
        if (*n == '\0' && *e == '=') return e + 1;
    }
    return nullptr;
}
