// Directory and file management: make, remove and change directory live
// here with delete, rename, the file stamp and the free space of a drive.
// DOS forbids some of these whoever asks; the host would let its superuser
// through, so the rules are checked before the host is asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

// Compares host names, so two drive letters that reach the same host directory protect it alike.
// Every drive is looked at because each keeps a current directory of its own; an unmounted one
// gives a null entry and is passed over.
bool is_current_directory_of_a_drive(const std::string& host) {
    for (int drive = 0; drive < DOS_DRIVE_COUNT; ++drive) {
        const drive_entry* entry = drive_at(drive);
        if (entry != nullptr && host_name_of(*entry, entry->current) == host) return true;
    }
    return false;
}

// `info` must be the status of `target` itself. The entry's own name is cut out of `dos` at
// `last_start`, because the attribute rules look at the name as well as the status.
bool is_read_only(const host_path& target, const struct stat& info) {
    const char* name = target.dos.c_str() + target.last_start;
    return (attributes_of(target.host, name, info) & DOS_ATTR_READONLY) != 0;
}

// Caps a count at 2^31 - 1, so that it stays positive even when read as a signed 32-bit number:
// 0x80000000 becomes 0x7FFFFFFF.
std::uint32_t clamp_count(unsigned long long value) {
    return value > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

int dos_mkdir(const char* path) {
    if (injected_fault(FAULT_MKDIR)) return -1;
    host_path target;
    if (resolve_path(path, target) < 0) return -1;
    // Tested before `exists`, so that making a root reports "access denied" and not "already
    // exists".
    if (target.is_root || target.device != DEVICE_NONE) return fail_with(DOS_EACCES);
    if (target.exists) return fail_with(DOS_EEXIST);
    if (!creatable_name(target)) return fail_with(DOS_ENOENT);
    return mkdir(target.host.c_str(), 0777) == 0 ? 0 : fail_from_host();
}

int dos_rmdir(const char* path) {
    if (injected_fault(FAULT_RMDIR)) return -1;
    host_path target;
    if (resolve_path(path, target) < 0) return -1;
    struct stat info;
    // The order matters: `info` is filled by `host_status`, and `S_ISDIR` may read it only after
    // that call has succeeded.
    if (!target.exists || target.device != DEVICE_NONE || !host_status(target.host, info) ||
        !S_ISDIR(info.st_mode)) {
        return fail_with(DOS_ENOENT);
    }
    // The host would remove an empty directory even while a drive stands in it. A directory that
    // still has entries is left to the host, whose ENOTEMPTY also maps to "access denied".
    if (target.is_root || is_current_directory_of_a_drive(target.host)) return fail_with(DOS_EACCES);
    return rmdir(target.host.c_str()) == 0 ? 0 : fail_from_host();
}

int dos_unlink(const char* path) {
    if (injected_fault(FAULT_DELETE)) return -1;
    host_path target;
    if (resolve_path(path, target) < 0) return -1;
    struct stat info;
    if (target.device != DEVICE_NONE || target.is_root) return fail_with(DOS_EACCES);
    // `lstat` looks at the link and not at what it leads to, as `unlink` does. A link to a
    // directory therefore passes the directory test below and is removed as a link, and a link
    // skips the read-only test because its target stays untouched.
    if (!target.exists || lstat(target.host.c_str(), &info) != 0) return fail_with(DOS_ENOENT);
    if (S_ISDIR(info.st_mode)) return fail_with(DOS_EACCES);
    if (!S_ISLNK(info.st_mode) && is_read_only(target, info)) return fail_with(DOS_EACCES);
    return unlink(target.host.c_str()) == 0 ? 0 : fail_from_host();
}

int dos_rename(const char* from, const char* to) {
    if (injected_fault(FAULT_RENAME)) return -1;
    host_path source;
    host_path target;
    if (resolve_path(from, source) < 0) return -1;
    if (resolve_path(to, target) < 0) return -1;
    struct stat info;
    if (source.device != DEVICE_NONE || target.device != DEVICE_NONE) return fail_with(DOS_EACCES);
    if (!source.exists || source.is_root || !host_status(source.host, info)) return fail_with(DOS_ENOENT);
    // Two drives may lie on one host file system, where the host's rename would succeed, so the
    // drives are compared here.
    if (source.drive != target.drive) return fail_with(DOS_EXDEV);
    // The read-only attribute holds back files only; a directory with it can still be renamed.
    if (!S_ISDIR(info.st_mode) && is_read_only(source, info)) return fail_with(DOS_EACCES);
    if (target.is_root) return fail_with(DOS_EACCES);
    if (target.exists) {
        // Only a change of the letter case of the same entry is allowed.
        struct stat existing;
        // Lookup ignores case, so renaming "readme" to "README" finds the source itself as the
        // target. Equal device and inode numbers tell that from a different file in the way.
        bool same = host_status(target.host, existing) && existing.st_dev == info.st_dev &&
                    existing.st_ino == info.st_ino;
        if (!same) return fail_with(DOS_EACCES);
        // The resolved name carries the spelling on disk, which would make the rename a no-op. The
        // last component is taken from `to` instead: "/d/readme" becomes "/d/README".
        std::string spelling = last_path_component(to);
        target.host = target.directory_host + (target.directory_host == "/" ? "" : "/") + spelling;
    } else if (!creatable_name(target)) {
        return fail_with(DOS_ENOENT);
    }
    return rename(source.host.c_str(), target.host.c_str()) == 0 ? 0 : fail_from_host();
}

namespace {

// Writes `from`'s bytes over `to` and removes `from`: a link that leads to
// another file system cannot take the new file by renaming.
int copy_over(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail_from_host();
    // Opening empties the destination, so the source is opened first: if it cannot be read, the
    // old contents survive. Without O_CREAT the existing file is rewritten in place and keeps its
    // mode and owner.
    int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        int error = errno;
        close(in);
        errno = error;
        return fail_from_host();
    }
    char buffer[4096];
    ssize_t count = 0;
    bool failed = false;
    while (!failed && (count = read(in, buffer, sizeof buffer)) > 0) {
        // A write may take fewer bytes than offered: if 1000 of 4096 are taken, the next one
        // starts at offset 1000 with 3096 left.
        for (ssize_t done = 0; done < count;) {
            ssize_t written = write(out, buffer + done, static_cast<std::size_t>(count - done));
            if (written <= 0) {
                failed = true;
                break;
            }
            done += written;
        }
    }
    int error = errno;
    close(in);
    // `close(out)` comes first in the condition so that it runs in every case; it can also report
    // a write error that the host held back. On failure `from` is kept.
    if (close(out) != 0 || failed || count < 0) {
        if (error == 0) error = EIO;
        errno = error;
        return fail_from_host();
    }
    unlink(from.c_str());
    return 0;
}

}  // namespace

int dos_replace(const char* from, const char* to) {
    if (injected_fault(FAULT_RENAME)) return -1;
    host_path source;
    host_path target;
    if (resolve_path(from, source) < 0 || resolve_path(to, target) < 0) return -1;
    if (source.device != DEVICE_NONE || target.device != DEVICE_NONE || target.is_root)
        return fail_with(DOS_EACCES);
    struct stat info;
    if (!source.exists || !host_status(source.host, info)) return fail_with(DOS_ENOENT);
    if (source.drive != target.drive) return fail_with(DOS_EXDEV);
    std::string destination = target.host;
    if (target.exists) {
        struct stat existing;
        if (!host_status(target.host, existing)) return fail_from_host();
        if (S_ISDIR(existing.st_mode) || is_read_only(target, existing)) return fail_with(DOS_EACCES);
        struct stat link;
        // Renaming onto a link would replace the link, so the file it leads to becomes the
        // destination and the link stays.
        if (lstat(target.host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char* real = realpath(target.host.c_str(), nullptr);
            if (real == nullptr) return fail_from_host();
            destination = real;
            std::free(real);
        }
    }
    if (rename(source.host.c_str(), destination.c_str()) == 0) return 0;
    // One DOS drive can span several host file systems, through a link or a mount below its root.
    // Only that failure leads to copying.
    if (errno != EXDEV) return fail_from_host();
    return copy_over(source.host, destination);
}

// The lock is the host's record lock on the lock file, which the host drops
// when its holder ends however it ends. A holder removes the file before it
// lets go, so a waiter that then gets the lock of a removed file tries again
// on the name.
int dos_lock(const char* path) {
    for (;;) {
        host_path target;
        if (resolve_path(path, target) < 0) return -1;
        if (target.device != DEVICE_NONE || target.is_root) return fail_with(DOS_EACCES);
        int fd = dos_open(path, DOS_O_RDWR | DOS_O_CREAT, 0666);
        if (fd < 0) return -1;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        while (fcntl(fd, F_SETLKW, &lock) != 0) {
            if (errno == EINTR) continue;
            int error = errno;
            dos_close(fd);
            errno = error;
            return fail_from_host();
        }
        struct stat held;
        struct stat named;
        // The lock belongs to the opened file, not to its name. If the previous holder deleted the
        // file during the wait, the name is now gone or leads to a new file, and the loop starts
        // over.
        if (fstat(fd, &held) == 0 && stat(target.host.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return fd;
        }
        dos_close(fd);
    }
}

void dos_unlock(int handle, const char* path) {
    // Callers can unlock while reporting an earlier failure: neither the delete nor the close
    // changes the error they see.
    int saved = dos_errno;
    dos_unlink(path);
    dos_close(handle);
    dos_errno = saved;
}

int dos_set_file_time(int fd, std::uint16_t date, std::uint16_t time) {
    long long seconds = seconds_of_stamp(date, time);
    if (seconds < 0) return fail_with(DOS_EINVAL);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (fd < 0 || fd >= DOS_MAX_FD) return fail_with(DOS_EBADF);
    return futimens(fd, times) == 0 ? 0 : fail_from_host();
}

int dos_get_free_space(int drive, dos_free_space* space) {
    *space = dos_free_space{};
    // Drive 0 means the current drive and 1 means A, while `drive_at` counts from 0 = A: 3 becomes
    // index 2, drive C.
    const drive_entry* entry = drive_at(drive == 0 ? current_drive_index() : drive - 1);
    if (entry == nullptr) return fail_with(DOS_ENOENT);
    struct statvfs info;
    if (statvfs(entry->root.c_str(), &info) != 0) return fail_from_host();
    unsigned long long unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    // Clusters of whole 512-byte sectors when the unit allows it.
    if (unit % 512 == 0 && unit > 0) {
        // A 4096-byte unit is reported as 8 sectors of 512 bytes.
        space->bytes_per_sector = 512;
        space->sectors_per_cluster = static_cast<std::uint32_t>(unit / 512);
    } else {
        space->bytes_per_sector = static_cast<std::uint32_t>(unit);
        space->sectors_per_cluster = 1;
    }
    space->total_clusters = clamp_count(info.f_blocks);
    space->free_clusters = clamp_count(info.f_bavail);
    if (space->free_clusters > space->total_clusters) space->free_clusters = space->total_clusters;
    return 0;
}

int dos_volume_flags(const char* root, unsigned* flags, char* fs_name, std::size_t fs_name_size) {
    host_path target;
    // Resolving serves only to check the path; the lenient flag lets missing directories pass.
    if (resolve_path(root, target, RESOLVE_LENIENT | RESOLVE_DIRECT) < 0) return -1;
    // Case kept, long names, the 32-bit free-space call.
    *flags = 0x0002 | 0x4000;
    if (fs_name != nullptr && fs_name_size > 0) {
        // Cut to fit and always terminated: a buffer of 4 bytes receives "FAT".
        std::strncpy(fs_name, "FAT32", fs_name_size - 1);
        fs_name[fs_name_size - 1] = '\0';
    }
    return 0;
}
