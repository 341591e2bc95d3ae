// The DOS services and runtime operations the shell is written against.
//
// This header is the one seam between the shell and its host. Everything in it
// speaks DOS: drive letters, backslash paths, attribute bytes, DOS date and time
// words, the runtime's error numbers and a program's status word. Two back
// ends implement it, each private to its folder: src/platform/host/ on POSIX
// and src/platform/dos/ on DOS itself; the parts they share (the stream layer,
// path names) sit beside this header.
//
// Conventions: a call returns 0 (or a count, descriptor or pointer) on success
// and -1 (or null) on failure, leaving the DOS runtime's error number in
// `dos_errno`. Paths accept both `\` and `/` as separators and may start with a
// drive prefix ("D:"). A relative path is taken from the drive's own current
// directory.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- errors

// The runtime's error number. Host errors are always mapped into this set, so
// a message text exists for every value a call can leave here.
extern int dos_errno;

enum : int {
    DOS_EOK = 0,      // also: an interrupted read or write
    DOS_ENOENT = 2,   // "No such file or directory"
    DOS_E2BIG = 7,    // "Arg list too long"
    DOS_ENOEXEC = 8,  // "Exec format error"
    DOS_EBADF = 9,    // "Bad file number"
    DOS_ENOMEM = 12,  // "Not enough core"
    DOS_EACCES = 13,  // "Permission denied"
    DOS_EEXIST = 17,  // "File exists"
    DOS_EXDEV = 18,   // "Cross-device link"
    DOS_ENODEV = 19,  // "No such device"
    DOS_EINVAL = 22,  // "Invalid argument"
    DOS_EMFILE = 24,  // "Too many open files"
    DOS_ENOSPC = 28,  // "No space left on device"
    DOS_EDOM = 33,    // "Math argument"
    DOS_ERANGE = 34,  // "Result too large"
};

// ---------------------------------------------------------------- descriptors

// DOS gives a program 20 handles; numbers from 20 on never exist.
constexpr int DOS_MAX_FD = 20;

enum : int {
    DOS_O_RDONLY = 0x0000,
    DOS_O_WRONLY = 0x0001,
    DOS_O_RDWR = 0x0002,
    DOS_O_ACCMODE = 0x0003,
    DOS_O_APPEND = 0x0008,
    DOS_O_CREAT = 0x0100,
    DOS_O_TRUNC = 0x0200,
    DOS_O_EXCL = 0x0400,
    DOS_O_TEXT = 0x4000,    // accepted and ignored: descriptor I/O is raw
    DOS_O_BINARY = 0x8000,  // accepted and ignored
};

enum : int { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };

// `mode` is the creation mode (octal 666 and the like); a file created
// without the owner-write bit (after the umask) is read-only. A read-only
// file cannot be opened for writing or truncated, nor a directory opened at
// all (error 13); a device name opens the device. Descriptors are 0-19.
int dos_open(const char* path, int flags, int mode = 0666);
int dos_close(int fd);
// A read or write interrupted by a signal fails with dos_errno 0.
long dos_read(int fd, void* buffer, unsigned long count);
long dos_write(int fd, const void* buffer, unsigned long count);
long dos_lseek(int fd, long offset, int whence);
// The position of a handle on a file; -1 for a handle without one (a
// device or a pipe, where dos_lseek answers 0), with dos_errno 0.
long dos_tell(int fd);
int dos_dup(int fd);
// Function 46h. A private copy (see dos_set_private) is made in one step.
int dos_dup2(int fd, int target, bool is_private = false);
// A copy of fd on the highest free handle above `above`: error 24 when
// there is none, error 9 when fd is not open.
int dos_dup_high(int fd, int above, bool is_private);
// 1 when the handle is open, else 0.
int dos_handle_open(int fd);
// Function 4400h: 0 when the handle is open (device bits in *info when given).
int dos_device_info(int fd, unsigned* info = nullptr);
constexpr unsigned DOS_DEVICE_CHAR = 0x0080;  // info bit: a character device
constexpr unsigned DOS_DEVICE_NUL = 0x0004;   // info bit: the null device
// Info bits of the console device (a terminal on the host): its input and
// its output.
constexpr unsigned DOS_DEVICE_CONSOLE_IN = 0x0001;
constexpr unsigned DOS_DEVICE_CONSOLE_OUT = 0x0002;
// The terminal test: 1 when the handle is a character device.
int dos_is_char_device(int fd);
// A private handle (the console, saved copies, here-document files) is not
// passed on to programs; a handle a redirection names is. Handles are passed
// on unless marked; a duplicate made with dos_dup or dos_dup2 is never
// private.
void dos_set_private(int fd, bool is_private);
// Function 5Bh-like exclusive create of a new file, opened read-write with
// creation mode octal 666; error 17 when the name exists.
int dos_create_new(const char* path);
// A new, empty temporary file opened read-write and private, for pipeline
// stages, captures and here-documents. It has no name the shell needs: it
// is read back through its handle (rewound with dos_lseek, or through
// dos_reopen_temp) and goes away when its last handle is closed, so
// nothing is left behind however the shell ends. On the host it has no
// directory entry at all; a DOS back end names it TM and six characters in
// the root of the current drive and deletes it when it is closed.
int dos_create_temp();
// Function 40h with no bytes: the file ends at `length` (the position is
// left there).
int dos_truncate(int fd, long length);
// A second, private handle for reading a temporary file from its start,
// with a position of its own.
int dos_reopen_temp(int fd);
// Deletes what temporary files of a back end that names them are still
// there (the shell is ending or being replaced); the host has none.
void dos_release_temps();
// The handles that reach the temporary file `fd` reaches, copies included:
// how many (0 when `fd` reaches none), and whether `other` is one of them.
int dos_temp_handle_count(int fd);
bool dos_same_temp_file(int fd, int other);
// The creation mask; returns the previous one.
unsigned dos_umask(unsigned mask);

// ---------------------------------------------------------------- streams

// Buffered output streams. Standard output and standard error are text
// streams (each "\n" goes out as "\r\n"), buffered with 1024 bytes on a file
// or pipe and unbuffered on a character device. A stream opened in a mode
// holding 'b' is binary.
struct dos_stream;
extern dos_stream* const dos_stdout;
extern dos_stream* const dos_stderr;

int stream_putc(dos_stream* stream, int c);  // the byte, or -1
int stream_write(dos_stream* stream, const char* text, std::size_t length);
int stream_flush(dos_stream* stream);
// Until the next flush, an unbuffered stream collects what is written too,
// so that a line made of many pieces goes out in one write.
void stream_hold(dos_stream* stream);
int stream_error(dos_stream* stream);  // the error number of a failed write, else 0
void stream_clear_error(dos_stream* stream);
int stream_fd(dos_stream* stream);
dos_stream* stream_open_fd(int fd, const char* mode);
dos_stream* stream_open_name(const char* name, const char* mode);
int stream_close(dos_stream* stream);  // flushes; standard streams stay
// Flushes every open stream (as exit does).
void stream_flush_all();

// ---------------------------------------------------------------- console

// Function 07h: one key without echo from handle 0. On a terminal, echo and
// the signal keys are off for the read, so Ctrl-C arrives as 3, and an
// extended key (arrow, function key) reads as 0, then its scan code. End of
// input reads as 3, so a question never hangs.
int dos_read_key();

// The console for a line editor. Raw mode reads key by key without echo;
// Ctrl-C and the other signal keys arrive as keys (Ctrl-C as 3). It lasts
// until switched off or the program ends. 0, or -1 when the handle is no
// terminal.
int dos_console_raw(int fd, bool raw);
// One key from a console handle, read as dos_read_key reads it: an extended
// key as 0 and then its scan code on the next call, Backspace as 8, Enter as
// 13. 256 at end of input; -1 when the read fails (dos_errno 0: interrupted,
// by a signal or a change of the window size).
int dos_console_key(int fd);
// The width of the console in columns; 80 when it cannot be told.
int dos_console_columns(int fd);
// Its height in rows; 25 when it cannot be told.
int dos_console_rows(int fd);
// 1 once after the console window has changed its size while in raw mode.
int dos_console_resized();
// While a console is in raw mode a request from outside to end the shell
// (the host's terminal hung up, a request to terminate) is held: a waiting
// key read returns (error 0) and this answers 1. dos_end_as_requested then
// ends the shell as the request would have ended it at once.
int dos_end_requested();
[[noreturn]] void dos_end_as_requested();
// Waits about this long (a timer tick is the finest DOS offers).
void dos_delay(unsigned milliseconds);

// ---------------------------------------------------------------- drives and paths

constexpr int DOS_PATH_MAX = 260;  // buffers: 259 characters and a terminator
constexpr int DOS_DRIVE_COUNT = 26;

// Reads DOSSH_DRIVES (or mounts C: on the working directory) and sets the
// current drive and directory from the host working directory. Returns 0, or
// -1 with a one-line reason in `message`.
int dos_init_drives(const char* drives_setting, char* message, std::size_t size);

int dos_current_drive();           // function 19h: 0 = A
int dos_select_drive(int drive);   // function 0Eh: returns the number of drives (26)
int dos_drive_mounted(int drive);  // 1 when a host directory backs it
// Function 47h: the drive's current directory without drive and leading
// backslash ("" at the root, "SUB\DIR" below it), as spelled on disk.
// drive 0 = default, 1 = A. An unmounted drive fails with error 19. At most
// DOS_PATH_MAX - 4 characters and the terminator are written, so that "X:"
// and the directory fit a path buffer.
int dos_get_current_dir(int drive, char* buffer);
int dos_chdir(const char* path);  // function 3Bh (does not change the current drive)
int dos_mkdir(const char* path);  // function 39h
// Function 3Ah. A drive root, the current directory of any drive and a
// directory that is not empty cannot be removed (error 13).
int dos_rmdir(const char* path);
// Function 41h. A directory or a read-only file cannot be deleted (error 13).
int dos_unlink(const char* path);
// Function 56h. Both names on one drive (else error 18); a read-only source
// or an existing target fails with error 13. The new name keeps its spelling.
int dos_rename(const char* from, const char* to);
// A complete new file takes the place of `to`, which may exist: in one step
// where the system has one (the host), else by deleting and renaming. Where
// `to` is a link, the file it leads to is replaced and the link stays. A
// read-only or device `to` fails with error 13, leaving both files.
int dos_replace(const char* from, const char* to);
// The lock of a file's writer, held in the lock file `path` for as long as
// the holder lives: waits while another living process holds it; one that
// ended, even without releasing it, holds it no more (on DOS, where one
// program runs at a time, a lock file found was left behind). A handle, or
// -1. dos_unlock releases it and removes the lock file.
int dos_lock(const char* path);
void dos_unlock(int handle, const char* path);
// Function 60h: "X:\COMP\COMP" with the components as spelled on disk (names
// that do not exist yet keep their spelling). Buffer of DOS_PATH_MAX bytes.
int dos_canonical_path(const char* path, char* buffer);

// Attribute bits.
enum : unsigned {
    DOS_ATTR_READONLY = 0x01,
    DOS_ATTR_HIDDEN = 0x02,
    DOS_ATTR_SYSTEM = 0x04,
    DOS_ATTR_VOLUME = 0x08,
    DOS_ATTR_DIRECTORY = 0x10,
    DOS_ATTR_ARCHIVE = 0x20,
    DOS_ATTR_DEVICE = 0x40,
};

int dos_get_attributes(const char* path, unsigned* attributes);  // function 4300h

// The search record of functions 4Eh/4Fh. Long names: `name` holds the whole
// name of the entry.
struct dos_find_record {
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;  // DOS time word
    std::uint16_t date = 0;  // DOS date word
    std::uint32_t size = 0;
    char name[DOS_PATH_MAX] = {};
    void* search = nullptr;  // the platform's own search state
};

// With this bit in the attribute mask the search lists every entry and
// fills in only the name and, in `attribute`, the directory bit, taken from
// the directory listing's entry type where the host gives one: the
// listing a shell's wildcards need costs no status call per entry.
constexpr unsigned DOS_FIND_NAMES_ONLY = 0x100;

// Find first: `*` and `?` in the last component, case-insensitive; ordinary
// files always match, hidden, system and directory entries only when their
// bits are in `attribute_mask`. A directory other than a drive root delivers
// "." and ".." first. Fails with error 2 when nothing matches (18, no more
// files, maps to error 0 in find next).
int dos_find_first(const char* pattern, unsigned attribute_mask, dos_find_record* record);
int dos_find_next(dos_find_record* record);
// Releases a search before its end (an exhausted one is released already).
void dos_find_close(dos_find_record* record);

// Function 5701h on an open handle.
int dos_set_file_time(int fd, std::uint16_t date, std::uint16_t time);

// Function 36h/7303h: free space of a drive (0 = default, 1 = A).
struct dos_free_space {
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t bytes_per_sector = 0;
    std::uint32_t free_clusters = 0;
    std::uint32_t total_clusters = 0;
};
int dos_get_free_space(int drive, dos_free_space* space);

// Function 71A0h: flags of the file system of a root ("C:\"); bit 0x4000
// means long names are supported. The file-system name, when asked for, is
// "FAT32": every drive answers the 32-bit free-space call.
int dos_volume_flags(const char* root, unsigned* flags, char* fs_name = nullptr,
                     std::size_t fs_name_size = 0);

// ---------------------------------------------------------------- programs

// Function 4B00h in wait mode: start `path` with the DOS command tail (at most
// 126 characters, else error 7; trailing line feeds are dropped and a carriage
// return ends it) and the environment (a null-terminated vector of
// NAME=value strings, passed unchanged; null for none).
// A path whose last component has no extension is tried with ".com", then
// ".exe". Returns the status word (function 4Dh): exit code in the low byte,
// termination type in the high byte (0 normal, 1 console break, 2 any other
// ending signal, whose number is then the low byte). Start failures: 2 not
// found, 7 tail too long, 8 not a program, 12 no memory, 13 permission denied.
// While the program runs the console break goes to it, not to the shell.
long dos_spawn(const char* path, const char* tail, char* const* environment);
// Overlay mode (exec): replaces the shell after flushing its streams;
// returns -1 only on failure, with the errors of dos_spawn. `before_start`,
// when given, runs once the program is known to be startable, right before
// the shell is replaced: nothing of the shell runs after that.
int dos_exec(const char* path, const char* tail, char* const* environment, void (*before_start)() = nullptr);
constexpr long DOS_EXIT_BREAK = 0x100;   // termination type 1
constexpr long DOS_EXIT_SIGNAL = 0x200;  // termination type 2

// ---------------------------------------------------------------- signals

using dos_signal_handler = void (*)(int);
extern const dos_signal_handler DOS_SIG_DFL;
extern const dos_signal_handler DOS_SIG_IGN;
extern const dos_signal_handler DOS_SIG_ERR;
enum : int { DOS_SIGINT = 2, DOS_SIGABRT = 6, DOS_SIGFPE = 8, DOS_SIGALRM = 11 };

// Installs a one-shot handler (reset to the default before it is called);
// returns the previous one, or DOS_SIG_ERR for a number the platform rejects
// (every number but 2, 6, 8 and 11). The default action ends the shell with
// status 1 (status 3 for signal 6; signal 8 first writes "Floating
// exception"). A read or write that a handler interrupts fails with error 0.
dos_signal_handler dos_signal(int signal, dos_signal_handler handler);
int dos_raise(int signal);
// While a program runs the console break goes to it, not to the shell.
void dos_ignore_console_break(bool ignore);
// A console break typed while the shell calls no system service (a loop of
// builtins, a long listing) is delivered here as it would be by the system:
// the shell calls this where it loops. Cheap when nothing was typed.
void dos_poll_break();

// ---------------------------------------------------------------- time, process

struct dos_local_time {
    int year = 0;   // e.g. 2026
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int hour = 0, minute = 0, second = 0;
};
// A DOS date word holds the year - 1980, the month and the day; a time word
// the hours, the minutes and the seconds / 2, both in local time. Packing
// holds a time within the years the words can store (1980-2107): an earlier
// one gives the first moment, a later one the last.
inline dos_local_time dos_unpack_stamp(std::uint16_t date, std::uint16_t time) {
    dos_local_time local;
    local.year = 1980 + (date >> 9);
    local.month = (date >> 5) & 0x0F;
    local.day = date & 0x1F;
    local.hour = time >> 11;
    local.minute = (time >> 5) & 0x3F;
    local.second = (time & 0x1F) * 2;
    return local;
}
inline void dos_pack_stamp(dos_local_time local, std::uint16_t* date, std::uint16_t* time) {
    if (local.year < 1980) {
        local = dos_local_time{1980, 1, 1, 0, 0, 0};
    } else if (local.year > 2107) {
        local = dos_local_time{2107, 12, 31, 23, 59, 58};
    }
    *date = static_cast<std::uint16_t>(((local.year - 1980) << 9) | (local.month << 5) | local.day);
    *time = static_cast<std::uint16_t>((local.hour << 11) | (local.minute << 5) | (local.second / 2));
}

std::int32_t dos_time_now();                                   // calendar seconds
int dos_localtime(std::int32_t seconds, dos_local_time* out);  // uses TZ
std::int32_t dos_mktime(const dos_local_time* local);          // -1 when out of range

int dos_process_id();  // masked to 15 bits

// Bytes of stack left below the caller's frame (the runtime's stackavail),
// less a margin the platform keeps for deep library calls. The first call
// marks the top of the stack; start-up makes it early.
std::size_t dos_stack_left();

[[noreturn]] void dos_exit(int status);  // flushes the standard streams
// Test-only: a hook that dos_exit calls instead of ending the process (it
// must not return), so that a fuzzing run keeps its process. Null: none.
void dos_set_exit_hook(void (*hook)(int status));
// Registers a handler that every normal exit runs (dos_exit, the end of
// main), also the one after an allocation failure; 0 or -1.
int dos_at_exit(void (*handler)());
