// KEYS.EXE KEYS PROGRAM [TAIL]: types KEYS into the BIOS keyboard buffer
// (INT 16h, function 05h; a ~ stands for Enter, a ^ for Ctrl-C) and starts
// PROGRAM, so that an interactive program reads them as typed. The buffer
// holds 15 keys.
#include <cstdint>

#include "platform/dos/dosint.h"

namespace {

char tail[130];

bool store_key(char c) {
    std::uint32_t ax = 0x0500;
    std::uint32_t cx = c == '~' ? 0x1C0D : c == '^' ? 0x2E03 : static_cast<std::uint8_t>(c);
    asm volatile("int $0x16" : "+a"(ax) : "c"(cx) : "memory", "cc");
    return (ax & 0xFF) == 0;
}

}  // namespace

int main(int argc, char** argv, char**) {
    if (argc < 3) return 1;
    for (const char* k = argv[1]; *k != '\0'; ++k) {
        if (!store_key(*k)) return 2;
    }
    int t = 0;
    for (int i = 3; i < argc; ++i) {
        tail[1 + t++] = ' ';
        for (const char* p = argv[i]; *p != '\0' && t < 126; ++p) tail[1 + t++] = *p;
    }
    tail[0] = static_cast<char>(t);
    tail[1 + t] = '\r';
    long status = rt_run(argv[2], tail, 0);
    return status < 0 ? 3 : static_cast<int>(status & 0xFF);
}
