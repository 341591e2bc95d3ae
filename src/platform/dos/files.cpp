// Handles, paths, drives and directory searches over INT 21h.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/backend.h"
#include "platform/path_names.h"

int dos_errno = 0;

// ---------------------------------------------------------------- errors

namespace {

// A disk's own reason, told to the critical-error handler: write-protected
// (0) and the faults of the medium are refusals; a unit that is unknown or
// not ready, an unknown medium and a general failure (what FreeDOS reports
// for a floppy drive with no disk) are no device.
int map_critical_error(unsigned code) {
    switch (code) {
    case 0x01:  // unknown unit
    case 0x02:  // drive not ready
    case 0x07:  // unknown medium
    case 0x0C:  // general failure
        return DOS_ENODEV;
    default:  // write-protected, CRC, seek, sector not found, read or write fault...
        return DOS_EACCES;
    }
}

}  // namespace

int map_dos_error(unsigned code, bool direct) {
    // After "Fail" kernels return what they like (53h, or FreeDOS's 3, "path
    // not found"); the critical error of the call is the real reason.
    unsigned critical = 0;
    if (take_critical_error(&critical)) return map_critical_error(critical);
    switch (code) {
    case 0x02:  // file not found
    case 0x03:  // path not found
    case 0x12:  // no more files
        return DOS_ENOENT;
    case 0x04:
        return DOS_EMFILE;
    case 0x05:  // access denied
    case 0x10:  // the current directory
    case 0x13:  // write-protected
    case 0x20:  // sharing violation
    case 0x21:  // lock violation
        return DOS_EACCES;
    case 0x06:
        return DOS_EBADF;
    case 0x07:
    case 0x08:
        return DOS_ENOMEM;
    case 0x0A:
        return DOS_E2BIG;
    case 0x0B:
        return DOS_ENOEXEC;
    case 0x0F:  // invalid drive
        return direct ? DOS_ENODEV : DOS_EXDEV;
    case 0x11:  // not the same device
        return DOS_EXDEV;
    case 0x50:  // file exists
        return DOS_EEXIST;
    case 0x52:  // cannot make the directory entry
        return DOS_EACCES;
    case 0x53:  // failed through INT 24h, its reason not told
        return DOS_EACCES;
    default:
        return DOS_EINVAL;
    }
}

int fail_dos(const dos_regs& r, bool direct) {
    dos_errno = map_dos_error(r.ax, direct);
    return -1;
}

int fail_with(int error) {
    dos_errno = error;
    return -1;
}

// ---------------------------------------------------------------- handles

namespace {

bool private_fd[DOS_MAX_FD];
bool append_fd[DOS_MAX_FD];
unsigned creation_mask = 022;

bool valid_fd(int fd) { return fd >= 0 && fd < DOS_MAX_FD; }

int forget(int fd) {
    if (valid_fd(fd)) {
        private_fd[fd] = false;
        append_fd[fd] = false;
    }
    return fd;
}

// The live temporary files: each has a name in a drive's root and the set
// of handles that reach it, as copies of its own handles. The last one
// closed deletes the file, which DOS must not do while it is still open.
struct temp_file {
    char name[12] = {};         // "C:\TMxxxxxx"
    std::uint32_t handles = 0;  // bit n: handle n
};

temp_file temps[DOS_MAX_FD];

std::uint32_t bit_of(int fd) { return valid_fd(fd) ? std::uint32_t{1} << fd : 0; }

temp_file* temp_of(int fd) {
    const std::uint32_t bit = bit_of(fd);
    if (bit == 0) return nullptr;
    for (temp_file& temp : temps) {
        if (temp.handles & bit) return &temp;
    }
    return nullptr;
}

void delete_if_unused(temp_file& temp) {
    if (temp.handles != 0 || temp.name[0] == '\0') return;
    const int saved = dos_errno;
    dos_unlink(temp.name);
    dos_errno = saved;
    temp = temp_file{};
}

// The handle no longer reaches the file it did (closed, or replaced by
// function 46h).
void temp_handle_gone(int fd) {
    if (temp_file* temp = temp_of(fd)) {
        temp->handles &= ~bit_of(fd);
        delete_if_unused(*temp);
    }
}

void temp_handle_copied(int fd, int copy) {
    if (temp_file* temp = temp_of(fd)) temp->handles |= bit_of(copy);
}

// The path as every kernel understands it: from the root of its drive, one
// separator at a time and none at the end, "." and ".." resolved (held at
// the root). Kernels differ in what else they accept ("SUB\\", "NEW\",
// ".." at a root); this form they all take. A drive or directory that cannot
// be asked, or a result too long, leaves the path as written, so that the
// kernel gives its own answer.
const char* kernel_path(const char* path, char (&buffer)[DOS_PATH_MAX], bool keep_last = false) {
    const bool has_drive = path[0] != '\0' && path[1] == ':';
    const char upper = has_drive && path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
    const int drive = has_drive ? upper - 'A' : dos_current_drive();
    if (drive < 0 || drive >= DOS_DRIVE_COUNT) return path;
    const char* rest = has_drive ? path + 2 : path;
    char current[DOS_PATH_MAX];
    const bool relative = rest[0] != '\\' && rest[0] != '/';
    if (relative) {
        const int saved = dos_errno;
        const bool known = dos_get_current_dir(drive + 1, current) == 0;
        dos_errno = saved;
        if (!known) return path;
    }
    return lexical_dos_path(path, drive, relative ? current : nullptr, keep_last, buffer, sizeof buffer)
               ? buffer
               : path;
}

// The device a path's last component names in every directory, or -1.
int device_named(const char* path) {
    const char* last = last_path_component(path);
    return device_name_row(last, std::strlen(last));
}

int call_path(std::uint16_t ax, const char* path, std::uint16_t cx = 0) {
    char buffer[DOS_PATH_MAX];
    dos_regs r;
    r.ax = ax;
    r.cx = cx;
    r.ds_dx(kernel_path(path, buffer));
    int21(r);
    return r.carry ? fail_dos(r) : r.ax;
}

}  // namespace

volatile bool io_in_progress;
volatile bool io_interrupted;

void interruptible_int21(dos_regs& r) {
    io_interrupted = false;
    io_in_progress = true;
    int21(r);
    io_in_progress = false;
}

bool descriptor_private(int fd) { return valid_fd(fd) && private_fd[fd]; }

unsigned creation_attribute(int mode) {
    return (static_cast<unsigned>(mode) & ~creation_mask & 0200) != 0
               ? 0u
               : static_cast<unsigned>(DOS_ATTR_READONLY);
}

int dos_open(const char* path, int flags, int mode) {
    std::uint16_t access = static_cast<std::uint16_t>(flags & DOS_O_ACCMODE);
    if (access == 3) return fail_with(DOS_EINVAL);
    int fd;
    if ((flags & DOS_O_CREAT) && (flags & DOS_O_EXCL)) {
        fd = call_path(0x5B00, path, static_cast<std::uint16_t>(creation_attribute(mode)));
    } else if ((flags & DOS_O_CREAT) && (flags & DOS_O_TRUNC)) {
        fd = call_path(0x3C00, path, static_cast<std::uint16_t>(creation_attribute(mode)));
    } else {
        fd = call_path(static_cast<std::uint16_t>(0x3D00 | access), path);
        if (fd < 0 && (flags & DOS_O_CREAT) && dos_errno == DOS_ENOENT) {
            fd = call_path(0x3C00, path, static_cast<std::uint16_t>(creation_attribute(mode)));
        } else if (fd >= 0 && (flags & DOS_O_TRUNC) && access != 0) {
            dos_regs r;
            r.ax = 0x4000;  // a write of no bytes truncates at the position
            r.bx = static_cast<std::uint16_t>(fd);
            int21(r);
        }
    }
    if (fd < 0) {
        // DOS answers an open of a directory with "not found".
        unsigned attributes = 0;
        if (dos_errno == DOS_ENOENT && dos_get_attributes(path, &attributes) == 0 &&
            (attributes & DOS_ATTR_DIRECTORY) != 0) {
            dos_errno = DOS_EACCES;
        }
        return -1;
    }
    if (!valid_fd(fd)) {
        dos_close(fd);
        return fail_with(DOS_EMFILE);
    }
    forget(fd);
    temp_handle_gone(fd);  // a handle closed behind the back end's back
    if (flags & DOS_O_APPEND) {
        append_fd[fd] = true;
        // A program started with this handle writes where the handle
        // stands, and a real kernel leaves a new handle at the start.
        dos_lseek(fd, 0, DOS_SEEK_END);
    }
    return fd;
}

int dos_close(int fd) {
    dos_regs r;
    r.ax = 0x3E00;
    r.bx = static_cast<std::uint16_t>(fd);
    int21(r);
    if (r.carry) return fail_dos(r);
    forget(fd);
    temp_handle_gone(fd);
    stream_descriptor_changed(fd);
    return 0;
}

namespace {

// Functions 3Fh and 40h: `count` bytes between a handle and the buffer; a
// console break may cut the call short (io_interrupted).
dos_regs transfer(std::uint16_t function, int fd, const void* buffer, unsigned long count) {
    dos_regs r;
    r.ax = function;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = static_cast<std::uint16_t>(count);
    r.ds_dx(buffer);
    interruptible_int21(r);
    return r;
}

}  // namespace

long dos_read(int fd, void* buffer, unsigned long count) {
    if (count > 0xFE00) count = 0xFE00;
    // DOSBox's NUL answers a read with bytes it never wrote; DOS's own gives
    // the end of the file at once.
    unsigned info = 0;
    if (dos_device_info(fd, &info) == 0 &&
        (info & (DOS_DEVICE_CHAR | DOS_DEVICE_NUL)) == (DOS_DEVICE_CHAR | DOS_DEVICE_NUL)) {
        return 0;
    }
    dos_regs r = transfer(0x3F00, fd, buffer, count);
    if (io_interrupted) return fail_with(DOS_EOK);
    return r.carry ? fail_dos(r) : r.ax;
}

long dos_write(int fd, const void* buffer, unsigned long count) {
    if (count == 0) return 0;  // a write of no bytes would truncate the file
    if (count > 0xFE00) count = 0xFE00;
    if (console_controls_by_bios(fd, buffer, count)) return write_console_controls(fd, buffer, count);
    return write_plain(fd, buffer, count);
}

long write_plain(int fd, const void* buffer, unsigned long count) {
    if (valid_fd(fd) && append_fd[fd]) dos_lseek(fd, 0, DOS_SEEK_END);
    dos_regs r = transfer(0x4000, fd, buffer, count);
    if (io_interrupted) return fail_with(DOS_EOK);
    if (r.carry) return fail_dos(r);
    if (r.ax == 0) return fail_with(DOS_ENOSPC);
    return r.ax;
}

long dos_lseek(int fd, long offset, int whence) {
    dos_regs r;
    r.ax = static_cast<std::uint16_t>(0x4200 | (whence & 3));
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = static_cast<std::uint16_t>(static_cast<unsigned long>(offset) >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    int21(r);
    if (r.carry) return fail_dos(r);
    return static_cast<long>(static_cast<unsigned long>(r.dx) << 16 | r.ax);
}

int dos_dup(int fd) {
    dos_regs r;
    r.ax = 0x4500;
    r.bx = static_cast<std::uint16_t>(fd);
    int21(r);
    if (r.carry) return fail_dos(r);
    if (!valid_fd(r.ax)) {
        dos_close(r.ax);
        return fail_with(DOS_EMFILE);
    }
    forget(r.ax);
    temp_handle_gone(r.ax);
    append_fd[r.ax] = valid_fd(fd) && append_fd[fd];
    temp_handle_copied(fd, r.ax);
    return r.ax;
}

int dos_dup2(int fd, int target, bool is_private) {
    if (!valid_fd(target)) return fail_with(DOS_EBADF);
    if (fd == target) {
        if (dos_device_info(fd) < 0) return -1;
        if (is_private) private_fd[fd] = true;
        return fd;
    }
    dos_regs r;
    r.ax = 0x4600;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = static_cast<std::uint16_t>(target);
    int21(r);
    if (r.carry) return fail_dos(r);
    temp_handle_gone(target);
    forget(target);
    append_fd[target] = valid_fd(fd) && append_fd[fd];
    private_fd[target] = is_private;
    temp_handle_copied(fd, target);
    stream_descriptor_changed(target);
    return target;
}

int dos_dup_high(int fd, int above, bool is_private) {
    if (dos_device_info(fd) < 0) return fail_with(DOS_EBADF);
    for (int candidate = DOS_MAX_FD - 1; candidate > above; --candidate) {
        if (candidate == fd || dos_device_info(candidate) == 0) continue;
        return dos_dup2(fd, candidate, is_private);
    }
    return fail_with(DOS_EMFILE);
}

int dos_handle_open(int fd) {
    if (!valid_fd(fd)) return 0;
    const int saved = dos_errno;
    const int open = dos_device_info(fd) == 0 ? 1 : 0;
    dos_errno = saved;
    return open;
}

long dos_tell(int fd) {
    unsigned info = 0;
    if (dos_device_info(fd, &info) < 0) return -1;
    if (info & DOS_DEVICE_CHAR) return fail_with(DOS_EOK);
    return dos_lseek(fd, 0, DOS_SEEK_CUR);
}

int dos_truncate(int fd, long length) {
    if (dos_lseek(fd, length, DOS_SEEK_SET) < 0) return -1;
    dos_regs r;
    r.ax = 0x4000;  // a write of no bytes ends the file at the position
    r.bx = static_cast<std::uint16_t>(fd);
    int21(r);
    if (r.carry) return fail_dos(r);
    // DOSBox may go on reading the cut-off bytes from a buffer of its own
    // host file; a seek far beyond the end and back makes it let go.
    if (dos_lseek(fd, 0x40000000L, DOS_SEEK_SET) < 0 || dos_lseek(fd, length, DOS_SEEK_SET) < 0) return -1;
    return 0;
}

int dos_device_info(int fd, unsigned* info) {
    dos_regs r;
    r.ax = 0x4400;
    r.bx = static_cast<std::uint16_t>(fd);
    int21(r);
    if (r.carry) return fail_dos(r);
    if (info != nullptr) *info = r.dx;
    return 0;
}

int dos_is_char_device(int fd) {
    unsigned info = 0;
    return dos_device_info(fd, &info) == 0 && (info & DOS_DEVICE_CHAR) != 0 ? 1 : 0;
}

void dos_set_private(int fd, bool is_private) {
    if (valid_fd(fd)) private_fd[fd] = is_private;
}

int dos_create_new(const char* path) {
    int fd = call_path(0x5B00, path, 0);
    if (fd < 0) return -1;
    if (!valid_fd(fd)) {
        dos_close(fd);
        dos_unlink(path);
        return fail_with(DOS_EMFILE);
    }
    return forget(fd);
}

// ---------------------------------------------------------------- temporary files

namespace {

std::uint32_t temp_serial;

// Six letters and digits of a number.
void temp_name(int drive, std::uint32_t number, char* name) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    name[0] = static_cast<char>('A' + drive);
    std::memcpy(name + 1, ":\\TM", 4);
    for (int i = 10; i >= 5; --i) {
        name[i] = digits[number % 36];
        number /= 36;
    }
    name[11] = '\0';
}

// The program is ending, however it ends: every temporary file is closed
// and deleted.
void delete_temp_files() {
    const int saved = dos_errno;
    for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
        if (temp_of(fd) != nullptr) dos_close(fd);
    }
    // A file whose handle is gone some other way is deleted all the same.
    for (temp_file& temp : temps) {
        temp.handles = 0;
        delete_if_unused(temp);
    }
    dos_errno = saved;
}

}  // namespace

int dos_temp_handle_count(int fd) {
    const temp_file* temp = temp_of(fd);
    int count = 0;
    for (std::uint32_t bits = temp != nullptr ? temp->handles : 0; bits != 0; bits &= bits - 1) ++count;
    return count;
}

bool dos_same_temp_file(int fd, int other) {
    const temp_file* temp = temp_of(fd);
    return temp != nullptr && temp == temp_of(other);
}

int dos_create_temp() {
    temp_file* slot = nullptr;
    for (temp_file& temp : temps) {
        if (temp.name[0] == '\0') {
            slot = &temp;
            break;
        }
    }
    if (slot == nullptr) return fail_with(DOS_EMFILE);
    rt_cleanup_hook = delete_temp_files;
    if (temp_serial == 0) {
        // Another shell on the same disk starts its names elsewhere.
        dos_regs clock;
        clock.ax = 0x2C00;
        int21(clock);
        temp_serial = (static_cast<std::uint32_t>(rt_psp) << 16 ^ clock.cx << 8 ^ clock.dx) | 1;
    }
    const int drive = dos_current_drive();
    char name[sizeof slot->name];
    for (int attempt = 0; attempt < 64; ++attempt) {
        temp_name(drive, temp_serial, name);
        temp_serial += 7919;
        // Writable whatever the umask: the shell writes it and deletes it.
        const int fd = call_path(0x5B00, name, 0);
        if (fd < 0) {
            if (dos_errno == DOS_EEXIST || dos_errno == DOS_EACCES) continue;
            return -1;
        }
        if (!valid_fd(fd)) {
            dos_close(fd);
            dos_unlink(name);
            return fail_with(DOS_EMFILE);
        }
        forget(fd);
        temp_handle_gone(fd);
        std::memcpy(slot->name, name, sizeof name);
        slot->handles = bit_of(fd);
        private_fd[fd] = true;
        return fd;
    }
    return fail_with(DOS_EEXIST);
}

int dos_reopen_temp(int fd) {
    temp_file* temp = temp_of(fd);
    if (temp == nullptr) return fail_with(DOS_EBADF);
    const int copy = call_path(0x3D00, temp->name);
    if (copy < 0) return -1;
    if (!valid_fd(copy)) {
        dos_close(copy);
        return fail_with(DOS_EMFILE);
    }
    forget(copy);
    temp_handle_gone(copy);
    temp->handles |= bit_of(copy);
    private_fd[copy] = true;
    return copy;
}

std::size_t temp_file_names(char* out, std::size_t size) {
    std::size_t at = 0;
    for (const temp_file& temp : temps) {
        const std::size_t n = std::strlen(temp.name);
        if (n == 0 || at + n + 2 > size) continue;
        std::memcpy(out + at, temp.name, n + 1);
        at += n + 1;
    }
    out[at] = '\0';
    return at + 1;
}

void dos_release_temps() {
    // The shell's own handles go; one a program is to inherit (exec with a
    // here-document as its input) keeps its file until the program ends.
    const int saved = dos_errno;
    for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
        if (private_fd[fd] && temp_of(fd) != nullptr) dos_close(fd);
    }
    dos_errno = saved;
}

unsigned dos_umask(unsigned mask) {
    unsigned previous = creation_mask;
    creation_mask = mask & 0777;
    return previous;
}

// ---------------------------------------------------------------- drives and paths

int dos_init_drives(const char*, char*, std::size_t) {
    // DOS has drives of its own; the mapping onto host folders is the
    // emulator's business.
    return 0;
}

int dos_current_drive() {
    dos_regs r;
    r.ax = 0x1900;
    int21(r);
    return r.ax & 0xFF;
}

int dos_select_drive(int drive) {
    dos_regs r;
    r.ax = 0x0E00;
    r.dx = static_cast<std::uint16_t>(drive);
    int21(r);
    return r.ax & 0xFF;
}

int dos_drive_mounted(int drive) {
    if (drive < 0 || drive >= DOS_DRIVE_COUNT) return 0;
    int previous = dos_current_drive();
    dos_select_drive(drive);
    bool mounted = dos_current_drive() == drive;
    dos_select_drive(previous);
    return mounted ? 1 : 0;
}

int dos_get_current_dir(int drive, char* buffer) {
    char dir[64] = {};
    dos_regs r;
    r.ax = 0x4700;
    r.dx = static_cast<std::uint16_t>(drive);
    r.ds_si(dir);
    int21(r);
    if (r.carry) return fail_dos(r, true);
    std::size_t n = std::strlen(dir);
    if (n > DOS_PATH_MAX - 4) n = DOS_PATH_MAX - 4;
    std::memcpy(buffer, dir, n);
    buffer[n] = '\0';
    return 0;
}

// Device names are found in every directory by the back end itself: some
// kernels would make a directory named NUL, or rename a file onto one.
int dos_chdir(const char* path) { return call_path(0x3B00, path) < 0 ? -1 : 0; }

int dos_mkdir(const char* path) {
    if (device_named(path) >= 0) return fail_with(DOS_EACCES);
    return call_path(0x3900, path) < 0 ? -1 : 0;
}

int dos_rmdir(const char* path) {
    if (device_named(path) >= 0) return fail_with(DOS_ENOENT);
    char full[DOS_PATH_MAX];
    if (dos_canonical_path(path, full) == 0 && std::strlen(full) <= 3) return fail_with(DOS_EACCES);
    return call_path(0x3A00, path) < 0 ? -1 : 0;
}

int dos_unlink(const char* path) {
    if (device_named(path) >= 0) return fail_with(DOS_EACCES);
    return call_path(0x4100, path) < 0 ? -1 : 0;
}

int dos_rename(const char* from, const char* to) {
    if (device_named(from) >= 0 || device_named(to) >= 0) return fail_with(DOS_EACCES);
    char source[DOS_PATH_MAX];
    char target[DOS_PATH_MAX];
    from = kernel_path(from, source);
    to = kernel_path(to, target);
    // Not every kernel refuses to rename a read-only file; delete does.
    unsigned attributes = 0;
    if (dos_get_attributes(from, &attributes) < 0) return -1;
    if (from[1] == ':' && to[1] == ':' && from[0] != to[0]) return fail_with(DOS_EXDEV);
    if ((attributes & (DOS_ATTR_READONLY | DOS_ATTR_DIRECTORY)) == DOS_ATTR_READONLY)
        return fail_with(DOS_EACCES);
    dos_regs r;
    r.ax = 0x5600;
    r.ds_dx(from);
    r.es_di(to);
    int21(r);
    return r.carry ? fail_dos(r) : 0;
}

int dos_replace(const char* from, const char* to) {
    // Function 56h renames onto no existing name.
    if (dos_unlink(to) < 0 && dos_errno != DOS_ENOENT) return -1;
    return dos_rename(from, to);
}

// One program runs at a time: a lock file that is found was left by one that
// ended without removing it.
int dos_lock(const char* path) { return dos_open(path, DOS_O_RDWR | DOS_O_CREAT | DOS_O_TRUNC, 0666); }

void dos_unlock(int handle, const char* path) {
    int saved = dos_errno;
    dos_close(handle);
    dos_unlink(path);
    dos_errno = saved;
}

int dos_canonical_path(const char* path, char* buffer) {
    char out[128] = {};
    char tidy[DOS_PATH_MAX];
    dos_regs r;
    r.ax = 0x6000;
    r.ds_si(kernel_path(path, tidy));
    r.es_di(out);
    int21(r);
    if (r.carry) return fail_dos(r);
    std::size_t n = std::strlen(out);
    if (n >= DOS_PATH_MAX) n = DOS_PATH_MAX - 1;
    std::memcpy(buffer, out, n);
    buffer[n] = '\0';
    return 0;
}

int dos_get_attributes(const char* path, unsigned* attributes) {
    if (device_named(path) >= 0) {
        if (attributes != nullptr) *attributes = DOS_ATTR_DEVICE;
        return 0;
    }
    char tidy[DOS_PATH_MAX];
    dos_regs r;
    r.ax = 0x4300;
    r.ds_dx(kernel_path(path, tidy));
    int21(r);
    if (r.carry) return fail_dos(r);
    if (attributes != nullptr) *attributes = r.cx;
    return 0;
}

// ---------------------------------------------------------------- find first / next

namespace {

// The disk transfer area of one search (the 43-byte record of 4Eh/4Fh).
struct [[gnu::packed]] search_area {
    std::uint8_t reserved[21];
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
    char name[13];
};

void set_transfer_area(search_area* area) {
    dos_regs r;
    r.ax = 0x1A00;
    r.ds_dx(area);
    int21(r);
}

void take_entry(const search_area* area, dos_find_record* record) {
    record->attribute = area->attribute;
    record->time = area->time;
    record->date = area->date;
    record->size = area->size;
    std::size_t n = 0;
    for (; n < sizeof area->name && area->name[n] != '\0'; ++n) record->name[n] = area->name[n];
    record->name[n] = '\0';
}

}  // namespace

namespace {

// One search: DOS's transfer area, and whether it lists a drive root, where
// some DOS versions (DOSBox among them) deliver "." and ".." that a root
// does not have.
struct search_state {
    search_area area;
    bool at_root = false;
};

bool dot_entry(const search_area& area) {
    return area.name[0] == '.' && (area.name[1] == '\0' || (area.name[1] == '.' && area.name[2] == '\0'));
}

// Whether the directory the pattern searches, its last component taken off
// as written (so that "SUB\.." searches SUB), is a drive root.
bool lists_root(const char* pattern) {
    std::size_t cut = 0;
    for (std::size_t i = 0; pattern[i] != '\0'; ++i) {
        if (pattern[i] == '\\' || pattern[i] == '/' || pattern[i] == ':') cut = i + 1;
    }
    if (cut + 2 > DOS_PATH_MAX) return false;
    char directory[DOS_PATH_MAX];
    std::memcpy(directory, pattern, cut);
    directory[cut] = '.';
    directory[cut + 1] = '\0';
    char full[DOS_PATH_MAX];
    return dos_canonical_path(directory, full) == 0 && std::strlen(full) == 3;
}

// The next entry into the record, passing over a root's dot entries;
// false (with dos_errno) when there is none.
bool next_entry(search_state* state, std::uint16_t function, dos_find_record* record) {
    while (true) {
        set_transfer_area(&state->area);
        dos_regs r;
        r.ax = function;
        r.cx = record->attribute;  // the mask, for function 4Eh
        r.ds_dx(record->name);
        int21(r);
        if (r.carry) {
            int error = map_dos_error(r.ax);
            if (function == 0x4F00) error = r.ax == 0x12 ? DOS_EOK : error;
            else if (error == DOS_EINVAL) error = DOS_ENOENT;
            fail_with(error);
            return false;
        }
        function = 0x4F00;
        if (state->at_root && dot_entry(state->area)) continue;
        take_entry(&state->area, record);
        return true;
    }
}

}  // namespace

int dos_find_first(const char* pattern, unsigned attribute_mask, dos_find_record* record) {
    dos_find_close(record);
    char tidy[DOS_PATH_MAX];
    pattern = kernel_path(pattern, tidy, true);
    const char* last = last_path_component(pattern);
    // A root or a trailing separator names no entry.
    if (*last == '\0') return fail_with(DOS_ENOENT);
    const std::size_t last_length = std::strlen(last);
    if (device_name_row(last, last_length) >= 0 && std::strpbrk(last, "*?") == nullptr) {
        *record = dos_find_record{};
        std::memcpy(record->name, last, last_length + 1);
        record->attribute = DOS_ATTR_DEVICE;
        return 0;
    }
    auto* state = new search_state{};
    state->at_root = lists_root(pattern);
    // The pattern and the mask travel in the record to the first call.
    std::size_t n = std::strlen(pattern);
    if (n >= sizeof record->name) n = sizeof record->name - 1;
    std::memcpy(record->name, pattern, n);
    record->name[n] = '\0';
    record->attribute = static_cast<std::uint8_t>(attribute_mask & ~DOS_ATTR_VOLUME & 0x37);
    if (!next_entry(state, 0x4E00, record)) {
        delete state;
        // A root with nothing but its dot entries has no match.
        if (dos_errno == DOS_EOK) dos_errno = DOS_ENOENT;
        return -1;
    }
    record->search = state;
    return 0;
}

int dos_find_next(dos_find_record* record) {
    auto* state = static_cast<search_state*>(record->search);
    if (state == nullptr) return fail_with(DOS_EOK);
    if (!next_entry(state, 0x4F00, record)) {
        dos_find_close(record);
        return -1;
    }
    return 0;
}

void dos_find_close(dos_find_record* record) {
    delete static_cast<search_state*>(record->search);
    record->search = nullptr;
}

int dos_set_file_time(int fd, std::uint16_t date, std::uint16_t time) {
    dos_regs r;
    r.ax = 0x5701;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = time;
    r.dx = date;
    int21(r);
    return r.carry ? fail_dos(r) : 0;
}

int dos_get_free_space(int drive, dos_free_space* space) {
    dos_regs r;
    r.ax = 0x3600;
    r.dx = static_cast<std::uint16_t>(drive);
    int21(r);
    unsigned critical = 0;
    if (take_critical_error(&critical)) return fail_with(map_critical_error(critical));
    if (r.ax == 0xFFFF) return fail_with(DOS_ENODEV);
    space->sectors_per_cluster = r.ax;
    space->free_clusters = r.bx;
    space->bytes_per_sector = r.cx;
    space->total_clusters = r.dx;
    return 0;
}

int dos_volume_flags(const char* root, unsigned* flags, char* fs_name, std::size_t fs_name_size) {
    char name[32] = {};
    dos_regs r;
    r.ax = 0x71A0;
    r.cx = sizeof name;
    r.ds_dx(root);
    r.es_di(name);
    int21(r);
    if (r.carry || r.ax == 0x7100) return fail_with(DOS_EINVAL);
    if (flags != nullptr) *flags = r.bx;
    if (fs_name != nullptr && fs_name_size > 0) {
        std::size_t n = std::strlen(name);
        if (n >= fs_name_size) n = fs_name_size - 1;
        std::memcpy(fs_name, name, n);
        fs_name[n] = '\0';
    }
    return 0;
}
