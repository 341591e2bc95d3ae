// GETKEY.COM: waits for one key through DOS (function 01h, which takes a
// Ctrl-C as a break) and ends with the key's code as its status.
#include <cstdint>

#include "platform/dos/dosint.h"

int main(int, char**, char**) {
    std::uint32_t ax = 0x0100;
    asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
    return static_cast<int>(ax & 0xFF);
}
