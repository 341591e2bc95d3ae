// MEMFREE.COM: how much memory a program gets. DOS gives a .COM program the
// largest free block; its size is the distance from the program's PSP to
// the segment DOS records at PSP:02h.
#include <cstdint>

#include "platform/dos/dosint.h"

int main(int, char**, char**) {
    std::uint32_t bytes = static_cast<std::uint32_t>(far_peek16(rt_psp, 2) - rt_psp) * 16u;
    char text[48];
    int n = 20;
    const char suffix[] = " bytes for a program\r\n";
    do {
        text[--n] = static_cast<char>('0' + bytes % 10);
        bytes /= 10;
    } while (bytes != 0);
    int length = 20 - n;
    for (unsigned i = 0; i < sizeof suffix - 1; ++i) text[20 + i] = suffix[i];
    dos_regs r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = static_cast<std::uint16_t>(length + sizeof suffix - 1);
    r.dx = near_offset(text + n);
    int21(r);
    return 0;
}
