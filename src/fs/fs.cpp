// The file-system layer over DOS: status from a find-first of the name,
// directory listing through find first and next, the current drive and
// directory, directory creation and file stamps.
#include "fs/fs.h"

#include <cstring>

#include "platform/dos.h"
#include "support/fdio.h"
#include "support/path.h"
#include "support/strings.h"

namespace {

int first_listing_error = 0;
void note_listing_error(int error) {
    if (first_listing_error == 0) first_listing_error = error;
}

// Find-first attribute masks: everything but volume labels for a status;
// the names of everything for a listing.
constexpr unsigned STATUS_MASK = 0x37;
constexpr unsigned LISTING_MASK = 0x3F | DOS_FIND_NAMES_ONLY;

// The last component of a path, platform style: both separators count and
// double-byte characters are stepped over as a unit.
const char* last_component(const char* path) {
    const char* start = path;
    if (drive_letter_of(path) != 0) start = path + 2;
    for (const char* p = start; *p != '\0'; ++p) {
        if (is_sjis_pair(p, 0)) {
            ++p;
            continue;
        }
        if (*p == '\\' || *p == '/') start = p + 1;
    }
    return start;
}

// A name ending in a dot and COM, EXE or BAT in any letter case.
bool has_program_extension(const char* name) {
    std::size_t n = std::strlen(name);
    if (n < 4 || name[n - 4] != '.') return false;
    const char* extension = name + n - 3;
    return compare_nocase(extension, "COM") == 0 || compare_nocase(extension, "EXE") == 0 ||
           compare_nocase(extension, "BAT") == 0;
}

std::uint16_t in_all_positions(std::uint16_t owner) {
    return static_cast<std::uint16_t>(owner | (owner >> 3) | (owner >> 6));
}

void status_from_record(const dos_find_record& record, file_status* status) {
    *status = file_status{};
    status->mode = mode_from_attributes(record.attribute);
    if (!is_directory_mode(status->mode) && has_program_extension(record.name)) {
        status->mode |= in_all_positions(MODE_EXECUTE);
    }
    status->size = is_directory_mode(status->mode) ? 0 : static_cast<std::int32_t>(record.size);
    std::int32_t stamp = unpack_dos_time(record.date, record.time);
    status->access_time = stamp;
    status->modification_time = stamp;
    status->change_time = stamp;
}

}  // namespace

struct dir_handle {
    std::string pattern;
    dos_find_record record;
    std::int32_t position = 0;  // -1 once the search is exhausted
    bool volume_probe = false;  // no drive here has a volume label

    ~dir_handle() { dos_find_close(&record); }
};

// ---------------------------------------------------------------- status

std::uint16_t mode_from_attributes(unsigned attributes) {
    std::uint16_t mode = MODE_REGULAR;
    if (attributes & DOS_ATTR_DIRECTORY) mode = MODE_DIRECTORY;
    else if (attributes & DOS_ATTR_VOLUME) mode = MODE_VOLUME;
    else if (attributes & DOS_ATTR_SYSTEM) mode = MODE_SYSTEM;

    std::uint16_t owner = 0;
    if (!(attributes & DOS_ATTR_HIDDEN)) owner |= MODE_READ;
    if (!(attributes & DOS_ATTR_READONLY)) owner |= MODE_WRITE;
    if (attributes & DOS_ATTR_DIRECTORY) owner |= MODE_EXECUTE;
    mode |= in_all_positions(owner);
    if (attributes & DOS_ATTR_ARCHIVE) mode |= MODE_ARCHIVE;
    return mode;
}

int stat_path(const char* path, file_status* status) {
    // One exact name: a pattern would answer with whatever entry it matched.
    if (has_wildcard(last_component(path))) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    dos_find_record record;
    if (dos_find_first(path, STATUS_MASK, &record) < 0) {
        // Not the answer "no such entry": the entry may well be there.
        if (dos_errno != 0 && dos_errno != DOS_ENOENT) note_listing_error(dos_errno);
        return -1;
    }
    dos_find_close(&record);
    status_from_record(record, status);
    return 0;
}

// ---------------------------------------------------------------- directories

int listing_error() { return first_listing_error; }
void clear_listing_error() { first_listing_error = 0; }

dir_handle* open_dir(const char* path, bool with_status) {
    auto* handle = new dir_handle;
    char pattern[DOS_PATH_MAX];
    char* end = join_path(pattern, path, nullptr);
    // A path too long for its pattern names no directory DOS could search.
    if (append_to_path(pattern, end, "*.*") < 0) {
        handle->position = -1;
        return handle;
    }
    handle->pattern = pattern;
    if (dos_find_first(pattern, with_status ? STATUS_MASK : LISTING_MASK, &handle->record) < 0) {
        if (dos_errno != 0 && dos_errno != DOS_ENOENT) {
            note_listing_error(dos_errno);
            delete handle;
            return nullptr;
        }
        handle->position = -1;
    }
    return handle;
}

const char* read_dir(dir_handle* handle, bool* is_directory) {
    if (handle->position < 0) return nullptr;
    // A long listing (a file-name pattern, dir /s, del) stops at a break.
    dos_poll_break();
    if (interrupt_pending) {
        handle->position = -1;
        return nullptr;
    }
    // The record holds the name handed out last until the next call asks
    // for the entry after it.
    if (handle->position > 0) {
        int saved = dos_errno;
        if (dos_find_next(&handle->record) < 0) {
            handle->position = -1;
            if (dos_errno != 0) note_listing_error(dos_errno);
            if (dos_errno == 0) dos_errno = saved;
            return nullptr;
        }
    }
    ++handle->position;
    if (is_directory != nullptr) *is_directory = (handle->record.attribute & DOS_ATTR_DIRECTORY) != 0;
    return handle->record.name;
}

void read_dir_status(const dir_handle* handle, file_status* status) {
    status_from_record(handle->record, status);
}

void close_dir(dir_handle* handle) { delete handle; }

// ---------------------------------------------------------------- drives

int current_drive_letter() { return 'a' + dos_current_drive(); }

int select_drive(int letter) {
    int index = ascii_upper(letter) - 'A';
    int previous = dos_current_drive();
    int count = dos_select_drive(index);
    // DOS counts 26 drives whether or not a letter is mounted, so only the
    // drive read back tells whether the selection took.
    if (index >= 0 && index < count && dos_current_drive() == index) return 0;
    if (dos_current_drive() != previous) dos_select_drive(previous);
    dos_errno = DOS_EINVAL;
    return -1;
}

int path_drive_letter(const char* path) {
    int letter = drive_letter_of(path);
    return letter != 0 ? letter : current_drive_letter();
}

char* canonical_path(const char* path, char* buffer) {
    return dos_canonical_path(path, buffer) < 0 ? nullptr : buffer;
}

int change_dir(const char* path) {
    int previous = dos_current_drive();
    if (select_drive(path_drive_letter(path)) < 0) return -1;
    if (dos_chdir(path) < 0) {
        // A failed change leaves the drive that was current.
        int saved = dos_errno;
        dos_select_drive(previous);
        dos_errno = saved;
        return -1;
    }
    return 0;
}

char* current_dir(char* buffer) {
    make_drive_prefix(buffer, 'A' + dos_current_drive(), '\\');
    if (dos_get_current_dir(0, buffer + 3) < 0) {
        dos_errno = DOS_ENODEV;
        return nullptr;
    }
    return buffer;
}

int make_dir(const char* path) {
    unsigned attributes = 0;
    if (dos_get_attributes(path, &attributes) == 0) {
        dos_errno = DOS_EEXIST;
        return -1;
    }
    return dos_mkdir(path);
}

// ---------------------------------------------------------------- times

std::int32_t unpack_dos_time(std::uint16_t date, std::uint16_t time) {
    dos_local_time local = dos_unpack_stamp(date, time);
    return dos_mktime(&local);
}

void pack_dos_time(std::int32_t seconds, std::uint16_t* date, std::uint16_t* time) {
    dos_local_time local;
    if (dos_localtime(seconds, &local) < 0) local = dos_local_time{};
    dos_pack_stamp(local, date, time);
}

int set_file_time(const char* path, const file_times& times) {
    int fd = dos_open(path, DOS_O_RDONLY);
    if (fd < 0) return -1;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    pack_dos_time(times.modification_time, &date, &time);
    int result = dos_set_file_time(fd, date, time);
    int saved = dos_errno;
    dos_close(fd);
    dos_errno = saved;
    return result;
}
