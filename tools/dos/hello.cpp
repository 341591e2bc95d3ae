// The smallest program of the DOS build: proves the start-up code, static
// constructors, the command tail and the status word inside the emulator.
// It prints its arguments one per line in brackets and ends with the status
// given as its first argument when that is a number.
#include <cstdint>
#include <cstring>

#include "platform/dos/dosint.h"

namespace {

void put(const char* text) {
    dos_regs r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = static_cast<std::uint16_t>(std::strlen(text));
    r.dx = near_offset(text);
    int21(r);
}

struct greeting {
    const char* text = "static constructor ran\r\n";
    greeting() { put(text); }
};
greeting constructed;

}  // namespace

int main(int argc, char** argv, char**) {
    put("hello from DOS\r\n");
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        put("[");
        put(argv[i]);
        put("]\r\n");
    }
    if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9') {
        for (const char* p = argv[1]; *p >= '0' && *p <= '9'; ++p) status = status * 10 + (*p - '0');
    }
    return status;
}
