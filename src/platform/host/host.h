// What the platform's own units share: the drive table, DOS path resolution
// onto host names, attributes of host entries and the host error mapping.
// Nothing outside src/platform/ includes this header (tests may).
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>

#include "platform/path_names.h"

struct stat;

// ---------------------------------------------------------------- errors

// The runtime's number for a host errno; EINTR gives 0.
int map_host_error(int host_error);
// Sets dos_errno from errno and returns -1.
int fail_from_host();
// Sets dos_errno and returns -1.
int fail_with(int error);

// DOS reports an unknown drive as error 15. The runtime's file calls turn it
// into 18, the shell's direct calls (dos_error_map) into 19.
constexpr int INVALID_DRIVE_FILE_CALL = 18;
constexpr int INVALID_DRIVE_DIRECT_CALL = 19;

// ---------------------------------------------------------------- faults

// Test-only failures of chosen calls (DOSSH_FAULT, see faults.cpp).
enum : int {
    FAULT_OPEN,
    FAULT_CREATE,
    FAULT_WRITE,
    FAULT_READ,
    FAULT_RENAME,
    FAULT_DELETE,
    FAULT_FIND_FIRST,
    FAULT_FIND_NEXT,
    FAULT_MKDIR,
    FAULT_RMDIR,
    FAULT_OPS
};
extern bool faults_armed;
// Counts the call; true, with dos_errno set, when it is the one to fail.
// `fd`, when known, goes into the log line.
bool fault_fires(int op, int fd);
inline bool injected_fault(int op, int fd = -1) { return faults_armed && fault_fires(op, fd); }

// ---------------------------------------------------------------- text

bool is_dos_separator(char c);
char ascii_upper(char c);
// Case-insensitive equality of names; both bytes of a double-byte
// character compare exactly.
bool names_equal_nocase(const char* a, const char* b);

// ---------------------------------------------------------------- drives

struct drive_entry {
    std::string root;     // host directory; empty when not mounted
    std::string current;  // components below the root as spelled on disk, `\` between them
};

drive_entry* drive_at(int drive);  // 0 = A; null when unmounted or out of range
int current_drive_index();
// The host name of a drive-relative DOS directory ("" = the root).
std::string host_name_of(const drive_entry& drive, const std::string& dos_dir);
// Makes the host working directory follow the current drive.
void follow_current_directory();

// ---------------------------------------------------------------- paths

enum : int {
    DEVICE_NONE = 0,
    DEVICE_CON = 1,
    DEVICE_NUL = 2,
};

struct host_path {
    int drive = 0;               // 0 = A
    std::string dos;             // components below the root, `\` between them
    std::string host;            // the host name
    std::string directory_host;  // the host name of the containing directory
    std::size_t last_start = 0;  // where the last component starts in `dos`
    bool exists = false;         // the whole path names an entry
    bool is_root = false;        // the path is the drive's root
    int device = DEVICE_NONE;
};

enum : int {
    // Components that do not exist keep their spelling (function 60h);
    // otherwise every directory on the way must exist.
    RESOLVE_LENIENT = 0x01,
    // The last component is taken as written, "." and ".." included, and is
    // not looked up (find first).
    RESOLVE_KEEP_LAST = 0x02,
    // The call is one of the shell's direct DOS calls (error 19 for an
    // unknown drive instead of 18).
    RESOLVE_DIRECT = 0x04,
};

// 0, or -1 with dos_errno (2 for a directory on the way that does not exist).
int resolve_path(const char* path, host_path& out, int flags = 0);
// The host name a path has when every component is spelled as on disk,
// without asking the host: drive, `dos`, `host` and `last_start` are set.
// false for a path that this cannot tell (an unknown drive, a root, a
// device name, a path too long).
bool lexical_host_path(const char* path, host_path& out);
// The name of an entry of a host directory that equals `name` ignoring case:
// the exact name first, else the smallest candidate in byte order. `info`,
// when given, receives the entry's status (a dangling link as itself).
bool find_on_disk(const std::string& directory, const std::string& name, std::string& actual,
                  struct stat* info = nullptr);
// Whether DOS would make an entry of this name: none holds * ? | < > " or a
// control character (the host would take them all). A refused name fails
// with error 2, as DOS's "path not found" reaches the runtime.
bool creatable_name(const host_path& target);
// DEVICE_CON, DEVICE_NUL or DEVICE_NONE for a last component.
int device_of(const char* name, std::size_t length);
const char* device_host_name(int device);

// ---------------------------------------------------------------- attributes

// The DOS attribute byte of a host entry with its status; `name` is the
// entry's own name (for the hidden rule), `host` its host name (for the
// extended attribute).
unsigned attributes_of(const std::string& host, const char* name, const struct stat& info);
// The same for an open handle: the extended attribute is read through it.
unsigned handle_attributes(int fd, const char* name, const struct stat& info);
// Reads the status of a host entry; a dangling link counts as a file.
bool host_status(const std::string& host, struct stat& info);

// ---------------------------------------------------------------- handles

enum : int { HANDLE_KIND_UNKNOWN = 0, HANDLE_KIND_FILE, HANDLE_KIND_CHAR };
// What the shell's own calls know of a handle's file, so that a standard
// stream moved onto it picks its buffering without a status call.
int handle_kind(int fd);
void note_handle_kind(int fd, int kind);

// ---------------------------------------------------------------- streams

// A standard stream looks at its descriptor again (after a dup2 or close
// onto 1 or 2) to choose between buffered and unbuffered output.
void stream_descriptor_changed(int fd);

// ---------------------------------------------------------------- console

// Puts back the terminal mode that raw mode replaced (at exit, also when a
// signal ends the program).
void restore_console_mode();

// ---------------------------------------------------------------- time

// The DOS date and time words of a host time (local time, even seconds),
// held within the years DOS can store (1980-2107).
void dos_stamp_of(long long seconds, std::uint16_t* date, std::uint16_t* time);
// Calendar seconds of DOS date and time words; -1 when they name no time.
long long seconds_of_stamp(std::uint16_t date, std::uint16_t time);

// ---------------------------------------------------------------- signals

// The host signals whose disposition a program gets from the shell's start
// (the console break, quit, a broken pipe and the four DOS numbers).
inline constexpr int passed_signals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGABRT, SIGFPE, SIGALRM};
inline constexpr int passed_signal_count = sizeof passed_signals / sizeof passed_signals[0];
// True when the host process started with the signal ignored.
bool start_disposition_ignored(int host_signal);
// Before an overlay start: the start dispositions and an empty signal mask;
// `undo` puts back what the shell had.
void prepare_overlay_signals(bool undo);
