// MEMFREE.COM: how much memory a program gets. DOS gives a .COM program the
// largest free block; its size is the distance from the program's PSP to
// the segment DOS records at PSP:02h.
#include <cstdint>

#include "platform/dos/dosint.h"

int main(int, char**, char**) {
    char text[12];
    rt_put(1, rt_decimal(static_cast<std::uint32_t>(far_peek16(rt_psp, 2) - rt_psp) * 16u, text));
    rt_put(1, " bytes for a program\r\n");
    return 0;
}
