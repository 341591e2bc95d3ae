// Buffered output streams, the same over every back end. Standard output
// and standard error are DOS text streams: each "\n" goes out as "\r\n". A
// stream on a file or pipe collects 1024 bytes before writing; on a
// character device every write goes out at once. The choice is made again
// whenever descriptor 1 or 2 is closed or replaced (dos_close, dos_dup2),
// since redirections move other files onto them; it is not made again on
// every flush, which would cost a status call per command.
#include <cstddef>
#include <cstring>

#include "platform/dos.h"
#include "platform/stream_device.h"

enum : int { BUFFER_UNKNOWN, BUFFER_FULL, BUFFER_NONE };

constexpr std::size_t STREAM_BUFFER_SIZE = 1024;

struct dos_stream {
    int fd = -1;
    bool text = true;
    int buffering = BUFFER_UNKNOWN;
    bool held = false;  // until the next flush
    int error = 0;
    std::size_t used = 0;
    dos_stream* next = nullptr;  // the other open streams, for exit
    char buffer[STREAM_BUFFER_SIZE];
};

namespace {

dos_stream stdout_stream{1, true, BUFFER_UNKNOWN, false, 0, 0, nullptr, {}};
dos_stream stderr_stream{2, true, BUFFER_UNKNOWN, false, 0, 0, nullptr, {}};
dos_stream* opened_streams = nullptr;

bool is_standard(const dos_stream* stream) { return stream == &stdout_stream || stream == &stderr_stream; }

int write_fully(dos_stream* stream, const char* data, std::size_t length) {
    while (length > 0) {
        const long n = stream_device_write(stream->fd, data, length);
        if (n <= 0) {
            // Nothing taken at all: the disk is full.
            if (n == 0) dos_errno = DOS_ENOSPC;
            stream->error = dos_errno != 0 ? dos_errno : DOS_ENOSPC;
            return -1;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

int write_buffer(dos_stream* stream) {
    std::size_t used = stream->used;
    stream->used = 0;
    return used == 0 ? 0 : write_fully(stream, stream->buffer, used);
}

void choose_buffering(dos_stream* stream) {
    stream->buffering = stream_device_is_char(stream->fd) ? BUFFER_NONE : BUFFER_FULL;
}

int put_byte(dos_stream* stream, char c) {
    if (stream->used == STREAM_BUFFER_SIZE && write_buffer(stream) < 0) return -1;
    stream->buffer[stream->used++] = c;
    return 0;
}

}  // namespace

dos_stream* const dos_stdout = &stdout_stream;
dos_stream* const dos_stderr = &stderr_stream;

void stream_descriptor_changed(int fd) {
    if (fd == 1) stdout_stream.buffering = BUFFER_UNKNOWN;
    if (fd == 2) stderr_stream.buffering = BUFFER_UNKNOWN;
}

int stream_write(dos_stream* stream, const char* text, std::size_t length) {
    if (stream->buffering == BUFFER_UNKNOWN) choose_buffering(stream);
    // On a device standard output and standard error usually share one
    // screen: what standard output holds comes before the message.
    // A failure stays recorded in standard output's error.
    if (stream == &stderr_stream && stdout_stream.held && stdout_stream.buffering == BUFFER_NONE) {
        write_buffer(&stdout_stream);
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (stream->text && text[i] == '\n' && put_byte(stream, '\r') < 0) return -1;
        if (put_byte(stream, text[i]) < 0) return -1;
    }
    // Unbuffered: what one call produced goes out in one write.
    if (stream->buffering == BUFFER_NONE && !stream->held && write_buffer(stream) < 0) return -1;
    return static_cast<int>(length);
}

int stream_putc(dos_stream* stream, int c) {
    char byte = static_cast<char>(c);
    return stream_write(stream, &byte, 1) < 0 ? -1 : (c & 0xFF);
}

int stream_flush(dos_stream* stream) {
    stream->held = false;
    return write_buffer(stream);
}

void stream_hold(dos_stream* stream) { stream->held = true; }

int stream_error(dos_stream* stream) { return stream->error; }

void stream_clear_error(dos_stream* stream) { stream->error = 0; }

int stream_fd(dos_stream* stream) { return stream->fd; }

dos_stream* stream_open_fd(int fd, const char* mode) {
    if (fd < 0 || fd >= DOS_MAX_FD || !dos_handle_open(fd)) {
        dos_errno = DOS_EBADF;
        return nullptr;
    }
    auto* stream = new dos_stream;
    stream->fd = fd;
    stream->text = std::strchr(mode, 'b') == nullptr;
    stream->next = opened_streams;
    opened_streams = stream;
    return stream;
}

dos_stream* stream_open_name(const char* name, const char* mode) {
    int flags = DOS_O_RDONLY;
    if (mode[0] == 'w') flags = DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC;
    if (mode[0] == 'a') flags = DOS_O_WRONLY | DOS_O_CREAT | DOS_O_APPEND;
    if (std::strchr(mode, '+') != nullptr) flags = (flags & ~DOS_O_ACCMODE) | DOS_O_RDWR;
    int fd = dos_open(name, flags, 0666);
    if (fd < 0) return nullptr;
    dos_stream* stream = stream_open_fd(fd, mode);
    if (stream == nullptr) dos_close(fd);
    return stream;
}

int stream_close(dos_stream* stream) {
    int result = stream_flush(stream);
    if (is_standard(stream)) return result;
    for (dos_stream** link = &opened_streams; *link != nullptr; link = &(*link)->next) {
        if (*link == stream) {
            *link = stream->next;
            break;
        }
    }
    if (dos_close(stream->fd) != 0 && result == 0) result = -1;
    delete stream;
    return result;
}

void stream_flush_all() {
    for (dos_stream* stream = opened_streams; stream != nullptr; stream = stream->next) stream_flush(stream);
    stream_flush(&stdout_stream);
    stream_flush(&stderr_stream);
}
