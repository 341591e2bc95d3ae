#include "core/input.h"

#include "core/state.h"
#include "support/fdio.h"

int read_byte(int fd) {
    if (shell.safe_point >= 0) shell.safe_point = 1;
    unsigned char byte = 0;
    long count = read_interruptible(fd, &byte, 1);
    if (shell.safe_point >= 0) shell.safe_point = 0;
    if (count < 0) return static_cast<int>(count);
    return count == 0 ? 256 : byte;
}

int read_line(int fd, std::string& line) {
    line.clear();
    for (;;) {
        int c = read_byte(fd);
        if (c < 0) return READ_FAILED;
        if (c == 256) return line.empty() ? READ_EOF : READ_LINE;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return READ_LINE;
        }
        line += static_cast<char>(c);
    }
}

bool read_all(int fd, std::string& text) {
    text.clear();
    for (;;) {
        int c = read_byte(fd);
        if (c < 0) return false;
        if (c == 256) return true;
        if (c == '\n' && !text.empty() && text.back() == '\r') {
            text.back() = '\n';
            continue;
        }
        text += static_cast<char>(c);
    }
}
