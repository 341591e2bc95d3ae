// RESIDENT.COM: ends as a program that stays resident does (function 31h),
// keeping its PSP and the next paragraphs, 64 or the number its argument
// gives. It hooks nothing, so the memory it keeps is never run.
#include <cstdint>

#include "platform/dos/dosint.h"

int main(int argc, char** argv, char**) {
    std::uint32_t keep = 64;
    if (argc > 1) {
        keep = 0;
        for (const char* p = argv[1]; *p >= '0' && *p <= '9'; ++p)
            keep = keep * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    asm volatile("int $0x21" : : "a"(0x3100u), "d"(keep) : "memory");
    return 0;
}
