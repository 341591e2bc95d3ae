// STUB.EXE: stands in for a test program of the behaviour cases inside the
// emulator. The case runner appends a trailer to a copy of this file:
// "\nDOSSH-STUB " and a mode letter, then for mode s the path of a script.
// Mode c copies standard input to standard output; mode s runs the script
// with Y:\DOSSH.EXE and this program's own command tail, and ends with the
// script's exit code.
#include <cstdint>

#include "platform/dos/dosint.h"

extern "C" std::size_t strlen(const char*);

namespace {

char trailer[200];
char tail[130];
char buffer[512];

int call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const void* dx, std::uint16_t* dx_out = nullptr) {
    dos_regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = near_offset(dx);
    int21(r);
    if (dx_out != nullptr) *dx_out = r.dx;
    return r.carry ? -1 : r.ax;
}

const char* find_trailer(int length) {
    static const char marker[] = "\nDOSSH-STUB ";
    for (int i = length - static_cast<int>(sizeof marker) + 1; i >= 0; --i) {
        int j = 0;
        while (marker[j] != '\0' && trailer[i + j] == marker[j]) ++j;
        if (marker[j] == '\0') return trailer + i + j;
    }
    return nullptr;
}

}  // namespace

int main(int, char** argv, char**) {
    int fd = call(0x3D00, 0, 0, argv[0]);
    if (fd < 0) return 120;
    std::uint16_t high = 0;
    int low = call(0x4202, static_cast<std::uint16_t>(fd), 0, nullptr, &high);
    std::uint32_t size = static_cast<std::uint32_t>(high) << 16 | static_cast<std::uint16_t>(low);
    std::uint32_t from = size > sizeof trailer - 1 ? size - (sizeof trailer - 1) : 0;
    dos_regs seek;
    seek.ax = 0x4200;
    seek.bx = static_cast<std::uint16_t>(fd);
    seek.cx = static_cast<std::uint16_t>(from >> 16);
    seek.dx = static_cast<std::uint16_t>(from);
    int21(seek);
    int length = call(0x3F00, static_cast<std::uint16_t>(fd), sizeof trailer - 1, trailer);
    call(0x3E00, static_cast<std::uint16_t>(fd), 0, nullptr);
    const char* mode = length > 0 ? find_trailer(length) : nullptr;
    if (mode == nullptr) return 121;

    if (*mode == 'c') {
        while (true) {
            int n = call(0x3F00, 0, sizeof buffer, buffer);
            if (n <= 0) return 0;
            call(0x4000, 1, static_cast<std::uint16_t>(n), buffer);
        }
    }

    const char* script = mode + 1;
    int t = 0;
    tail[1 + t++] = ' ';
    for (const char* p = script; *p != '\0' && t < 120; ++p) tail[1 + t++] = *p;
    int own = far_peek(rt_psp, 0x80);
    for (int i = 0; i < own && t < 126; ++i) {
        char c = static_cast<char>(far_peek(rt_psp, static_cast<std::uint16_t>(0x81 + i)));
        if (c == '\r') break;
        tail[1 + t++] = c;
    }
    tail[0] = static_cast<char>(t);
    tail[1 + t] = '\r';
    long status = rt_run("Y:\\DOSSH.EXE", tail, 0);
    return status < 0 ? 122 : static_cast<int>(status & 0xFF);
}
