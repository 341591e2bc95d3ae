// The 4 GB data limits. g++ -m16 addresses data with 32-bit offsets, but
// real mode stops every access at 64 KB. A 386 in real mode keeps the limit
// a segment register was last loaded with in protected mode, so the start-up
// enters protected mode for a few instructions, loads DS, ES, FS, GS and SS
// from a flat 4 GB descriptor and returns: the registers get their real-mode
// values back (base = segment * 16) and keep the limit, and the heap can lie
// above the data segment in the program's own memory block.
//
// The descriptor is a 16-bit one, so SS:SP stays a 16-bit stack (interrupt
// handlers of DOS and the BIOS push with SP); SS needs the limit all the
// same, since the compiler addresses heap data through EBP as well.
//
// Code that enters protected mode itself (an XMS move, INT 15h/87h, a disk
// cache) may leave 64 KB limits behind; the next access above 64 KB then
// faults (INT 0Dh, or 0Ch through SS) and the handlers load the limits again
// and restart the instruction. Those vectors are also IRQ 5 and IRQ 4: the
// PIC's in-service register tells which it is. Under a V86 monitor (EMM386
// and the like: CR0.PE is set) none of this is possible and the heap stays in
// the data segment.
#include <cstdint>

#include "platform/dos/dosint.h"

extern "C" {
std::uint16_t rt_call_segments[2];
void rt_load_big_limits();
void rt_load_limits(std::uint32_t flags);
void rt_int0c();
void rt_int0d();
std::uint32_t rt_protected_mode();
extern std::uint16_t rt_old_int0c[2];
extern std::uint16_t rt_old_int0d[2];
}

asm(R"(
    .section .text.rt_limits,"ax",@progbits
    .code16
    .p2align 3
rt_gdt:
    .long 0, 0
    # Base 0, limit FFFFh (in 4 KB units with byte 6 = 8Fh), present,
    # writable data, 16-bit.
    .byte 0xFF, 0xFF, 0, 0, 0, 0x92, 0x8F, 0
rt_gdt_pointer:
    .word 15
    .long 0

    .globl rt_load_big_limits
rt_load_big_limits:
    pushl $0x8F
    calll rt_load_limits
    addl $4, %esp
    retl

    # rt_load_limits(flags): the descriptor's byte 6 is the argument (8Fh:
    # 4 GB in 4 KB units; 00h: 64 KB in bytes).
    .globl rt_load_limits
rt_load_limits:
    pushfl
    pushl %eax
    pushl %ebx
    pushl %edx
    # The table's linear address, from this code's own offset: the unit may
    # lie in any code segment.
    callw 0f
0:  popw %bx
    movb 20(%esp), %al
    movb %al, %cs:rt_gdt-0b+14(%bx)
    movzwl %bx, %ebx
    movw %cs, %ax
    movzwl %ax, %eax
    shll $4, %eax
    leal rt_gdt-0b(%eax,%ebx), %eax
    movl %eax, %cs:rt_gdt_pointer-0b+2(%bx)
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ss, %dx
    cli
    lgdtl %cs:rt_gdt_pointer-0b(%bx)
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
1:  movw $8, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    movw %bx, %ss
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  movw %dx, %ss
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popl %edx
    popl %ebx
    popl %eax
    popfl
    retl

    # CR0.PE as the machine status word shows it (also under V86).
    .globl rt_protected_mode
rt_protected_mode:
    smsw %ax
    andl $1, %eax
    retl

    # A limit fault restarts the instruction once the limits are loaded
    # again; the IRQ of the same vector (its bit in the PIC's in-service
    # register) goes to the handler found there, through a far jump whose
    # target the installation writes into the code.
    .macro fault_handler vector, irq_bit
    .globl rt_int\vector
rt_int\vector:
    pushw %ax
    movb $0x0B, %al
    outb %al, $0x20
    inb $0x20, %al
    movb %al, %ah
    movb $0x0A, %al
    outb %al, $0x20
    testb $\irq_bit, %ah
    popw %ax
    jnz 3f
    calll rt_load_big_limits
    iretw
3:  .byte 0xEA
    .globl rt_old_int\vector
rt_old_int\vector:
    .word 0, 0
    .endm

    fault_handler 0d, 0x20
    fault_handler 0c, 0x10
    .code16gcc
    .text
)");

namespace {

bool big;
bool vectors_taken;

std::uint16_t code_segment() {
    std::uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The vectors' variables live in the code segment, where the handlers find
// them (in the far jump that chains to the old handler); the interrupt table
// is written with interrupts off.
void copy_far(std::uint16_t to_segment, std::uint16_t to, std::uint16_t from_segment, std::uint16_t from) {
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = far_peek(from_segment, static_cast<std::uint16_t>(from + i));
    asm volatile("cli" ::: "memory");
    for (int i = 0; i < 4; ++i) far_poke(to_segment, static_cast<std::uint16_t>(to + i), bytes[i]);
    asm volatile("sti" ::: "memory");
}

std::uint16_t code_offset(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

void exchange_vector(std::uint8_t number, std::uint16_t (&saved)[2], void (*handler)()) {
    const std::uint16_t at = static_cast<std::uint16_t>(number * 4);
    const std::uint16_t cs = code_segment();
    copy_far(cs, code_offset(saved), 0, at);
    std::uint16_t entry[2] = {code_offset(reinterpret_cast<const void*>(handler)), cs};
    copy_far(0, at, data_segment(), near_offset(entry));
}

void put_back_vector(std::uint8_t number, std::uint16_t (&saved)[2]) {
    copy_far(0, static_cast<std::uint16_t>(number * 4), code_segment(), code_offset(saved));
}

}  // namespace

// Called once by the start-up, before anything touches the heap.
void rt_choose_limits() {
    big = rt_protected_mode() == 0;
    rt_after_foreign_code();
}

bool rt_big_data() { return big; }

void rt_after_foreign_code() {
    if (!big) return;
    rt_load_big_limits();
    if (vectors_taken) return;
    exchange_vector(0x0C, rt_old_int0c, rt_int0c);
    exchange_vector(0x0D, rt_old_int0d, rt_int0d);
    vectors_taken = true;
}

void rt_heap_trim();

void rt_before_foreign_code() {
    if (!big) return;
    if (vectors_taken) {
        put_back_vector(0x0D, rt_old_int0d);
        put_back_vector(0x0C, rt_old_int0c);
        vectors_taken = false;
    }
    rt_heap_trim();
}

std::uint16_t rt_block_paragraphs() { return far_peek16(static_cast<std::uint16_t>(rt_psp - 1), 3); }
