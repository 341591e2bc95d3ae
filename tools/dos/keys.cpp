// KEYS.EXE KEYS PROGRAM [TAIL]: types KEYS into the BIOS keyboard buffer
// while PROGRAM runs, so that an interactive program reads them as typed.
// A ~ stands for Enter, a ^ for Ctrl-C, a ! for Ctrl-Break (INT 1Bh and the
// empty key word, as the BIOS keyboard handler gives them), { and } for the
// Left and Right arrows, a ` for Backspace, and each @ waits about a second
// before the keys after it. The keys go in from the timer
// tick (INT 1Ch) as the buffer has room, so there may be more than the 15
// it holds at once.
#include <cstdint>

#include "platform/dos/dosint.h"

extern "C" {
void keys_tick();
extern std::uint16_t keys_old_tick[2];
// Shared with the tick handler, which finds them through DS.
std::uint16_t keys_table[256];
std::uint16_t keys_count;
std::uint16_t keys_next;
std::uint16_t keys_wait;
std::uint8_t keys_busy;
}

constexpr std::uint16_t KEY_PAUSE = 0xFFFF;
constexpr std::uint16_t KEY_BREAK = 0xFFFE;

// The handler runs on whatever stack the tick interrupted; it touches only
// its own variables, through the data segment kept in CS at start-up.
asm(R"(
    .section .text.keys_tick,"ax",@progbits
    .code16
    .globl keys_tick
keys_tick:
    pushw %ds
    pushaw
    movw %cs:rt_data_segment, %ax
    movw %ax, %ds
    # The BIOS may allow interrupts inside INT 16h: a tick that comes then
    # must not type the same key again.
    cmpb $0, keys_busy
    jne 8f
    movb $1, keys_busy
    cmpw $0, keys_wait
    je 1f
    decw keys_wait
    jmp 9f
1:  movw keys_next, %bx
    cmpw keys_count, %bx
    jae 9f
    shlw $1, %bx
    movw keys_table(%bx), %cx
    cmpw $0xFFFF, %cx
    jne 2f
    movw $18, keys_wait
    incw keys_next
    jmp 9f
2:  cmpw $0xFFFE, %cx
    jne 3f
    int $0x1b
    xorw %cx, %cx
3:  movb $5, %ah
    int $0x16
    testb %al, %al
    jnz 9f
    incw keys_next
    jmp 1b
9:  movb $0, keys_busy
8:  popaw
    popw %ds
    ljmpw *%cs:keys_old_tick

    .globl keys_old_tick
keys_old_tick:
    .word 0, 0
    .code16gcc
    .text
)");

namespace {

char tail[130];

std::uint16_t key_word(char c) {
    switch (c) {
    case '~':
        return 0x1C0D;
    case '^':
        return 0x2E03;
    case '!':
        return KEY_BREAK;
    case '@':
        return KEY_PAUSE;
    case '{':
        return 0x4B00;
    case '}':
        return 0x4D00;
    case '`':
        return 0x0E08;
    default:
        return static_cast<std::uint8_t>(c);
    }
}

void get_tick(std::uint16_t& segment, std::uint16_t& offset) {
    std::uint32_t bx = 0;
    std::uint16_t es = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "+b"(bx), "=r"(es)
                 : "a"(0x351Cu)
                 : "memory", "cc");
    offset = static_cast<std::uint16_t>(bx);
    segment = es;
}

void set_tick(std::uint16_t segment, std::uint16_t offset) {
    asm volatile(
        "pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
        :
        : "a"(0x251Cu), "r"(static_cast<std::uint32_t>(segment)), "d"(static_cast<std::uint32_t>(offset))
        : "memory", "cc");
}

// The handler's own copy of the old vector lives beside it in the code
// segment, where a far jump through CS finds it.
void keep_old_tick(std::uint16_t segment, std::uint16_t offset) {
    const auto at = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(keys_old_tick));
    far_poke(rt_seg_para[0], at, static_cast<std::uint8_t>(offset));
    far_poke(rt_seg_para[0], static_cast<std::uint16_t>(at + 1), static_cast<std::uint8_t>(offset >> 8));
    far_poke(rt_seg_para[0], static_cast<std::uint16_t>(at + 2), static_cast<std::uint8_t>(segment));
    far_poke(rt_seg_para[0], static_cast<std::uint16_t>(at + 3), static_cast<std::uint8_t>(segment >> 8));
}

}  // namespace

int main(int argc, char** argv, char**) {
    if (argc < 3) return 1;
    for (const char* k = argv[1]; *k != '\0' && keys_count < 256; ++k)
        keys_table[keys_count++] = key_word(*k);
    int t = 0;
    for (int i = 3; i < argc; ++i) {
        tail[1 + t++] = ' ';
        for (const char* p = argv[i]; *p != '\0' && t < 126; ++p) tail[1 + t++] = *p;
    }
    tail[0] = static_cast<char>(t);
    tail[1 + t] = '\r';
    std::uint16_t old_segment = 0, old_offset = 0;
    get_tick(old_segment, old_offset);
    keep_old_tick(old_segment, old_offset);
    set_tick(rt_seg_para[0], static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(keys_tick)));
    long status = rt_run(argv[2], tail, 0);
    set_tick(old_segment, old_offset);
    return status < 0 ? 3 : static_cast<int>(status & 0xFF);
}
