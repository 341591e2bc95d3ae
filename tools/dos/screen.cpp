// SCREEN.COM FILE: copies the text screen to FILE, so that a keyed session
// can be compared as a file: the 80x25 cells of page 0 at B800:0000 (a
// character and an attribute byte each, 4000 bytes), then the cursor's
// column and row from the BIOS data area (0040:0050), 4002 bytes in all.
// Ends with status 1 when the file cannot be written.
#include <cstdint>

#include "platform/dos/dosint.h"

namespace {

constexpr std::uint16_t kCells = 80 * 25 * 2;
char image[kCells + 2];

}  // namespace

int main(int argc, char** argv, char**) {
    if (argc < 2) return 1;
    for (std::uint16_t i = 0; i < kCells; ++i) image[i] = static_cast<char>(far_peek(0xB800, i));
    image[kCells] = static_cast<char>(far_peek(0x40, 0x50));
    image[kCells + 1] = static_cast<char>(far_peek(0x40, 0x51));
    dos_regs r;
    r.ax = 0x3C00;
    r.cx = 0;
    r.dx = near_offset(argv[1]);
    int21(r);
    if (r.carry) return 1;
    std::uint16_t fd = r.ax;
    r = dos_regs{};
    r.ax = 0x4000;
    r.bx = fd;
    r.cx = sizeof image;
    r.dx = near_offset(image);
    int21(r);
    bool written = !r.carry && r.ax == sizeof image;
    r = dos_regs{};
    r.ax = 0x3E00;
    r.bx = fd;
    int21(r);
    return written ? 0 : 1;
}
