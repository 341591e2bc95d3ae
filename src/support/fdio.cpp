/*
 * Gathers the small input and output helpers that sit between the shell and the DOS layer: text
 * and newline output, line reading, descriptor moves and interruptible transfers. The transfer
 * loops share interrupt_pending, and they use dos_errno 0 beside a -1 to tell an interrupt from a
 * real error. Several descriptor helpers save and restore dos_errno so that a caller can still
 * report the failure it was handling.
 */
#include "support/fdio.h"

#include <cstring>

#include "platform/dos.h"

int newline_flush(dos_stream* stream) {
    int written = stream_putc(stream, '\n');
    // Flushes even after a failed write, so text already buffered still gets its chance.
    int flushed = stream_flush(stream);
    return (written < 0 || flushed < 0) ? -1 : 0;
}

void put_stdout(const char* s) {
    if (s != nullptr) stream_write(dos_stdout, s, std::strlen(s));
}

int newline_stdout() { return newline_flush(dos_stdout); }

void put_char_stdout(int c) {
    if (c != 0) stream_putc(dos_stdout, c);
}

void put_stderr(const char* s, int newline) {
    if (s != nullptr) stream_write(dos_stderr, s, std::strlen(s));
    if (newline != 0) newline_flush(dos_stderr);
}

// Reads one byte at a time so that nothing after the newline is consumed; the next reader of the
// descriptor continues there. The newline is dropped, so a blank line returns true with an empty
// `line`.
bool read_line_fd(int fd, std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        char c;
        long count = dos_read(fd, &c, 1);
        if (count < 0) return false;
        if (count == 0) return any;
        if (c == '\n') return true;
        line += c;
        any = true;
    }
}

bool prompt_and_read_line(const char* prompt, std::string& line) {
    // Earlier output must appear before the prompt, which goes to the other stream.
    stream_flush(dos_stdout);
    put_stderr(prompt, 0);
    stream_flush(dos_stderr);
    return read_line_fd(0, line);
}

// The host's dup carries the access mode, append flag and read-only state
// over to the new descriptor, so nothing needs copying here.
int dup_keep_mode(int fd) { return dos_dup(fd); }

int dup2_keep_mode(int fd, int target) {
    if (fd == target) return target;
    return dos_dup2(fd, target);
}

int is_descriptor_open(int fd) { return dos_handle_open(fd) ? 0 : -1; }

// On success the old descriptor is closed, so the caller must go on with the returned number. When
// no higher number can be had, fd itself stays in use and is only marked private.
int move_descriptor_high(int fd, bool is_private) {
    if (fd <= 2) return fd;
    int saved = dos_errno;
    int target = dos_dup_high(fd, fd, is_private);
    dos_errno = saved;
    if (target < 0) {
        if (is_private) dos_set_private(fd, true);
        return fd;
    }
    dos_close(fd);
    return target;
}

int save_descriptor(int fd) { return dos_dup_high(fd, 2, true); }

void (*interrupted_read_hook)() = nullptr;
volatile std::int16_t interrupt_pending = 0;

long read_interruptible(int fd, void* buffer, unsigned long n) {
    for (;;) {
        // A long copy calls DOS only for files, where it looks for no break.
        dos_poll_break();
        if (interrupt_pending) {
            dos_errno = 0;
            return -1;
        }
        long count = dos_read(fd, buffer, n);
        if (count >= 0) {
            dos_errno = 0;
            return count;
        }
        // A failure with dos_errno 0 means the read was interrupted: run the hook, then try again.
        if (dos_errno != 0) return -1;
        if (interrupted_read_hook) interrupted_read_hook();
    }
}

int write_all(int fd, const void* buffer, unsigned long n) {
    const char* rest = static_cast<const char*>(buffer);
    for (;;) {
        // Tested before the length, so an interrupt that arrives during the last write still gives
        // -1.
        if (interrupt_pending) {
            dos_errno = 0;
            return -1;
        }
        if (n == 0) {
            dos_errno = 0;
            return 0;
        }
        long written = dos_write(fd, rest, n);
        if (written < 0) {
            if (dos_errno != 0) return -1;
            continue;
        }
        // No progress is taken as a full disk; retrying would loop forever.
        if (written == 0) {
            dos_errno = DOS_ENOSPC;
            return -1;
        }
        rest += written;
        n -= static_cast<unsigned long>(written);
    }
}

void close_unless_standard(int fd) {
    if (fd <= 2) return;
    int saved = dos_errno;
    dos_close(fd);
    dos_errno = saved;
}

int open_console_stream(std::int16_t* fd_slot, dos_stream** stream_slot) {
    int fd = *fd_slot;
    if (fd < 0) {
        fd = dos_open("CON", DOS_O_RDWR, 0x1B6);
        if (fd < 0) return -1;
        // Programs get the console through their standard descriptors only.
        fd = move_descriptor_high(fd, true);
    }
    dos_stream* stream = *stream_slot;
    if (stream == nullptr) {
        stream = stream_open_fd(fd, "w+b");
        if (stream == nullptr) stream = stream_open_name("CON", "w+b");
        if (stream == nullptr) {
            // This also closes a descriptor the caller's slot already held, so the slot is set to
            // -1 and a later call opens the console anew.
            dos_close(fd);
            *fd_slot = -1;
            return -1;
        }
    }
    *fd_slot = static_cast<std::int16_t>(fd);
    *stream_slot = stream;
    return 0;
}

int standard_output_error() {
    const int error = stream_error(dos_stdout);
    stream_clear_error(dos_stdout);
    return error == DOS_EBADF ? 0 : error;
}
