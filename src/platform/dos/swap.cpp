// Swapping the shell out of conventional memory while a program runs.
//
// The shell's memory block is the PSP, a small resident part, the code
// segments and the data segment. Before a program starts, the resident part
// copies everything after itself to XMS, EMS or a hidden file, shrinks the
// block to the PSP and itself, starts the program, grows the block back and
// copies the image home. While the image is out, the break, critical-error
// and divide vectors point into the resident part. When the block cannot
// grow back (the program left a resident part of its own above the shell),
// the shell cannot return: the resident part says so, deletes the temporary
// files and the swap file, and ends.
//
// The resident part reaches nothing outside itself and the PSP: the link
// puts it first in the load image, in a segment of its own from offset 0.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/backend.h"

extern "C" {
// The resident part's own records (offsets in its segment).
extern std::uint8_t swap_kind, swap_in_child;
// C++ code may use only the addresses of these records: each is an offset in the resident part's
// segment, not in the shell's data segment. Reading or assigning one by name would touch other
// memory, so put, put16 and get16 make the far access.
extern std::uint16_t swap_psp, swap_image_seg, swap_image_paras, swap_block_paras, swap_handle;
// swap_result stays 1 until the image is out and the block is shrunk, then becomes 0.
// swap_exec_error and swap_status are cleared at each entry, and only one of them is filled in
// afterwards, depending on whether EXEC failed.
extern std::uint16_t swap_xms_entry[2], swap_ems_frame, swap_result, swap_exec_error, swap_status;
// Far pointers here are stored offset first, then segment, the order in which the resident part's
// indirect far jumps read them.
extern std::uint16_t swap_dos_int24[2], swap_dos_int00[2], swap_vector_count;
extern std::uint8_t swap_vectors[], swap_path[], swap_block[], swap_tail[], swap_fcb[], swap_file[];
// swap_temps is a run of zero-terminated names closed by an empty one; the deleting loop stops at
// that empty name. swap_resident_end falls on a paragraph boundary, because the 768-byte stack
// before it starts on one.
extern std::uint8_t swap_temps[], swap_handles[], swap_resident_end[];
void swap_int23();
void swap_int24();
void swap_int00();
void rt_swap_entry();

// In the image: the far call into the resident part, and the XMS driver's.
std::uint16_t rt_swap_far[2];
// Returns 0 when the image went out and came home, even if EXEC itself failed, and 1 when the
// program has not been tried at all.
std::uint16_t rt_swap_exec();
// Goes through swap_xms_entry in the resident part, so that record must be filled before the first
// call.
std::uint32_t rt_swap_xms(std::uint32_t ax, std::uint32_t dx, std::uint32_t resident_segment);
// Declared as bytes because only the address is wanted: put_saved_vector takes it apart into a
// segment index and an offset.
extern char rt_old_int00[];
extern char rt_old_int24[];
}

// Buffer sizes of the resident part's records.
constexpr std::size_t swap_path_size = 128;
// Must agree with the .space of swap_temps in the assembly below, which cannot see this constant;
// the same goes for swap_path_size and swap_path.
constexpr std::size_t swap_temps_size = 256;
// Four slots of ten bytes make the 40 bytes reserved at swap_vectors. A fifth entry needs more
// space there as well as a larger number here.
constexpr int swap_vector_slots = 4;
constexpr int swap_vector_bytes = 10;

// A failure before the block has shrunk jumps to 8: the image is still in place, so the swap place
// is freed, the vectors go back and 1 is returned. The code runs on its own stack because the
// shell's is not there while the image is out, and it changes SS and SP with interrupts off so
// that none uses a half-set pair. The block must grow before the image is copied home, since until
// then that memory is not the shell's. release clears swap_kind first, so a second call frees
// nothing.
asm(R"(
    .section .resident,"ax",@progbits
    .code16
    # Entered by a far call from the image, on the shell's stack; returns
    # AX = 0 when the program ran with the image out, 1 when nothing was
    # swapped (the program has not run).
    .globl rt_swap_entry
rt_swap_entry:
    movw %ss, %cs:swap_saved_ss
    movw %sp, %cs:swap_saved_sp
    movw %cs, %ax
    cli
    movw %ax, %ss
    movw $swap_stack_top, %sp
    sti
    movw %ax, %ds
    movw %ax, %es
    cld
    movw $1, swap_result
    movw $0, swap_exec_error
    movw $0, swap_status
    call take_vectors
    movb $0x40, %ah
    call copy_image
    jc 8f
    movw swap_psp, %es
    movw swap_image_seg, %bx
    subw swap_psp, %bx
    movb $0x4A, %ah
    int $0x21
    pushw %cs
    popw %es
    jc 8f

    # The image is out: only this segment and the PSP remain.
    movw $0, swap_result
    movb $1, swap_in_child
    movw $swap_path, %dx
    movw $swap_block, %bx
    movw $0x4B00, %ax
    int $0x21
    # Some DOS versions keep no register across EXEC; the carry flag stays.
    movw %cs, %bx
    cli
    movw %bx, %ss
    movw $swap_stack_top, %sp
    sti
    movw %bx, %ds
    movw %bx, %es
    cld
    jnc 1f
    movw %ax, swap_exec_error
    jmp 2f
1:  movb $0x4D, %ah
    int $0x21
    movw %ax, swap_status
2:  movb $0, swap_in_child

    movw swap_psp, %es
    movw swap_block_paras, %bx
    movb $0x4A, %ah
    int $0x21
    pushw %cs
    popw %es
    jc swap_cannot_return
    movb $0x3F, %ah
    call copy_image
    jc swap_image_lost
8:  call release
    call give_back_vectors
    cli
    movw %cs:swap_saved_ss, %ss
    movw %cs:swap_saved_sp, %sp
    sti
    movw %cs:swap_result, %ax
    lretw

    # The image cannot come back. The shell's handles are put back as it
    # had them, so that closing them really closes its temporary files
    # before they are deleted (a kernel that deletes an open file damages
    # the disk when the handle is closed at the end); then the swap place
    # goes and the shell ends.
swap_cannot_return:
    movw $swap_message_resident, %bp
    jmp 9f
swap_image_lost:
    movw $swap_message_lost, %bp
9:  movw swap_psp, %es
    lesw %es:0x34, %di
    movw $swap_handles, %si
    movw $20, %cx
    rep movsb
    pushw %cs
    popw %es
    movw %bp, %si
    lodsw
    movw %ax, %cx
    movw %si, %dx
    movw $2, %bx
    movb $0x40, %ah
    int $0x21
    # Every handle, the standard ones too: a program's redirected input
    # may be a temporary file, which must not be deleted while open.
    xorw %bx, %bx
3:  movb $0x3E, %ah
    int $0x21
    incw %bx
    cmpw $20, %bx
    jb 3b
    movw $swap_temps, %si
4:  cmpb $0, (%si)
    je 6f
    movw %si, %dx
    movb $0x41, %ah
    int $0x21
5:  lodsb
    testb %al, %al
    jnz 5b
    jmp 4b
6:  call release
    call originals_back
    movw $0x4C01, %ax
    int $0x21

    # AH = 40h: the image out to the swap place; 3Fh: back. CF on failure.
copy_image:
    cmpb $1, swap_kind
    je xms_copy
    cmpb $2, swap_kind
    je ems_copy
    cmpb $3, swap_kind
    je disk_copy
    stc
    ret

    # One move of the XMS driver: length, source handle and offset,
    # destination handle and offset; handle 0 means conventional memory at
    # segment:offset.
xms_copy:
    movb %ah, %dl
    movzwl swap_image_paras, %eax
    shll $4, %eax
    movl %eax, swap_move
    movw swap_image_seg, %ax
    shll $16, %eax
    movw swap_handle, %bx
    cmpb $0x40, %dl
    jne 1f
    movw $0, swap_move+4
    movl %eax, swap_move+6
    movw %bx, swap_move+10
    movl $0, swap_move+12
    jmp 2f
1:  movw %bx, swap_move+4
    movl $0, swap_move+6
    movw $0, swap_move+10
    movl %eax, swap_move+12
2:  movw $swap_move, %si
    movb $0x0B, %ah
    lcallw *swap_xms_entry
    cmpw $1, %ax
    jne 3f
    clc
    ret
3:  stc
    ret

    # EMS: 16 KB at a time through the first page of the frame, with the
    # page map put back afterwards for whoever else uses the frame.
ems_copy:
    movb %ah, ems_direction
    movw swap_handle, %dx
    movb $0x47, %ah
    int $0x67
    movb %ah, ems_map_saved
    movw $0, ems_page
    movw swap_image_seg, %ax
    movw %ax, ems_segment
    movw swap_image_paras, %ax
    movw %ax, ems_left
1:  movw ems_left, %cx
    jcxz 5f
    cmpw $0x400, %cx
    jbe 2f
    movw $0x400, %cx
2:  subw %cx, ems_left
    pushw %cx
    movw $0x4400, %ax
    movw ems_page, %bx
    movw swap_handle, %dx
    int $0x67
    popw %cx
    testb %ah, %ah
    jnz 6f
    shlw $2, %cx
    movw ems_segment, %ax
    movw swap_ems_frame, %bx
    cmpb $0x40, ems_direction
    je 3f
    xchgw %ax, %bx
3:  pushw %ds
    movw %ax, %ds
    movw %bx, %es
    xorw %si, %si
    xorw %di, %di
    rep movsl
    popw %ds
    pushw %ds
    popw %es
    addw $0x400, ems_segment
    incw ems_page
    jmp 1b
5:  call ems_map_back
    clc
    ret
6:  call ems_map_back
    stc
    ret
ems_map_back:
    cmpb $0, ems_map_saved
    jne 7f
    movb $0x48, %ah
    movw swap_handle, %dx
    int $0x67
7:  ret

    # The swap file: 32 KB per call from its start.
disk_copy:
    movb %ah, disk_function
    movw $0x4200, %ax
    movw swap_handle, %bx
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    jc 3f
    movw swap_image_seg, %ax
    movw %ax, disk_segment
    movw swap_image_paras, %ax
    movw %ax, disk_left
1:  movw disk_left, %cx
    jcxz 4f
    cmpw $0x800, %cx
    jbe 2f
    movw $0x800, %cx
2:  subw %cx, disk_left
    shlw $4, %cx
    movw %cx, disk_count
    movb disk_function, %ah
    movw swap_handle, %bx
    xorw %dx, %dx
    movw disk_segment, %si
    pushw %ds
    movw %si, %ds
    int $0x21
    popw %ds
    jc 3f
    cmpw disk_count, %ax
    jne 3f
    addw $0x800, disk_segment
    jmp 1b
3:  stc
    ret
4:  clc
    ret

    # The swap place goes: the XMS or EMS handle freed, the file closed
    # and deleted.
release:
    movb swap_kind, %al
    movb $0, swap_kind
    cmpb $1, %al
    jne 1f
    movb $0x0A, %ah
    movw swap_handle, %dx
    lcallw *swap_xms_entry
    ret
1:  cmpb $2, %al
    jne 2f
    movb $0x45, %ah
    movw swap_handle, %dx
    int $0x67
    ret
2:  cmpb $3, %al
    jne 3f
    movb $0x3E, %ah
    movw swap_handle, %bx
    int $0x21
    movw $0x4301, %ax
    xorw %cx, %cx
    movw $swap_file, %dx
    int $0x21
    movb $0x41, %ah
    movw $swap_file, %dx
    int $0x21
3:  ret

    # The vector table: number, the handler while the image is out
    # (offset, segment), the shell's own (offset, segment, read here).
take_vectors:
    movw $swap_vectors, %si
    movw swap_vector_count, %cx
1:  jcxz 2f
    movb (%si), %al
    movb $0x35, %ah
    int $0x21
    movw %bx, 6(%si)
    movw %es, 8(%si)
    addw $10, %si
    decw %cx
    jmp 1b
2:  pushw %cs
    popw %es
    movw $2, %di
    jmp set_vectors

give_back_vectors:
    movw $6, %di
    # Every vector of the table from the pair at DI in its entry.
set_vectors:
    movw $swap_vectors, %si
    movw swap_vector_count, %cx
1:  jcxz 2f
    movb (%si), %al
    leaw (%si), %bx
    addw %di, %bx
    movw (%bx), %dx
    movw 2(%bx), %bx
    call set_vector
    addw $10, %si
    decw %cx
    jmp 1b
2:  ret

    # The shell ends from here: the divide vector goes back to DOS's and any
    # other to the value it had before the shell (DOS itself puts back 23h
    # and 24h from the PSP).
originals_back:
    movw $swap_vectors, %si
    movw swap_vector_count, %cx
1:  jcxz 3f
    movb (%si), %al
    cmpb $0x23, %al
    je 2f
    cmpb $0x24, %al
    je 2f
    movw 2(%si), %dx
    movw 4(%si), %bx
    testb %al, %al
    jnz 4f
    movw swap_dos_int00, %dx
    movw swap_dos_int00+2, %bx
4:  call set_vector
2:  addw $10, %si
    decw %cx
    jmp 1b
3:  ret

    # AL = vector, BX:DX = handler.
set_vector:
    pushw %ds
    movw %bx, %ds
    movb $0x25, %ah
    int $0x21
    popw %ds
    ret

    # A break while the program runs ends the program; one while the shell
    # is DOS's current process (the resident part's own calls, and the
    # start of EXEC before the program has a PSP) is ignored: ending the
    # shell there would leave the swap place and the temporary files behind.
    .globl swap_int23
swap_int23:
    pushw %ax
    pushw %bx
    movb $0x62, %ah
    int $0x21
    cmpw %cs:swap_psp, %bx
    popw %bx
    popw %ax
    je 1f
    stc
    lretw
1:  iretw

    # The program's critical errors go to the handler found at start-up;
    # the resident part's own answer "fail" (or "ignore" where fail is not
    # allowed).
    .globl swap_int24
swap_int24:
    cmpb $0, %cs:swap_in_child
    je 1f
    ljmpw *%cs:swap_dos_int24
1:  movb $3, %al
    testb $0x08, %ah
    jnz 2f
    xorb %al, %al
    testb $0x20, %ah
    jnz 2f
    movb $3, %al
2:  iretw

    .globl swap_int00
swap_int00:
    ljmpw *%cs:swap_dos_int00

    .balign 2
    .globl swap_kind, swap_in_child, swap_psp, swap_image_seg, swap_image_paras
    .globl swap_block_paras, swap_handle, swap_xms_entry, swap_ems_frame
    .globl swap_result, swap_exec_error, swap_status, swap_dos_int24, swap_dos_int00
    .globl swap_vector_count, swap_vectors, swap_path, swap_block, swap_tail, swap_fcb
    .globl swap_file, swap_temps, swap_handles, swap_resident_end
swap_saved_ss: .word 0
swap_saved_sp: .word 0
swap_psp: .word 0
swap_image_seg: .word 0
swap_image_paras: .word 0
swap_block_paras: .word 0
swap_handle: .word 0
swap_xms_entry: .word 0, 0
swap_ems_frame: .word 0
swap_result: .word 0
swap_exec_error: .word 0
swap_status: .word 0
swap_dos_int24: .word 0, 0
swap_dos_int00: .word 0, 0
ems_page: .word 0
ems_segment: .word 0
ems_left: .word 0
disk_segment: .word 0
disk_left: .word 0
disk_count: .word 0
swap_move: .space 16
swap_vector_count: .word 0
swap_vectors: .space 40
swap_block: .space 14
swap_kind: .byte 0
swap_in_child: .byte 0
ems_direction: .byte 0
ems_map_saved: .byte 0
disk_function: .byte 0
swap_fcb: .byte 0
    .ascii "           "
    .space 24
swap_path: .space 128
swap_tail: .space 128
swap_file: .space 128
swap_temps: .space 256
swap_handles: .space 20
swap_message_resident:
    .word 2f - 1f
1:  .ascii "dossh: a program stayed resident above the shell, which cannot come back and ends\r\n"
2:
swap_message_lost:
    .word 2f - 1f
1:  .ascii "dossh: the shell could not be read back from its swap place and ends\r\n"
2:
    .balign 16
swap_stack: .space 768
swap_stack_top:
swap_resident_end:

    .section .text.rt_swap,"ax",@progbits
    .code16
    # std::uint16_t rt_swap_exec(): the far call into the resident part,
    # with every register the shell's code may hold kept on its stack.
    .globl rt_swap_exec
rt_swap_exec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    lcallw *rt_swap_far
    movzwl %sp, %esp
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    movzwl %ax, %eax
    retl

    # std::uint32_t rt_swap_xms(ax, dx, resident segment): a call of the
    # XMS driver; AX in the low half of the result, DX in the high.
    .globl rt_swap_xms
rt_swap_xms:
    pushl %ebx
    pushw %fs
    movl 10(%esp), %eax
    movl 14(%esp), %edx
    movw 18(%esp), %fs
    lcallw *%fs:swap_xms_entry
    popw %fs
    shll $16, %edx
    movw %ax, %dx
    movl %edx, %eax
    popl %ebx
    retl
    .code16gcc
    .text
)");

namespace {

// The numbers are compared as literals in copy_image and release, so they cannot be changed here
// alone. Zero must stay the empty kind, because short lists in settings are filled up with it.
enum : std::uint8_t { kind_none = 0, kind_xms = 1, kind_ems = 2, kind_disk = 3 };

// DOSSH_SWAP: the places tried, in order. Unset or unknown means auto.
struct swap_setting {
    const char* name;
    // Tried from left to right up to the first kind_none. A list with fewer than three places is
    // zero-filled and so ends itself; a full one ends with the array.
    std::uint8_t kinds[3];
};

// setting_of falls back to the first entry, so auto has to stay at the top. The names must be in
// lower case, because same_letters folds only the user's text.
constexpr swap_setting settings[] = {
    {"auto", {kind_xms, kind_ems, kind_disk}},
    {"xms", {kind_xms}},
    {"ems", {kind_ems}},
    {"disk", {kind_disk}},
    {"off", {}},
};

// Only a is folded to lower case; b must already be so. "XMS" matches "xms", while "xm" does not:
// the loop stops at the end of a, and the last comparison finds '\0' against 's'.
bool same_letters(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        if (x != *b) return false;
    }
    return *a == *b;
}

// The result points into the environment string itself, so it lasts only as long as that string.
// The name is matched with its exact case.
const char* value_of(const char* const* environment, std::size_t count, const char* name) {
    const std::size_t n = std::strlen(name);
    for (std::size_t i = 0; i < count; ++i) {
        // The test for '=' right after the name keeps a longer variable from matching: looking for
        // TMP in "TMPDIR=X" finds 'D' at index 3 and goes on.
        if (std::strncmp(environment[i], name, n) == 0 && environment[i][n] == '=')
            return environment[i] + n + 1;
    }
    return nullptr;
}

const swap_setting& setting_of(const char* value) {
    if (value != nullptr) {
        for (const swap_setting& s : settings) {
            if (same_letters(value, s.name)) return s;
        }
    }
    return settings[0];
}

// The resident part's segment and its records there.
std::uint16_t resident() { return static_cast<std::uint16_t>(rt_psp + 0x10); }

// Copies byte by byte from the shell's data into the resident part's segment, which an ordinary
// near pointer does not reach. The caller must see that n fits the record, as no size is known
// here.
void put(const void* at, const void* from, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(from);
    const std::uint16_t base = near_offset(at);
    for (std::size_t i = 0; i < n; ++i) far_poke(resident(), static_cast<std::uint16_t>(base + i), bytes[i]);
}

// The low byte goes to the lower address, as the resident part's word instructions expect.
void put16(const void* at, std::uint16_t value) { put(at, &value, 2); }

// Usable after the program has ended, because the resident part stays in memory while the image is
// away.
std::uint16_t get16(const void* at) { return far_peek16(resident(), near_offset(at)); }

// ---------------------------------------------------------------- places

std::uint16_t xms_entry[2];

// Asks the multiplex interrupt whether an XMS driver is installed, and only after the answer 80h
// in AL asks for its entry point, which comes back in ES:BX.
bool xms_present() {
    std::uint32_t ax = 0x4300;
    asm volatile("int $0x2f" : "+a"(ax) : : "ebx", "ecx", "edx", "memory", "cc");
    if ((ax & 0xFF) != 0x80) return false;
    std::uint32_t bx = 0;
    std::uint16_t es = 0;
    // ES is saved around the call because the compiler relies on its value; the driver's segment
    // is moved to a general register before the old one is popped.
    asm volatile("pushw %%es\n\tint $0x2f\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "+b"(bx), "=r"(es)
                 : "a"(0x4310u)
                 : "ecx", "edx", "memory", "cc");
    // Offset first, then segment: take_xms copies the pair as it stands into the record that the
    // far calls go through.
    xms_entry[0] = static_cast<std::uint16_t>(bx);
    xms_entry[1] = es;
    return es != 0 || bx != 0;
}

// Allocates an extended memory block large enough for the image. On success the handle belongs to
// the swap until release frees it in the resident part.
bool take_xms(std::uint16_t paragraphs, std::uint16_t& handle) {
    if (!xms_present()) return false;
    // Has to come before rt_swap_xms, which calls the driver through this record.
    put(swap_xms_entry, xms_entry, sizeof xms_entry);
    // The driver counts in kilobytes of 64 paragraphs, so the size is rounded up: 20000 paragraphs
    // are 312.5 KB, and (20000 + 63) / 64 gives 313.
    const std::uint32_t kilobytes = (static_cast<std::uint32_t>(paragraphs) + 63) / 64;
    const std::uint32_t r = rt_swap_xms(0x0900, kilobytes, resident());
    // The low half is the driver's AX, 1 for success; the high half is its DX, which holds the new
    // handle.
    if ((r & 0xFFFF) != 1) return false;
    handle = static_cast<std::uint16_t>(r >> 16);
    return true;
}

struct ems_regs {
    std::uint16_t ax = 0, bx = 0, dx = 0;
};

// Passes the three registers in and out. Callers read the EMS status from the high byte of ax,
// where 0 means success.
void int67(ems_regs& r) {
    std::uint32_t a = r.ax, b = r.bx, d = r.dx;
    asm volatile("int $0x67" : "+a"(a), "+b"(b), "+d"(d) : : "ecx", "memory", "cc");
    r.ax = static_cast<std::uint16_t>(a);
    r.bx = static_cast<std::uint16_t>(b);
    r.dx = static_cast<std::uint16_t>(d);
}

// An EMS driver is a device named EMMXXXX0 at the segment of vector 67h.
bool ems_present() {
    std::uint32_t bx = 0;
    std::uint16_t es = 0;
    // DOS function 35h returns vector 67h in ES:BX. Only the segment matters here, as the device
    // header starts at its offset 0.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "+b"(bx), "=r"(es)
                 : "a"(0x3567u)
                 : "memory", "cc");
    static const char name[] = "EMMXXXX0";
    for (std::uint16_t i = 0; i < 8; ++i) {
        // The name field of a device header begins at offset 0Ah. It is compared before any INT
        // 67h, since without a driver that interrupt would go wherever the vector happens to
        // point.
        if (far_peek(es, static_cast<std::uint16_t>(0x0A + i)) != static_cast<std::uint8_t>(name[i]))
            return false;
    }
    ems_regs r;
    r.ax = 0x4000;
    int67(r);
    return (r.ax >> 8) == 0;
}

// Finds the page frame, then allocates pages for the image. Each failure returns before a handle
// is held, so the caller can go on to the next place with nothing to undo.
bool take_ems(std::uint16_t paragraphs, std::uint16_t& handle) {
    if (!ems_present()) return false;
    ems_regs r;
    r.ax = 0x4100;
    int67(r);
    if ((r.ax >> 8) != 0) return false;
    // ems_copy needs the frame's segment when the shell's own data may be gone, so it is kept in
    // the resident part.
    put16(&swap_ems_frame, r.bx);
    r = ems_regs{};
    r.ax = 0x4300;
    // A page is 16 KB, or 400h paragraphs, rounded up: 20000 paragraphs need (20000 + 1023) / 1024
    // = 20 pages. ems_copy moves one page at a time, the last one perhaps only in part.
    r.bx = static_cast<std::uint16_t>((paragraphs + 0x3FFu) / 0x400u);
    int67(r);
    if ((r.ax >> 8) != 0) return false;
    handle = r.dx;
    return true;
}

// Zero means not yet seeded. The value is kept between runs, so later swap files go on from new
// numbers.
std::uint32_t file_serial;

// A new hidden file in the folder, opened so that no program inherits it.
bool new_swap_file(const char* folder, std::uint16_t& handle) {
    char name[swap_path_size];
    std::size_t n = std::strlen(folder);
    // Fourteen bytes are needed after the folder: a possible backslash, the twelve characters of
    // the name and the terminator. An empty folder, left by an unset variable, is turned down here
    // too.
    if (n == 0 || n + 14 > sizeof name) return false;
    std::memcpy(name, folder, n);
    // A folder such as "C:\" already ends in a separator and gets no second one; after "C:" none
    // is added either, which keeps it relative to that drive.
    if (name[n - 1] != '\\' && name[n - 1] != '/' && name[n - 1] != ':') name[n++] = '\\';
    if (file_serial == 0) {
        dos_regs clock;
        clock.ax = 0x2C00;
        int21(clock);
        // Mixes the PSP's segment with the time of day so that two shells are likely to start from
        // different names. The final 1 bit keeps the seed from being zero, which would read as
        // unseeded.
        file_serial = (static_cast<std::uint32_t>(rt_psp) << 16 ^ clock.cx << 8 ^ clock.dx) | 1;
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::memcpy(name + n, "DSxxxxxx.SWP", 13);
        std::uint32_t number = file_serial;
        // Advanced before the create call, so a name that is taken leads to another one on the
        // next attempt.
        file_serial += 7919;
        for (int i = 7; i >= 2; --i) {
            // Writes the number in base 36 with the lowest digit last: 37 gives '1', then '1',
            // then zeros, so the name is DS000011.SWP. What six digits cannot hold is dropped.
            name[n + i] = digits[number % 36];
            number /= 36;
        }
        dos_regs r;
        // Function 5Bh fails when the file exists instead of emptying it, so another program's
        // file of the same name is left alone.
        r.ax = 0x5B00;
        r.cx = 0x02;
        r.dx = near_offset(name);
        int21(r);
        if (r.carry) {
            // 50h means that the name exists and 05h that access was denied; another name may do.
            // Other errors, such as a missing path, would meet every name in this folder, so it is
            // given up.
            if (r.ax == 0x50 || r.ax == 0x05) continue;
            return false;
        }
        dos_regs close;
        close.ax = 0x3E00;
        close.bx = r.ax;
        int21(close);
        r = dos_regs{};
        // Creating takes no access mode, so the file is closed and opened again with 82h: read and
        // write, with the top bit set to keep the handle from child processes.
        r.ax = 0x3D82;
        r.dx = near_offset(name);
        int21(r);
        if (r.carry) {
            r = dos_regs{};
            r.ax = 0x4100;
            r.dx = near_offset(name);
            int21(r);
            return false;
        }
        handle = r.ax;
        // release deletes the file by name, perhaps when the shell can no longer return, so the
        // name must lie in the resident part.
        put(swap_file, name, std::strlen(name) + 1);
        return true;
    }
    return false;
}

// The folders a swap file may go to, copied out of the environment before
// the swap begins: TEMP, TMP, then the root of the current drive.
struct swap_folders {
    // Zeroed so that an unset variable leaves an empty name, which new_swap_file refuses and
    // take_disk then passes over.
    char names[3][swap_path_size] = {};

    swap_folders(const char* const* environment, std::size_t count) {
        const char* const variables[] = {"TEMP", "TMP"};
        for (int i = 0; i < 2; ++i) {
            const char* folder = value_of(environment, count, variables[i]);
            // A value too long for the slot is skipped rather than cut, since a shortened path
            // would name a different folder.
            if (folder != nullptr && std::strlen(folder) < swap_path_size) std::strcpy(names[i], folder);
        }
        // The drive number counts from 0 for A, so 2 gives "C:\".
        const char root[] = {static_cast<char>('A' + dos_current_drive()), ':', '\\', '\0'};
        std::memcpy(names[2], root, sizeof root);
    }
};

// Stops at the first folder where a file can be made. Free space is not tested here: a disk too
// full for the image shows as a short write in disk_copy, and the program is then run without a
// swap.
bool take_disk(const swap_folders& folders, std::uint16_t& handle) {
    for (const char* folder : folders.names) {
        if (new_swap_file(folder, handle)) return true;
    }
    return false;
}

// handle has a meaning only when this returns true; what it stands for depends on the kind, which
// the caller must hand on with it.
bool take_place(std::uint8_t kind, std::uint16_t paragraphs, const swap_folders& folders,
                std::uint16_t& handle) {
    switch (kind) {
    case kind_xms:
        return take_xms(paragraphs, handle);
    case kind_ems:
        return take_ems(paragraphs, handle);
    case kind_disk:
        return take_disk(folders, handle);
    default:
        return false;
    }
}

// ---------------------------------------------------------------- records

// The shell's own environment was copied at start-up; its block would only
// add to what stays resident.
void free_start_environment() {
    // The word at 2Ch of the PSP is the segment of the environment block.
    const std::uint16_t env = far_peek16(rt_psp, 0x2C);
    if (env == 0) return;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 :
                 : "a"(0x4900u), "r"(static_cast<std::uint32_t>(env))
                 : "memory", "cc");
    // With the field cleared, the next run returns at the test above instead of freeing the same
    // block twice.
    far_poke(rt_psp, 0x2C, 0);
    far_poke(rt_psp, 0x2D, 0);
}

// The resident part reads this layout by fixed offsets: the number at 0, the handler for the time
// of the swap at 2, and the shell's own at 6. Packing and the size check below keep both sides in
// step.
struct [[gnu::packed]] vector_entry {
    std::uint16_t number, offset, segment, shell_offset, shell_segment;
};
static_assert(sizeof(vector_entry) == swap_vector_bytes);

// A far pointer the interrupt stubs keep in their code segment.
void put_saved_vector(std::uint16_t* to, const char* from) {
    const auto at = reinterpret_cast<std::uintptr_t>(from);
    // The high half of such an address is an index into rt_seg_para, which gives the code segment
    // where the variable lies; the low half is the offset there.
    const std::uint16_t code = rt_seg_para[at >> 16];
    const auto offset = static_cast<std::uint16_t>(at);
    const std::uint16_t vector[2] = {far_peek16(code, offset),
                                     far_peek16(code, static_cast<std::uint16_t>(offset + 2))};
    put(to, vector, sizeof vector);
}

void put_vectors() {
    const std::uint16_t seg = resident();
    // The handlers are declared as plain functions but used only for their addresses, as they end
    // in interrupt returns or far jumps. The last two fields stay 0 here: take_vectors fills them
    // with the current vectors just before it installs these.
    const vector_entry entries[] = {
        {0x23, near_offset(reinterpret_cast<const void*>(swap_int23)), seg, 0, 0},
        {0x24, near_offset(reinterpret_cast<const void*>(swap_int24)), seg, 0, 0},
        {0x00, near_offset(reinterpret_cast<const void*>(swap_int00)), seg, 0, 0},
    };
    static_assert(sizeof entries / sizeof entries[0] <= swap_vector_slots);
    put(swap_vectors, entries, sizeof entries);
    put16(&swap_vector_count, sizeof entries / sizeof entries[0]);
    // The program's critical errors and divide faults go where they would
    // with the shell in memory: to the handlers found at start-up.
    put_saved_vector(swap_dos_int24, rt_old_int24);
    put_saved_vector(swap_dos_int00, rt_old_int00);
}

// Puts all that EXEC reads by pointer into the resident part, because the shell's own copies are
// in memory already given up when DOS starts the program.
bool put_program(const char* path, const char* tail_record, std::uint16_t environment_segment) {
    const std::size_t n = std::strlen(path);
    if (n + 1 > swap_path_size) return false;
    put(swap_path, path, n + 1);
    // Copies the length byte, the text and the one byte that ends it: a length of 4 makes 6 bytes.
    // Lengths up to 126 fit the 128 bytes of swap_tail.
    put(swap_tail, tail_record, static_cast<std::uint8_t>(tail_record[0]) + 2u);
    const std::uint16_t seg = resident();
    // Both file control block pointers lead to the same blank record, so the program finds no file
    // names parsed for it.
    const dos_exec_block block{environment_segment,
                               near_offset(swap_tail),
                               seg,
                               near_offset(swap_fcb),
                               seg,
                               near_offset(swap_fcb),
                               seg};
    put(swap_block, &block, sizeof block);
    return true;
}

// A vector into the image other than the three the resident part stands in
// for would send an interrupt into whatever the program put there: no swap
// then. (A hook of the shell's must be put back before the swap.) 22h is no
// interrupt but the address DOS returns to after a program, which each EXEC
// sets anew.
bool other_vector_into(std::uint16_t first, std::uint16_t end) {
    // first and end are segments, and end is the first one past the image. Both become linear
    // addresses because many segment and offset pairs name the same byte: 1234:0010 and 1235:0000
    // are both 12350h.
    const std::uint32_t low = static_cast<std::uint32_t>(first) << 4;
    const std::uint32_t high = static_cast<std::uint32_t>(end) << 4;
    // The counter is wider than a byte so that it can reach 256 and end the loop.
    for (std::uint16_t v = 0; v < 256; ++v) {
        if (v == 0x00 || v == 0x22 || v == 0x23 || v == 0x24) continue;
        const auto at = static_cast<std::uint16_t>(v * 4);
        // Each entry of the table at 0000:0000 takes four bytes, the offset first and the segment
        // two bytes later.
        const std::uint32_t linear =
            (static_cast<std::uint32_t>(far_peek16(0, static_cast<std::uint16_t>(at + 2))) << 4) +
            far_peek16(0, at);
        if (linear >= low && linear < high) return true;
    }
    return false;
}

}  // namespace

// Returns a negated DOS error when the program could not be started, else the status word of
// function 4Dh. Wherever a swap is not possible, the same program is run through rt_run with the
// shell left in memory, so a caller sees no difference but the free memory.
long swap_run(const char* path, const char* tail_record, std::uint16_t environment_segment,
              const char* const* environment, std::size_t count, const std::uint8_t* shell_handles) {
    const swap_setting& setting = setting_of(value_of(environment, count, "DOSSH_SWAP"));
    // Both tests come before the environment is freed or a vector is changed, so this way out has
    // nothing to undo.
    if (setting.kinds[0] == kind_none || !put_program(path, tail_record, environment_segment)) {
        return rt_run(path, tail_record, environment_segment);
    }
    // Read from the heap while the 4 GB limits are sure to hold.
    const swap_folders folders(environment, count);
    // The fault vectors of the 4 GB limits point into the image and the block
    // still holds the heap's slack: both are put right before the block is
    // measured, and the limits come back once the image is home (an XMS
    // move may leave 64 KB limits behind).
    const foreign_code_scope foreign;
    free_start_environment();
    const std::uint16_t psp = rt_psp;
    // The image starts at the first paragraph after the resident part. The division leaves no
    // remainder, as the end is aligned: an end at 0C00h is C0h paragraphs past the resident
    // segment.
    const auto image = static_cast<std::uint16_t>(resident() + near_offset(swap_resident_end) / 16);
    // DOS keeps a control block one paragraph below each memory block, with the size in paragraphs
    // in the word at offset 3.
    const std::uint16_t block = far_peek16(static_cast<std::uint16_t>(psp - 1), 3);
    // What is left after the PSP and the resident part: with a block of 6000h paragraphs and the
    // image D0h above the PSP, 5F30h go out.
    const auto paragraphs = static_cast<std::uint16_t>(block - (image - psp));
    // Ctrl-Break's vector is the start-up one while the program runs,
    // whether the image goes away or not: the shell's would point into it.
    struct break_vector_away {
        break_vector_away() { break_vector_to_shell(false); }
        ~break_vector_away() { break_vector_to_shell(true); }
    } away;
    // Must follow the change of the break vector just above, which is not among the exceptions:
    // still pointing into the image, it would rule out every swap.
    if (other_vector_into(image, static_cast<std::uint16_t>(psp + block))) {
        return rt_run(path, tail_record, environment_segment);
    }

    std::uint16_t handle = 0;
    std::uint8_t kind = kind_none;
    // The first place that can be allocated is final. If the copy to it fails later, the others
    // are not tried and the program runs without a swap.
    for (std::uint8_t candidate : setting.kinds) {
        if (candidate == kind_none) break;
        if (take_place(candidate, paragraphs, folders, handle)) {
            kind = candidate;
            break;
        }
    }
    if (kind == kind_none) return rt_run(path, tail_record, environment_segment);

    // From here to rt_swap_exec there must be no early return: the place is already allocated, and
    // only release in the resident part gives it back.
    put16(&swap_psp, psp);
    put16(&swap_image_seg, image);
    put16(&swap_image_paras, paragraphs);
    put16(&swap_block_paras, block);
    put16(&swap_handle, handle);
    put_vectors();
    // swap_handles has 20 bytes, and the resident part copies exactly 20 back into the shell's
    // handle table, so DOS_MAX_FD has to match that count.
    put(swap_handles, shell_handles, DOS_MAX_FD);
    char names[swap_temps_size];
    // The names are gathered before the swap because the resident part must delete these files
    // itself if the shell cannot come back.
    put(swap_temps, names, temp_file_names(names, sizeof names));
    // Set for each run, since release leaves it at zero.
    put(&swap_kind, &kind, 1);

    // The far call in rt_swap_exec reads this pair as offset, then segment.
    rt_swap_far[0] = near_offset(reinterpret_cast<const void*>(rt_swap_entry));
    rt_swap_far[1] = resident();
    // A nonzero result means that the program has not run and the place is already released, so
    // running it now cannot start it twice. A failed EXEC gives 0 and is reported below instead.
    if (rt_swap_exec() != 0) return rt_run(path, tail_record, environment_segment);
    // The copy home may have gone through code that leaves 64 KB limits
    // (a disk cache's XMS moves): they come back before the heap is touched.
    rt_after_foreign_code();
    if (rt_after_swap != nullptr) rt_after_swap();
    const std::uint16_t error = get16(&swap_exec_error);
    // DOS error codes start at 1, so 0 can stand for a started program. Error 2, file not found,
    // comes back as -2.
    if (error != 0) return -static_cast<long>(error);
    // The low byte is the program's exit code and the high byte tells how it ended: 0003h is a
    // normal end with code 3. The value is not negative, so it cannot be taken for an error.
    return get16(&swap_status);
}
