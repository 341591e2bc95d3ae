// Descriptor I/O. DOS gives a program 20 handles and enforces the read-only
// attribute for everybody, so both hold here whatever the host would allow.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

bool valid_fd(int fd) { return fd >= 0 && fd < DOS_MAX_FD; }

// A host descriptor beyond DOS's limit does not exist for the shell.
int keep_in_range(int fd) {
    if (fd < 0) return fail_from_host();
    if (fd >= DOS_MAX_FD) {
        close(fd);
        return fail_with(DOS_EMFILE);
    }
    return fd;
}

int host_open_flags(int flags) {
    int host = O_NOCTTY;
    switch (flags & DOS_O_ACCMODE) {
        case DOS_O_WRONLY: host |= O_WRONLY; break;
        case DOS_O_RDWR: host |= O_RDWR; break;
        default: host |= O_RDONLY; break;
    }
    if (flags & DOS_O_APPEND) host |= O_APPEND;
    if (flags & DOS_O_CREAT) host |= O_CREAT;
    if (flags & DOS_O_TRUNC) host |= O_TRUNC;
    if (flags & DOS_O_EXCL) host |= O_EXCL;
    return host;
}

}  // namespace

int dos_open(const char* path, int flags, int mode) {
    if (injected_fault((flags & DOS_O_CREAT) ? FAULT_CREATE : FAULT_OPEN)) return -1;
    host_path target;
    if (resolve_path(path, target) < 0) return -1;
    int host_flags = host_open_flags(flags);
    if (target.device != DEVICE_NONE) {
        return keep_in_range(open(target.host.c_str(), host_flags & ~(O_CREAT | O_EXCL | O_TRUNC)));
    }
    if (target.is_root) return fail_with(DOS_EACCES);
    if (target.exists) {
        if ((flags & DOS_O_CREAT) && (flags & DOS_O_EXCL)) return fail_with(DOS_EEXIST);
        struct stat info;
        if (!host_status(target.host, info)) return fail_from_host();
        if (S_ISDIR(info.st_mode)) return fail_with(DOS_EACCES);
        bool writes = (flags & DOS_O_ACCMODE) != DOS_O_RDONLY || (flags & DOS_O_TRUNC);
        const char* name = target.dos.c_str() + target.last_start;
        if (writes && (attributes_of(target.host, name, info) & DOS_ATTR_READONLY)) {
            return fail_with(DOS_EACCES);
        }
    } else if (!(flags & DOS_O_CREAT)) {
        return fail_with(DOS_ENOENT);
    }
    int fd = open(target.host.c_str(), host_flags, static_cast<mode_t>(mode & 0777));
    // DOS runs out of handles before it makes a file; the host made it
    // first, so a refused handle must not leave a new, empty file behind.
    if (fd >= DOS_MAX_FD && !target.exists) unlink(target.host.c_str());
    return keep_in_range(fd);
}

int dos_create_new(const char* path) { return dos_open(path, DOS_O_RDWR | DOS_O_CREAT | DOS_O_EXCL, 0666); }

int dos_close(int fd) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    int result = close(fd);
    if (fd == 1 || fd == 2) stream_descriptor_changed(fd);
    return result < 0 ? fail_from_host() : 0;
}

long dos_read(int fd, void* buffer, unsigned long count) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    if (injected_fault(FAULT_READ, fd)) return -1;
    ssize_t n = read(fd, buffer, count);
    return n < 0 ? fail_from_host() : static_cast<long>(n);
}

long dos_write(int fd, const void* buffer, unsigned long count) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    if (injected_fault(FAULT_WRITE, fd)) return -1;
    ssize_t n = write(fd, buffer, count);
    return n < 0 ? fail_from_host() : static_cast<long>(n);
}

long dos_lseek(int fd, long offset, int whence) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    if (whence < DOS_SEEK_SET || whence > DOS_SEEK_END) return fail_with(DOS_EINVAL);
    int host_whence = whence == DOS_SEEK_CUR ? SEEK_CUR : whence == DOS_SEEK_END ? SEEK_END : SEEK_SET;
    off_t position = lseek(fd, offset, host_whence);
    if (position < 0) {
        // A device or pipe has no position on DOS: seeking it gives 0.
        if (errno == ESPIPE) return 0;
        return fail_from_host();
    }
    if (position > 0x7FFFFFFF) return fail_with(DOS_ERANGE);
    return static_cast<long>(position);
}

int dos_dup(int fd) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    return keep_in_range(dup(fd));
}

int dos_dup2(int fd, int target) {
    if (!valid_fd(fd) || !valid_fd(target)) return fail_with(DOS_EBADF);
    int result = dup2(fd, target);
    if (result < 0) return fail_from_host();
    if (target == 1 || target == 2) stream_descriptor_changed(target);
    return result;
}

int dos_device_info(int fd, unsigned* info) {
    struct stat status;
    if (!valid_fd(fd) || fstat(fd, &status) != 0) return fail_with(DOS_EBADF);
    if (info != nullptr) {
        unsigned bits = 0;
        if (S_ISCHR(status.st_mode)) {
            bits = DOS_DEVICE_CHAR;
            if (major(status.st_rdev) == 1 && minor(status.st_rdev) == 3) bits |= DOS_DEVICE_NUL;
            if (isatty(fd)) bits |= DOS_DEVICE_CONSOLE_IN | DOS_DEVICE_CONSOLE_OUT;
        }
        *info = bits;
    }
    return 0;
}

int dos_is_char_device(int fd) {
    struct stat status;
    return valid_fd(fd) && fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) ? 1 : 0;
}

void dos_set_private(int fd, bool is_private) {
    if (!valid_fd(fd)) return;
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) return;
    fcntl(fd, F_SETFD, is_private ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC));
}

unsigned dos_umask(unsigned mask) { return static_cast<unsigned>(umask(static_cast<mode_t>(mask & 0777))); }
