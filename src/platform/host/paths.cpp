// DOS path resolution onto host names: drive prefix, both separators,
// lexical "." and ".." held at the drive root, case-insensitive lookup of
// each component, and the device names that exist in every directory.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"

// Turns a DOS path into a host path in two stages. The text is first split into components on top
// of the drive's current directory, with no disk access, and resolve_path then walks down from the
// drive root, swapping each component for the spelling found on disk. That search tries the exact
// name first and otherwise scans the directory's listing, which a small cache shared by all calls
// may supply. lexical_host_path stops after the first stage, while dos_canonical_path runs both
// and writes the result out with its drive letter.
bool is_dos_separator(char c) { return c == '\\' || c == '/'; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Double-byte characters must match byte for byte, since a trail byte can have the value of an
// ASCII letter and folding it would equate different characters. If b is the shorter string, its
// terminator mismatches and ends the loop before either pointer runs past its end.
bool names_equal_nocase(const char* a, const char* b) {
    while (*a != '\0') {
        if (is_sjis_pair(a)) {
            if (a[0] != b[0] || a[1] != b[1]) return false;
            a += 2;
            b += 2;
            continue;
        }
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
        ++a;
        ++b;
    }
    return *b == '\0';
}

namespace {

std::string host_join(const std::string& directory, const std::string& name) {
    std::string result = directory;
    if (result.empty() || result.back() != '/') result += '/';
    result += name;
    return result;
}

// Splits the path after its drive prefix into components, resolving "." and
// ".." lexically onto `parts` (which starts as the base directory).
void split_components(const char* rest, std::vector<std::string>& parts, bool keep_last, std::string& last) {
    const char* p = rest;
    for (;;) {
        const char* start = p;
        while (*p != '\0' && !is_dos_separator(*p)) p += is_sjis_pair(p) ? 2 : 1;
        std::string component(start, static_cast<std::size_t>(p - start));
        bool at_end = *p == '\0';
        if (at_end && keep_last) {
            last = component;
            return;
        }
        if (component == "..") {
            // At the root there is nothing to pop, so a surplus ".." is dropped and the path
            // cannot climb above the drive root.
            if (!parts.empty()) parts.pop_back();
        } else if (!component.empty() && component != ".") {
            parts.push_back(std::move(component));
        }
        if (at_end) return;
        ++p;
    }
}

void split_dos_dir(const std::string& dos_dir, std::vector<std::string>& parts) {
    // A double-byte character's trail byte may be a backslash.
    const char* text = dos_dir.c_str();
    std::size_t start = 0;
    while (start < dos_dir.size()) {
        std::size_t end = start;
        while (end < dos_dir.size() && text[end] != '\\') end += is_sjis_pair(text + end) ? 2 : 1;
        // A two-byte step can carry `end` one past the size; the clamp keeps the length taken
        // below within the string.
        if (end > dos_dir.size()) end = dos_dir.size();
        if (end > start) parts.emplace_back(dos_dir, start, end - start);
        start = end + 1;
    }
}

}  // namespace

// Checks the last component alone, from last_start on. Both bytes of a pair are skipped, because a
// trail byte may equal one of the forbidden characters, such as '|'.
bool creatable_name(const host_path& target) {
    for (const char* p = target.dos.c_str() + target.last_start; *p != '\0'; ++p) {
        if (is_sjis_pair(p)) {
            ++p;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || std::strchr("*?|<>\"", c) != nullptr) return false;
    }
    return true;
}

int device_of(const char* name, std::size_t length) {
    // Every device but the console is the null device here.
    const int row = device_name_row(name, length);
    return row < 0 ? DEVICE_NONE : row == DEVICE_ROW_CON ? DEVICE_CON : DEVICE_NUL;
}

const char* device_host_name(int device) { return device == DEVICE_CON ? "/dev/tty" : "/dev/null"; }

// Falls back to lstat so that a symbolic link whose target is missing still counts as an existing
// entry.
bool host_status(const std::string& host, struct stat& info) {
    if (stat(host.c_str(), &info) == 0) return true;
    return lstat(host.c_str(), &info) == 0;
}

namespace {

// The names of a few directories searched without regard to case, so that
// probing a long PATH directory for several spellings reads it once. A
// listing is kept only while the directory is unchanged, and only once its
// last change is old enough that the host's coarse clock cannot hide a newer
// one.
struct listing_cache_entry {
    std::string directory;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    std::vector<std::string> names;
};

constexpr int LISTING_CACHE_SIZE = 4;
constexpr time_t SETTLED_SECONDS = 2;
listing_cache_entry listing_cache[LISTING_CACHE_SIZE];
int next_cache_slot = 0;

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Returns null when the directory cannot be read. The result points either into a cache slot,
// which a later call may overwrite, or at `fresh`, so use it before the next call and while
// `fresh` lives. `fresh` is appended to and must arrive empty.
const std::vector<std::string>* directory_names(const std::string& directory,
                                                std::vector<std::string>& fresh) {
    struct stat info;
    // The status is taken before the names are read: a change made during the reading then gives
    // the directory a newer time than the one stored, and the next lookup misses the cache.
    if (stat(directory.c_str(), &info) != 0) return nullptr;
    for (const listing_cache_entry& entry : listing_cache) {
        if (entry.directory == directory && entry.device == info.st_dev && entry.inode == info.st_ino &&
            same_time(entry.changed, info.st_mtim)) {
            return &entry.names;
        }
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return nullptr;
    while (dirent* item = readdir(dir)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
            fresh.emplace_back(item->d_name);
        }
    }
    closedir(dir);
    // With a last change at second 100, the listing is kept from second 103 on; until then each
    // call reads the directory again.
    if (info.st_mtim.tv_sec + SETTLED_SECONDS < std::time(nullptr)) {
        listing_cache_entry& slot = listing_cache[next_cache_slot];
        next_cache_slot = (next_cache_slot + 1) % LISTING_CACHE_SIZE;
        slot.directory = directory;
        slot.device = info.st_dev;
        slot.inode = info.st_ino;
        slot.changed = info.st_mtim;
        slot.names = fresh;
        return &slot.names;
    }
    return &fresh;
}

}  // namespace

// `info` may be null; otherwise it receives the status of the entry found. `actual` has the
// spelling on disk and means something only when the result is true.
bool find_on_disk(const std::string& directory, const std::string& name, std::string& actual,
                  struct stat* info) {
    struct stat own;
    struct stat& status = info != nullptr ? *info : own;
    std::string exact = host_join(directory, name);
    if (stat(exact.c_str(), &status) == 0 || lstat(exact.c_str(), &status) == 0) {
        actual = name;
        return true;
    }
    std::vector<std::string> fresh;
    const std::vector<std::string>* names = directory_names(directory, fresh);
    if (names == nullptr) return false;
    const std::string* best = nullptr;
    for (const std::string& candidate : *names) {
        if (!names_equal_nocase(candidate.c_str(), name.c_str())) continue;
        // Several entries may differ only in case. The smallest in byte order wins, so the choice
        // does not depend on the order readdir gives: "readme" finds "README" before "Readme".
        if (best == nullptr || candidate < *best) best = &candidate;
    }
    if (best == nullptr) return false;
    actual = *best;
    return host_status(host_join(directory, actual), status);
}

// A missing last component is no error: the call returns 0 with `exists` false, which lets callers
// create the file. A missing or non-directory component before it fails with DOS_ENOENT unless
// RESOLVE_LENIENT is given.
int resolve_path(const char* path, host_path& out, int flags) {
    // `out` is cleared before `path` is read, so `path` must not point into a string held by
    // `out`.
    out = host_path{};
    if (std::strlen(path) >= static_cast<std::size_t>(DOS_PATH_MAX)) return fail_with(DOS_ENOENT);

    const char* rest = path;
    int drive = current_drive_index();
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':') {
        drive = ascii_upper(path[0]) - 'A';
        rest = path + 2;
    }
    drive_entry* entry = drive_at(drive);
    if (entry == nullptr) {
        return fail_with((flags & RESOLVE_DIRECT) ? INVALID_DRIVE_DIRECT_CALL : INVALID_DRIVE_FILE_CALL);
    }
    out.drive = drive;

    std::vector<std::string> parts;
    // Without a leading separator, the path starts from that drive's own current directory, so
    // "C:X" is relative and "C:\X" is not.
    if (!is_dos_separator(rest[0])) split_dos_dir(entry->current, parts);
    std::string last;
    bool keep_last = (flags & RESOLVE_KEEP_LAST) != 0;
    split_components(rest, parts, keep_last, last);

    // Look each component up on disk; a missing one keeps its spelling, and
    // nothing after it can exist.
    std::string host = entry->root;
    std::string dos;
    bool present = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // With RESOLVE_KEEP_LAST no entry of `parts` is the last one: all of them are directories
        // leading to `last`, and each must pass the checks at the end of the loop.
        bool is_last = !keep_last && i + 1 == parts.size();
        std::string actual;
        struct stat info;
        // A device name is a device in every directory: nothing to look up.
        const bool device = is_last && device_of(parts[i].c_str(), parts[i].size()) != DEVICE_NONE;
        if (!device) {
            if (present && find_on_disk(host, parts[i], actual, &info)) parts[i] = actual;
            else present = false;
        }
        if (is_last) {
            out.directory_host = host;
            // Offset of the last component within `dos`: after "A\B", of size 3, the next name
            // starts at 4, past the backslash.
            out.last_start = dos.empty() ? 0 : dos.size() + 1;
        }
        host = host_join(host, parts[i]);
        if (!dos.empty()) dos += '\\';
        dos += parts[i];
        if (is_last) break;
        // A file in the middle of a path cannot hold anything, so whatever follows it counts as
        // missing.
        if (present && !S_ISDIR(info.st_mode)) present = false;
        if (!present && !(flags & RESOLVE_LENIENT)) return fail_with(DOS_ENOENT);
    }

    out.is_root = parts.empty();
    if (out.is_root) out.directory_host = host;
    if (keep_last) {
        out.directory_host = host;
        out.last_start = dos.empty() ? 0 : dos.size() + 1;
        if (!dos.empty()) dos += '\\';
        dos += last;
        host = host_join(host, last);
        // `last` is not looked up, as it may be a pattern. `exists` here says only that the
        // directory was found and that `last` is not empty.
        present = present && !last.empty();
    } else if (!parts.empty()) {
        out.device = device_of(parts.back().c_str(), parts.back().size());
        if (out.device != DEVICE_NONE) {
            host = device_host_name(out.device);
            present = true;
        }
    }
    out.dos = std::move(dos);
    out.host = std::move(host);
    out.exists = present;
    return 0;
}

// Keeps the spelling as typed and looks up no component, so `exists` and `directory_host` stay at
// their defaults. The drive root, a device name, an unknown drive and an overlong path give false.
bool lexical_host_path(const char* path, host_path& out) {
    out = host_path{};
    if (std::strlen(path) >= static_cast<std::size_t>(DOS_PATH_MAX)) return false;
    const char* rest = path;
    int drive = current_drive_index();
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':') {
        drive = ascii_upper(path[0]) - 'A';
        rest = path + 2;
    }
    const drive_entry* entry = drive_at(drive);
    if (entry == nullptr) return false;
    std::vector<std::string> parts;
    if (!is_dos_separator(rest[0])) split_dos_dir(entry->current, parts);
    std::string unused;
    split_components(rest, parts, false, unused);
    if (parts.empty() || device_of(parts.back().c_str(), parts.back().size()) != DEVICE_NONE) return false;
    out.drive = drive;
    out.host = entry->root;
    for (const std::string& part : parts) {
        if (out.host.back() != '/') out.host += '/';
        out.host += part;
        if (!out.dos.empty()) out.dos += '\\';
        // Taken after the backslash is added, so it already points at the component's first byte;
        // the final pass leaves the offset of the last one.
        out.last_start = out.dos.size();
        out.dos += part;
    }
    return true;
}

int dos_canonical_path(const char* path, char* buffer) {
    host_path resolved;
    if (resolve_path(path, resolved, RESOLVE_LENIENT | RESOLVE_DIRECT) < 0) return -1;
    // The prefix takes 3 bytes and the terminator 1, so this bound keeps the whole write within
    // DOS_PATH_MAX bytes, which `buffer` must provide. A `dos` of "A\B" on drive 2 becomes
    // "C:\A\B", 7 bytes in all, and the root becomes "C:\".
    if (resolved.dos.size() + 3 >= static_cast<std::size_t>(DOS_PATH_MAX)) return fail_with(DOS_ENOENT);
    buffer[0] = static_cast<char>('A' + resolved.drive);
    buffer[1] = ':';
    buffer[2] = '\\';
    std::memcpy(buffer + 3, resolved.dos.c_str(), resolved.dos.size() + 1);
    return 0;
}
