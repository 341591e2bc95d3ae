// STUB.EXE: stands in for a test program of the behaviour cases inside the
// emulator, whose programs are host shell scripts. The case runner appends a
// trailer to a copy of this file: "\nDOSSH-STUB ", a mode letter and its
// text. The modes do what the common test programs do:
//   s PATH   runs the script PATH with the shell (Y:\DOSSH.EXE inside
//            DOSBox, A:\DOSSH.EXE on the QEMU boot floppy) and its own
//            command tail, and ends with the script's exit code;
//   c        copies standard input to standard output (cat);
//   u        the same in upper case (tr a-z A-Z);
//   l        counts the lines of standard input (wc -l);
//   g        the lines of standard input that begin with the first
//            argument, ignoring case (grep -i "^$1");
//   v        the environment entry named by the first argument, ignoring
//            case, or "no NAME";
//   e TEXT   the environment entries that begin with TEXT;
//   p TEXT   writes TEXT (printf with a fixed text).
#include <cstdint>

#include "platform/dos/dosint.h"

extern "C" std::size_t strlen(const char*);

namespace {

char trailer[200];
char tail[130];
char buffer[512];
char line[256];

int call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const void* dx,
         std::uint16_t* dx_out = nullptr) {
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

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with(const char* text, const char* prefix, bool ignore_case) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (ignore_case ? upper(*text) != upper(*prefix) : *text != *prefix) return false;
    }
    return true;
}

void put_line(const char* text) {
    rt_put(1, text);
    rt_put(1, "\n");
}

// Standard input line by line (without the line end); false at its end.
bool read_line() {
    int n = 0;
    while (true) {
        char c;
        if (call(0x3F00, 0, 1, &c) != 1) {
            line[n] = '\0';
            return n > 0;
        }
        if (c == '\n') break;
        if (n < static_cast<int>(sizeof line) - 1) line[n++] = c;
    }
    if (n > 0 && line[n - 1] == '\r') --n;
    line[n] = '\0';
    return true;
}

int filter(char mode, const char* argument) {
    if (mode == 'c' || mode == 'u') {
        while (true) {
            int n = call(0x3F00, 0, sizeof buffer, buffer);
            if (n <= 0) return 0;
            if (mode == 'u') {
                for (int i = 0; i < n; ++i) buffer[i] = upper(buffer[i]);
            }
            call(0x4000, 1, static_cast<std::uint16_t>(n), buffer);
        }
    }
    if (mode == 'l') {
        unsigned count = 0;
        while (read_line()) ++count;
        char text[12];
        put_line(rt_decimal(count, text));
        return 0;
    }
    if (mode == 'g') {
        int status = 1;
        while (read_line()) {
            if (starts_with(line, argument, true)) {
                put_line(line);
                status = 0;
            }
        }
        return status;
    }
    return -1;
}

int environment(char mode, const char* argument) {
    std::uint16_t env = far_peek16(rt_psp, 0x2C);
    bool found = false;
    for (std::uint16_t at = 0; env != 0 && far_peek(env, at) != 0;) {
        int n = 0;
        while (far_peek(env, at) != 0) {
            char c = static_cast<char>(far_peek(env, at++));
            if (n < static_cast<int>(sizeof line) - 1) line[n++] = c;
        }
        ++at;
        line[n] = '\0';
        // grep sees the entry's first line only.
        for (char* p = line; *p != '\0'; ++p) {
            if (*p == '\n') *p = '\0';
        }
        bool match = mode == 'e' ? starts_with(line, argument, false)
                                 : starts_with(line, argument, true) && line[strlen(argument)] == '=';
        if (match) {
            put_line(line);
            found = true;
        }
    }
    if (!found && mode == 'v') {
        rt_put(1, "no ");
        put_line(argument);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv, char**) {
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

    const char* first = argc > 1 ? argv[1] : "";
    switch (*mode) {
    case 'c':
    case 'u':
    case 'l':
    case 'g':
        return filter(*mode, first);
    case 'v':
        return environment('v', first);
    case 'e':
        return environment('e', mode + 1);
    case 'p':
        rt_put(1, mode + 1);
        return 0;
    default:
        break;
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
    // No drive Y: (15) or no shell there (2, 3): the QEMU machine's floppy.
    if (status == -15 || status == -2 || status == -3) status = rt_run("A:\\DOSSH.EXE", tail, 0);
    return status < 0 ? 122 : static_cast<int>(status & 0xFF);
}
