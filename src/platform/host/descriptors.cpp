// Descriptor I/O. DOS gives a program 20 handles and enforces the read-only
// attribute for everybody, so both hold here whatever the host would allow.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

bool valid_fd(int fd) { return fd >= 0 && fd < DOS_MAX_FD; }

// What the shell's own calls have done to each handle. It is only a hint:
// it never decides whether a handle is open, only which number to try
// first, and what kind of file a handle holds when a standard stream picks
// its buffering (a handle opened behind the shell's back shows as unknown
// once the shell closes or replaces it).
struct handle_hint {
    bool open = false;
    int kind = HANDLE_KIND_UNKNOWN;
};

handle_hint hints[DOS_MAX_FD];

void note_closed(int fd) {
    if (valid_fd(fd)) hints[fd] = handle_hint{};
}

// A host descriptor beyond DOS's limit does not exist for the shell.
int keep_in_range(int fd, int kind = HANDLE_KIND_UNKNOWN) {
    if (fd < 0) return fail_from_host();
    if (fd >= DOS_MAX_FD) {
        close(fd);
        return fail_with(DOS_EMFILE);
    }
    hints[fd].open = true;
    hints[fd].kind = kind;
    return fd;
}

int host_open_flags(int flags) {
    int host = O_NOCTTY;
    switch (flags & DOS_O_ACCMODE) {
    case DOS_O_WRONLY:
        host |= O_WRONLY;
        break;
    case DOS_O_RDWR:
        host |= O_RDWR;
        break;
    default:
        host |= O_RDONLY;
        break;
    }
    if (flags & DOS_O_APPEND) host |= O_APPEND;
    if (flags & DOS_O_CREAT) host |= O_CREAT;
    if (flags & DOS_O_TRUNC) host |= O_TRUNC;
    if (flags & DOS_O_EXCL) host |= O_EXCL;
    return host;
}

bool opens_for_writing(int flags) { return (flags & DOS_O_ACCMODE) != DOS_O_RDONLY || (flags & DOS_O_TRUNC); }

// The common case of an existing file whose every component is spelled as
// on disk: one open, and the DOS rules checked on the status of the open
// handle. -2 when the path needs the full lookup (a component in another
// letter case, a name to create, a device, a root, any host failure), which
// then decides the result as before.
int open_existing(const char* path, int flags) {
    host_path target;
    if (!lexical_host_path(path, target)) return -2;
    const int host_flags = host_open_flags(flags) & ~(O_CREAT | O_EXCL | O_TRUNC);
    const int fd = open(target.host.c_str(), host_flags);
    if (fd < 0) return -2;
    struct stat info;
    bool refused = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode) ||
                   ((flags & DOS_O_CREAT) && (flags & DOS_O_EXCL));
    if (!refused && opens_for_writing(flags)) {
        const char* name = target.dos.c_str() + target.last_start;
        refused = (handle_attributes(fd, name, info) & DOS_ATTR_READONLY) != 0 ||
                  ((flags & DOS_O_TRUNC) && ftruncate(fd, 0) != 0);
    }
    if (refused) {
        close(fd);
        return -2;
    }
    return keep_in_range(fd, S_ISREG(info.st_mode) ? HANDLE_KIND_FILE : HANDLE_KIND_UNKNOWN);
}

}  // namespace

int handle_kind(int fd) { return valid_fd(fd) ? hints[fd].kind : HANDLE_KIND_UNKNOWN; }

void note_handle_kind(int fd, int kind) {
    if (valid_fd(fd)) hints[fd].kind = kind;
}

int dos_open(const char* path, int flags, int mode) {
    if (injected_fault((flags & DOS_O_CREAT) ? FAULT_CREATE : FAULT_OPEN)) return -1;
    const int fast = open_existing(path, flags);
    if (fast >= 0) return fast;
    host_path target;
    if (resolve_path(path, target) < 0) return -1;
    int host_flags = host_open_flags(flags);
    if (target.device != DEVICE_NONE) {
        return keep_in_range(open(target.host.c_str(), host_flags & ~(O_CREAT | O_EXCL | O_TRUNC)),
                             HANDLE_KIND_CHAR);
    }
    if (target.is_root) return fail_with(DOS_EACCES);
    if (target.exists) {
        if ((flags & DOS_O_CREAT) && (flags & DOS_O_EXCL)) return fail_with(DOS_EEXIST);
        struct stat info;
        if (!host_status(target.host, info)) return fail_from_host();
        if (S_ISDIR(info.st_mode)) return fail_with(DOS_EACCES);
        const char* name = target.dos.c_str() + target.last_start;
        if (opens_for_writing(flags) && (attributes_of(target.host, name, info) & DOS_ATTR_READONLY)) {
            return fail_with(DOS_EACCES);
        }
    } else if (!(flags & DOS_O_CREAT) || !creatable_name(target)) {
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
    note_closed(fd);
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

long dos_tell(int fd) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0) return fail_with(errno == ESPIPE ? DOS_EOK : map_host_error(errno));
    if (position > 0x7FFFFFFF) return fail_with(DOS_ERANGE);
    return static_cast<long>(position);
}

int dos_dup(int fd) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    return keep_in_range(dup(fd), hints[fd].kind);
}

int dos_dup2(int fd, int target, bool is_private) {
    if (!valid_fd(fd) || !valid_fd(target)) return fail_with(DOS_EBADF);
    int result = fd == target ? fd : dup3(fd, target, is_private ? O_CLOEXEC : 0);
    if (result < 0) return fail_from_host();
    hints[target].open = true;
    hints[target].kind = hints[fd].kind;
    if (target == 1 || target == 2) stream_descriptor_changed(target);
    return result;
}

int dos_dup_high(int fd, int above, bool is_private) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    const int command = is_private ? F_DUPFD_CLOEXEC : F_DUPFD;
    for (int candidate = DOS_MAX_FD - 1; candidate > above; --candidate) {
        if (hints[candidate].open) continue;
        // The lowest free number from the candidate on: the candidate
        // itself unless something the hints do not know holds it.
        const int copy = fcntl(fd, command, candidate);
        // A host that gives a process fewer descriptors than DOS gives a
        // program has no such number, or none free from it on: the next
        // lower one is tried.
        if (copy < 0 && (errno == EINVAL || errno == EMFILE)) continue;
        if (copy < 0) return fail_from_host();
        if (copy == candidate) {
            hints[copy].open = true;
            hints[copy].kind = hints[fd].kind;
            return copy;
        }
        close(copy);
        hints[candidate].open = true;
    }
    return fail_with(DOS_EMFILE);
}

int dos_handle_open(int fd) {
    if (!valid_fd(fd)) return 0;
    if (fcntl(fd, F_GETFD) < 0) {
        note_closed(fd);
        return 0;
    }
    hints[fd].open = true;
    return 1;
}

int dos_create_temp() {
    // On the drive the file stands for, as DOS would put it in the root; a
    // host file system without anonymous files keeps it in memory.
    const drive_entry* drive = drive_at(current_drive_index());
    int fd = -1;
    if (drive != nullptr) fd = open(drive->root.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = memfd_create("dossh-temp", MFD_CLOEXEC);
    return keep_in_range(fd, HANDLE_KIND_FILE);
}

namespace {

bool same_file(const struct stat& a, int fd) {
    struct stat b;
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int dos_temp_handle_count(int fd) {
    struct stat info;
    if (!valid_fd(fd) || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    int count = 0;
    for (int handle = 0; handle < DOS_MAX_FD; ++handle) {
        if (same_file(info, handle)) ++count;
    }
    return count;
}

bool dos_same_temp_file(int fd, int other) {
    struct stat info;
    return valid_fd(fd) && valid_fd(other) && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
           same_file(info, other);
}

int dos_truncate(int fd, long length) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    if (ftruncate(fd, length) != 0 || lseek(fd, length, SEEK_SET) < 0) return fail_from_host();
    return 0;
}

int dos_reopen_temp(int fd) {
    if (!valid_fd(fd)) return fail_with(DOS_EBADF);
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    int copy = open(name, O_RDONLY | O_CLOEXEC);
    if (copy < 0) {
        // Without the process file system the copy shares the position.
        copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0 && lseek(copy, 0, SEEK_SET) < 0) {
            close(copy);
            copy = -1;
        }
    }
    return keep_in_range(copy, HANDLE_KIND_FILE);
}

void dos_release_temps() {}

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
    // Close-on-exec is the only descriptor flag there is.
    if (valid_fd(fd)) fcntl(fd, F_SETFD, is_private ? FD_CLOEXEC : 0);
}

unsigned dos_umask(unsigned mask) { return static_cast<unsigned>(umask(static_cast<mode_t>(mask & 0777))); }
