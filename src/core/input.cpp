#include "core/input.h"

#include <cstring>

#include "core/safe_point.h"
#include "core/state.h"
#include "platform/dos.h"
#include "support/fdio.h"

int read_byte(int fd) {
    unsigned char byte = 0;
    long count;
    {
        safe_point_open safe;
        count = read_interruptible(fd, &byte, 1);
    }
    if (count < 0) return static_cast<int>(count);
    return count == 0 ? 256 : byte;
}

namespace {

constexpr unsigned long CHUNK_SIZE = 256;

long read_chunk(int fd, char* buffer, unsigned long size) {
    safe_point_open safe;
    return read_interruptible(fd, buffer, size);
}

int read_line_bytewise(int fd, std::string& line) {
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

}  // namespace

int read_line(int fd, std::string& line) {
    line.clear();
    const long start = dos_tell(fd);
    if (start < 0) return read_line_bytewise(fd, line);
    char chunk[CHUNK_SIZE];
    long consumed = 0;
    for (;;) {
        const long count = read_chunk(fd, chunk, sizeof chunk);
        if (count < 0) return READ_FAILED;
        if (count == 0) return line.empty() ? READ_EOF : READ_LINE;
        const void* newline = std::memchr(chunk, '\n', static_cast<std::size_t>(count));
        if (newline == nullptr) {
            line.append(chunk, static_cast<std::size_t>(count));
            consumed += count;
            continue;
        }
        const long taken = static_cast<const char*>(newline) - chunk;
        line.append(chunk, static_cast<std::size_t>(taken));
        consumed += taken + 1;
        // What was read past the line goes back before anyone else reads.
        if (taken + 1 < count && dos_lseek(fd, start + consumed, DOS_SEEK_SET) < 0) return READ_FAILED;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return READ_LINE;
    }
}

int read_script_line(script_input& input, int fd, std::string& line) {
    line.clear();
    if (input.fd != fd) {
        input.fd = fd;
        input.next = input.end = 0;
    }
    for (;;) {
        if (input.next == input.end) {
            const long count = read_chunk(fd, input.buffer, sizeof input.buffer);
            if (count < 0) return READ_FAILED;
            if (count == 0) return line.empty() ? READ_EOF : READ_LINE;
            input.next = 0;
            input.end = static_cast<unsigned>(count);
        }
        const char* from = input.buffer + input.next;
        const std::size_t left = input.end - input.next;
        const void* newline = std::memchr(from, '\n', left);
        if (newline == nullptr) {
            line.append(from, left);
            input.next = input.end;
            continue;
        }
        const std::size_t taken = static_cast<std::size_t>(static_cast<const char*>(newline) - from);
        line.append(from, taken);
        input.next += static_cast<unsigned>(taken + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return READ_LINE;
    }
}

bool read_all(int fd, std::string& text) {
    text.clear();
    char chunk[CHUNK_SIZE * 2];
    for (;;) {
        const long count = read_chunk(fd, chunk, sizeof chunk);
        if (count < 0) return false;
        if (count == 0) return true;
        for (long i = 0; i < count; ++i) {
            if (chunk[i] == '\n' && !text.empty() && text.back() == '\r') {
                text.back() = '\n';
                continue;
            }
            text += chunk[i];
        }
    }
}
