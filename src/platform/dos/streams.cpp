// Buffered output streams over DOS handles. Standard output and standard
// error are text streams (each "\n" goes out as "\r\n"); a stream on a file
// collects 1024 bytes before writing, on a character device every write goes
// out at once. The choice is made again whenever handle 1 or 2 is closed or
// replaced.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/backend.h"

enum : int { BUFFER_UNKNOWN, BUFFER_FULL, BUFFER_NONE };

constexpr std::size_t STREAM_BUFFER_SIZE = 1024;

struct dos_stream {
    int fd = -1;
    bool text = true;
    int buffering = BUFFER_UNKNOWN;
    int error = 0;
    std::size_t used = 0;
    dos_stream* next = nullptr;  // the other open streams, for exit
    char buffer[STREAM_BUFFER_SIZE];
};

namespace {

dos_stream stdout_stream{1, true, BUFFER_UNKNOWN, 0, 0, nullptr, {}};
dos_stream stderr_stream{2, true, BUFFER_UNKNOWN, 0, 0, nullptr, {}};
dos_stream* opened_streams = nullptr;

bool is_standard(const dos_stream* stream) { return stream == &stdout_stream || stream == &stderr_stream; }

int write_fully(dos_stream* stream, const char* data, std::size_t length) {
    while (length > 0) {
        long n = dos_write(stream->fd, data, length);
        if (n <= 0) {
            if (n == 0) dos_errno = DOS_ENOSPC;
            // The caller tells which error it was (a full disk, a bad handle).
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
    stream->buffering = dos_is_char_device(stream->fd) ? BUFFER_NONE : BUFFER_FULL;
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
    for (std::size_t i = 0; i < length; ++i) {
        if (stream->text && text[i] == '\n' && put_byte(stream, '\r') < 0) return -1;
        if (put_byte(stream, text[i]) < 0) return -1;
    }
    if (stream->buffering == BUFFER_NONE && write_buffer(stream) < 0) return -1;
    return static_cast<int>(length);
}

int stream_putc(dos_stream* stream, int c) {
    char byte = static_cast<char>(c);
    return stream_write(stream, &byte, 1) < 0 ? -1 : (c & 0xFF);
}

int stream_flush(dos_stream* stream) { return write_buffer(stream); }

int stream_error(dos_stream* stream) { return stream->error; }

void stream_clear_error(dos_stream* stream) { stream->error = 0; }

int stream_fd(dos_stream* stream) { return stream->fd; }

dos_stream* stream_open_fd(int fd, const char* mode) {
    if (fd < 0 || fd >= DOS_MAX_FD || dos_device_info(fd) < 0) {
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

// ---------------------------------------------------------------- console

int dos_read_key() {
    // Function 07h reads handle 0 raw; on a file it would not see the end,
    // so a redirected input is read a byte at a time and its end reads as 3.
    if (!dos_is_char_device(0)) {
        unsigned char c = 0;
        return dos_read(0, &c, 1) == 1 ? c : 3;
    }
    dos_regs r;
    r.ax = 0x0700;
    int21(r);
    return r.ax & 0xFF;
}

// ---------------------------------------------------------------- the line editor's console
//
// Raw mode is the console device's binary mode (IOCTL 4401h, bit 5): reads
// come key by key without echo, and DOS leaves Ctrl-C to the reader. The
// mode belongs to the device, not to the program, so every way out puts the
// cooked mode back.

namespace {

int raw_fd = -1;
unsigned raw_saved_info;
bool raw_exit_registered;
int raw_columns;

void set_device_info(int fd, unsigned info) {
    dos_regs r;
    r.ax = 0x4401;
    r.bx = static_cast<std::uint16_t>(fd);
    r.dx = static_cast<std::uint16_t>(info & 0xFF);
    int21(r);
}

void restore_console_mode() {
    if (raw_fd < 0) return;
    set_device_info(raw_fd, raw_saved_info);
    raw_fd = -1;
}

// The BIOS keeps the text columns at 0040:004Ah and its clock ticks
// (18.2 a second) at 0040:006Ch.
int bios_columns() { return far_peek16(0x40, 0x4A); }

std::uint32_t bios_ticks() {
    return static_cast<std::uint32_t>(far_peek16(0x40, 0x6E)) << 16 | far_peek16(0x40, 0x6C);
}

}  // namespace

int dos_console_raw(int fd, bool raw) {
    if (!raw) {
        if (raw_fd == fd) restore_console_mode();
        return 0;
    }
    if (raw_fd == fd) return 0;
    restore_console_mode();
    unsigned info = 0;
    if (dos_device_info(fd, &info) < 0) return -1;
    if ((info & DOS_DEVICE_CHAR) == 0 || (info & (DOS_DEVICE_CONSOLE_IN | DOS_DEVICE_CONSOLE_OUT)) == 0) {
        return fail_with(DOS_EINVAL);
    }
    raw_saved_info = info & 0xFF;
    set_device_info(fd, raw_saved_info | 0x20);
    raw_fd = fd;
    raw_columns = dos_console_columns(fd);
    if (!raw_exit_registered) {
        raw_exit_registered = true;
        dos_at_exit(restore_console_mode);
    }
    return 0;
}

int dos_console_key(int fd) {
    unsigned char c = 0;
    dos_regs r;
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = 1;
    r.dx = near_offset(&c);
    interruptible_int21(r);
    if (io_interrupted) return fail_with(DOS_EOK);
    if (r.carry) return fail_dos(r);
    return r.ax == 0 ? 256 : c;
}

int dos_console_columns(int) {
    int columns = bios_columns();
    return columns > 0 ? columns : 80;
}

int dos_console_resized() {
    if (raw_fd < 0) return 0;
    int columns = dos_console_columns(raw_fd);
    if (columns == raw_columns) return 0;
    raw_columns = columns;
    return 1;
}

void dos_delay(unsigned milliseconds) {
    std::uint32_t ticks = (static_cast<std::uint32_t>(milliseconds) * 182 + 9999) / 10000;
    std::uint32_t start = bios_ticks();
    while (true) {
        std::uint32_t now = bios_ticks();
        if (now < start || now - start >= ticks) return;  // done, or past midnight
    }
}
