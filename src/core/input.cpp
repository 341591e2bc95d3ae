/*
 * Reads command text as single bytes, lines or whole files. read_line asks dos_tell for a
 * position: with one it reads chunks and seeks back to just after the line, without one it takes a
 * byte at a time. read_script_line keeps its surplus in the caller's script_input instead, so its
 * descriptor runs ahead of the lines handed out. Each read goes through read_interruptible while a
 * safe_point_open object is alive.
 */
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
    // The byte is unsigned, so 0xFF comes back as 255 and can't be taken for a failure; 256 lies
    // outside the byte range.
    return count == 0 ? 256 : byte;
}

namespace {

constexpr unsigned long CHUNK_SIZE = 256;
constexpr char CTRL_Z = 0x1A;

// Text left without a newline still counts as a line; the end of input is then told by the next
// call, which finds nothing.
int ended_line(const std::string& line) { return line.empty() ? READ_EOF : READ_LINE; }

// The end of the line in a chunk: its newline, or a Ctrl-Z before it; null
// when the chunk holds neither.
const char* line_end(const char* chunk, long count) {
    const auto size = static_cast<std::size_t>(count);
    const char* newline = static_cast<const char*>(std::memchr(chunk, '\n', size));
    const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - chunk) : size;
    // The search stops at the newline, so a Ctrl-Z that opens the following line is left for the
    // next call.
    const char* ctrl_z = static_cast<const char*>(std::memchr(chunk, CTRL_Z, length));
    return ctrl_z != nullptr ? ctrl_z : newline;
}

long read_chunk(int fd, char* buffer, unsigned long size) {
    safe_point_open safe;
    return read_interruptible(fd, buffer, size);
}

int read_line_bytewise(int fd, std::string& line) {
    for (;;) {
        int c = read_byte(fd);
        if (c < 0) return READ_FAILED;
        // A Ctrl-Z ends the input as it ends a DOS text file; a console or
        // pipe may be read again after it, as after ^Z typed at DOS's console.
        if (c == 256 || c == CTRL_Z) return ended_line(line);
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
    // A descriptor without a position can't take back surplus bytes, so none may be read.
    if (start < 0) return read_line_bytewise(fd, line);
    char chunk[CHUNK_SIZE];
    long consumed = 0;
    for (;;) {
        const long count = read_chunk(fd, chunk, sizeof chunk);
        if (count < 0) return READ_FAILED;
        if (count == 0) return ended_line(line);
        const char* end = line_end(chunk, count);
        if (end == nullptr) {
            line.append(chunk, static_cast<std::size_t>(count));
            consumed += count;
            continue;
        }
        const long taken = end - chunk;
        line.append(chunk, static_cast<std::size_t>(taken));
        if (*end == CTRL_Z) {
            // The file ends at its Ctrl-Z: nothing after it is read, by the
            // shell or by a program the script starts.
            if (dos_lseek(fd, 0, DOS_SEEK_END) < 0) return READ_FAILED;
            return ended_line(line);
        }
        // With start 100 and the newline at index 9 of the first chunk, consumed becomes 10 and
        // the seek goes to 110. A newline that is the chunk's last byte needs no seek.
        consumed += taken + 1;
        // What was read past the line goes back before anyone else reads.
        if (taken + 1 < count && dos_lseek(fd, start + consumed, DOS_SEEK_SET) < 0) return READ_FAILED;
        // Tested on the gathered line, not the chunk, so a CR LF pair split between two chunks is
        // still recognised.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return READ_LINE;
    }
}

int read_script_line(script_input& input, int fd, std::string& line) {
    line.clear();
    if (input.fd != fd) {
        input.fd = fd;
        input.next = input.end = 0;
        input.ended = false;
    }
    if (input.ended) return READ_EOF;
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
        const char* end = line_end(from, static_cast<long>(left));
        if (end == nullptr) {
            line.append(from, left);
            // Marks the block as used up, so the next turn refills it and the line goes on across
            // blocks.
            input.next = input.end;
            continue;
        }
        const std::size_t taken = static_cast<std::size_t>(end - from);
        line.append(from, taken);
        input.next += static_cast<unsigned>(taken + 1);
        if (*end == CTRL_Z) {
            // The buffer may hold bytes after the Ctrl-Z; without this flag the next call would
            // return them as lines.
            input.ended = true;
            return ended_line(line);
        }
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
            // Looks back at the text already gathered, so a pair split between chunks is joined
            // too. Only one carriage return is replaced: CR CR LF becomes CR LF.
            if (chunk[i] == '\n' && !text.empty() && text.back() == '\r') {
                text.back() = '\n';
                continue;
            }
            text += chunk[i];
        }
    }
}
