// The Unix-like file-system operations the shell is written against, built on
// the DOS services of platform/dos.h: file status, directory listing, the
// current drive and directory, directory creation and file times.
//
// Failures return -1 (or null) with the error number in `dos_errno`.
#pragma once

#include <cstdint>
#include <memory>

// ---------------------------------------------------------------- status

// Type and permission bits of `file_status::mode`. The three owner bits are
// repeated in the group (>> 3) and other (>> 6) positions.
enum : std::uint16_t {
    MODE_TYPE_MASK = 0xF000,
    MODE_DIRECTORY = 0x4000,
    MODE_VOLUME = 0x1000,
    MODE_SYSTEM = 0xC000,
    MODE_REGULAR = 0x8000,
    MODE_ARCHIVE = 0x0200,
    MODE_READ = 0x0100,
    MODE_WRITE = 0x0080,
    MODE_EXECUTE = 0x0040,
};

struct file_status {
    std::uint16_t device = 0;
    std::uint16_t inode = 0;
    std::uint16_t mode = 0;
    std::int16_t link_count = 1;
    std::int16_t owner = -1;
    std::int16_t group = -1;
    std::int32_t size = 0;               // 0 for directories
    std::int32_t access_time = 0;        // calendar seconds, all three from
    std::int32_t modification_time = 0;  // the entry's DOS stamp
    std::int32_t change_time = 0;
};

inline bool is_directory_mode(std::uint16_t mode) { return (mode & MODE_TYPE_MASK) == MODE_DIRECTORY; }

// The status of exactly one name; a `*` or `?` in the last component, a name
// that does not exist and a bare root (D:\) fail with error 2.
int stat_path(const char* path, file_status* status);

// Mode bits from a DOS attribute byte (without the execute-by-extension rule
// that `stat_path` adds for COM, EXE and BAT names).
std::uint16_t mode_from_attributes(unsigned attributes);

// ---------------------------------------------------------------- directories

// Every entry of a directory in the order DOS returns them, hidden and
// system entries and "." and ".." included. An empty or missing directory
// gives a handle that is exhausted at once. Only names are read unless
// `with_status` asks for the status of each entry as the listing gives it
// (what `stat_path` of the entry would tell, without looking the name up
// again: a kernel may not find "SUB\.." by name though its listing has it).
struct dir_handle;
dir_handle* open_dir(const char* path, bool with_status = false);
// The next name, valid until the next call; null once exhausted.
// `is_directory`, when given, tells whether the entry is a directory.
const char* read_dir(dir_handle* handle, bool* is_directory = nullptr);
// The status of the entry read last, from a handle opened with its status.
void read_dir_status(const dir_handle* handle, file_status* status);
void close_dir(dir_handle* handle);
// A directory that could not be opened or read to its end, or an entry
// whose status could not be read, for a reason other than absence: the error number of the first such failure since the
// last clear, else 0. A walk over many directories reads it once at the end.
int listing_error();
void clear_listing_error();

struct dir_handle_closer {
    void operator()(dir_handle* handle) const { close_dir(handle); }
};
using dir_ptr = std::unique_ptr<dir_handle, dir_handle_closer>;

// ---------------------------------------------------------------- drives

int current_drive_letter();               // 'a' + the current drive
int select_drive(int letter);             // either case; error 22 when not mounted
int path_drive_letter(const char* path);  // the drive prefix's letter, else the current one
// "X:\COMP\COMP" into a 260-byte buffer; the buffer or null.
char* canonical_path(const char* path, char* buffer);
// Selects the path's drive, then changes that drive's current directory.
int change_dir(const char* path);
// "X:\DIR" of the current drive into a 260-byte buffer; the buffer or null
// (error 19 when the directory cannot be read).
char* current_dir(char* buffer);
// Error 17 when the name already exists.
int make_dir(const char* path);

// ---------------------------------------------------------------- times

struct file_times {
    std::int32_t access_time = 0;
    std::int32_t modification_time = 0;
};
// Stamps the file with the modification time (DOS keeps only one stamp).
int set_file_time(const char* path, const file_times& times);

// Calendar seconds and the DOS date and time words (see dos_pack_stamp).
std::int32_t unpack_dos_time(std::uint16_t date, std::uint16_t time);
void pack_dos_time(std::int32_t seconds, std::uint16_t* date, std::uint16_t* time);
