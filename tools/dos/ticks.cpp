// TICKS.COM: prints the BIOS clock count, 18.2 ticks a second, which under
// an emulator with a fixed cycle rate counts emulated time: two readings
// around a run give the cycles the run took.
#include <cstdint>

#include "platform/dos/dosint.h"

int main(int, char**, char**) {
    char text[12];
    const std::uint32_t ticks = far_peek16(0x40, 0x6C) | static_cast<std::uint32_t>(far_peek16(0x40, 0x6E))
                                                             << 16;
    rt_put(1, rt_decimal(ticks, text));
    rt_put(1, "\r\n");
    return 0;
}
