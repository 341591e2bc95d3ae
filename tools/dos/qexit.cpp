// QEXIT.EXE [STATUS | PROGRAM [TAIL]]: ends the emulator. QEMU's
// isa-debug-exit device at port F4h stops the machine when a byte is written
// to it, and QEMU exits with (byte << 1) | 1, so the harness learns how the
// run ended without reading a disk. Given a program, runs it first and
// passes on the low byte of its status word (a start failure: 255). As the
// kernel's SHELL=, it is the one program the boot starts.
#include <cstdint>

#include "platform/dos/dosint.h"

namespace {

char tail[130];

[[noreturn]] void stop(std::uint8_t value) {
    asm volatile("outb %b0, $0xf4" : : "a"(value));
    // Without the device (another machine) there is nothing to stop: end as
    // a program.
    rt_terminate(value);
}

bool is_number(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv, char**) {
    if (argc < 2) stop(0);
    if (is_number(argv[1])) {
        unsigned value = 0;
        for (const char* p = argv[1]; *p != '\0'; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
        stop(static_cast<std::uint8_t>(value));
    }
    int t = 0;
    for (int i = 2; i < argc; ++i) {
        tail[1 + t++] = ' ';
        for (const char* p = argv[i]; *p != '\0' && t < 126; ++p) tail[1 + t++] = *p;
    }
    tail[0] = static_cast<char>(t);
    tail[1 + t] = '\r';
    long status = rt_run(argv[1], tail, 0);
    stop(status < 0 ? 255 : static_cast<std::uint8_t>(status & 0xFF));
}
