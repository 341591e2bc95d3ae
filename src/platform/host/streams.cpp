// The host's part of the stream layer: a write and the device test.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/stream_device.h"

long stream_device_write(int fd, const char* data, std::size_t length) {
    if (injected_fault(FAULT_WRITE, fd)) return -1;
    for (;;) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            dos_errno = map_host_error(errno);
            return -1;
        }
        return static_cast<long>(n);
    }
}

bool stream_device_is_char(int fd) {
    // The kind is remembered per handle until the handle changes, so that a
    // stream that is often flushed costs no status call each time.
    int kind = handle_kind(fd);
    if (kind == HANDLE_KIND_UNKNOWN) {
        struct stat info;
        kind = fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) ? HANDLE_KIND_CHAR : HANDLE_KIND_FILE;
        note_handle_kind(fd, kind);
    }
    return kind == HANDLE_KIND_CHAR;
}
