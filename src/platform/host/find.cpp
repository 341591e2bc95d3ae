// Find first and find next (functions 4Eh and 4Fh): `*` and `?` in the last
// component with long-name rules, without regard to case, in host directory
// order. Every directory but a drive root delivers "." and ".." first.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

constexpr unsigned SPECIAL_ATTRIBUTES = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;

enum : int { PHASE_DOT, PHASE_DOT_DOT, PHASE_ENTRIES, PHASE_DONE };

struct find_state {
    std::string directory;  // host name
    std::string pattern;
    unsigned mask = 0;
    bool names_only = false;
    bool every_name = false;  // `*` or `*.*`: nothing to match
    DIR* dir = nullptr;
    int phase = PHASE_DONE;

    ~find_state() {
        if (dir != nullptr) closedir(dir);
    }
};

bool has_wildcard(const std::string& name) {
    for (const char* p = name.c_str(); *p != '\0'; p += is_sjis_pair(p) ? 2 : 1) {
        if (*p == '*' || *p == '?') return true;
    }
    return false;
}

std::size_t char_length(const char* p) { return is_sjis_pair(p) ? 2 : 1; }

bool same_char(const char* p, const char* n) {
    if (is_sjis_pair(p)) return is_sjis_pair(n) && p[0] == n[0] && p[1] == n[1];
    return !is_sjis_pair(n) && ascii_upper(*p) == ascii_upper(*n);
}

// `*` matches any run of characters (dots included), `?` one character.
bool match_wild(const char* p, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n != '\0') {
        if (*p == '*') {
            star = ++p;
            resume = n;
        } else if (*p != '\0' && (*p == '?' || same_char(p, n))) {
            std::size_t step = *p == '?' ? char_length(n) : char_length(p);
            p += *p == '?' ? 1 : step;
            n += step;
        } else if (star != nullptr) {
            resume += char_length(resume);
            n = resume;
            p = star;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

// Long-name rules: a name without a dot also matches a pattern ending in
// ".*" or "." without that ending, so "*.*" matches every name.
bool match_long_name(const std::string& pattern, const char* name) {
    if (match_wild(pattern.c_str(), name)) return true;
    if (std::strchr(name, '.') != nullptr) return false;
    std::size_t n = pattern.size();
    if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0) {
        return match_wild(pattern.substr(0, n - 2).c_str(), name);
    }
    if (n >= 1 && pattern[n - 1] == '.') return match_wild(pattern.substr(0, n - 1).c_str(), name);
    return false;
}

bool mask_admits(unsigned attributes, unsigned mask) {
    return (attributes & SPECIAL_ATTRIBUTES & ~mask) == 0;
}

void fill_record(dos_find_record* record, const char* name, unsigned attributes, const struct stat& info) {
    record->attribute = static_cast<std::uint8_t>(attributes);
    dos_stamp_of(static_cast<long long>(info.st_mtime), &record->date, &record->time);
    bool sized = S_ISREG(info.st_mode);
    auto size = static_cast<unsigned long long>(info.st_size);
    record->size = !sized ? 0 : size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    std::size_t n = std::strlen(name);
    if (n >= sizeof record->name) n = sizeof record->name - 1;
    std::memcpy(record->name, name, n);
    record->name[n] = '\0';
}

std::string parent_of(const std::string& host) {
    std::size_t slash = host.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : host.substr(0, slash);
}

// Names only: the directory bit from the entry type, a status call only
// where the listing does not tell (a link, or a file system without types).
// `place` is the entry's own host name for "." and "..", else its directory.
bool names_only_entry(const std::string& place, const char* name, unsigned char type,
                      dos_find_record* record) {
    bool directory = type == DT_DIR;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        std::string host = place + (place == "/" ? "" : "/");
        host += name;
        struct stat info;
        directory = stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    record->time = 0;
    record->date = 0;
    record->size = 0;
    record->attribute = 0;
    if (directory) record->attribute = DOS_ATTR_DIRECTORY;
    std::size_t n = std::strlen(name);
    if (n >= sizeof record->name) n = sizeof record->name - 1;
    std::memcpy(record->name, name, n);
    record->name[n] = '\0';
    return true;
}

// The next name of a names-only search, as cheaply as the listing allows.
bool advance_names(find_state& state, dos_find_record* record) {
    while (state.phase == PHASE_DOT || state.phase == PHASE_DOT_DOT) {
        const char* name = state.phase == PHASE_DOT ? "." : "..";
        state.phase = state.phase == PHASE_DOT ? PHASE_DOT_DOT : PHASE_ENTRIES;
        if (state.every_name || match_long_name(state.pattern, name)) {
            return names_only_entry(state.directory, name, DT_DIR, record);
        }
    }
    while (state.phase == PHASE_ENTRIES) {
        dirent* entry = readdir(state.dir);
        if (entry == nullptr) {
            state.phase = PHASE_DONE;
            return false;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (!state.every_name && !match_long_name(state.pattern, name)) continue;
        return names_only_entry(state.directory, name, entry->d_type, record);
    }
    return false;
}

// The next entry that matches, into the record; false once there is none.
bool advance(find_state& state, dos_find_record* record) {
    if (state.names_only) return advance_names(state, record);
    while (state.phase != PHASE_DONE) {
        std::string name;
        std::string host;
        if (state.phase == PHASE_DOT) {
            name = ".";
            host = state.directory;
            state.phase = PHASE_DOT_DOT;
        } else if (state.phase == PHASE_DOT_DOT) {
            name = "..";
            host = parent_of(state.directory);
            state.phase = PHASE_ENTRIES;
        } else {
            dirent* entry = readdir(state.dir);
            if (entry == nullptr) {
                state.phase = PHASE_DONE;
                return false;
            }
            name = entry->d_name;
            if (name == "." || name == "..") continue;
            host = state.directory + (state.directory == "/" ? "" : "/") + name;
        }
        if (!state.every_name && !match_long_name(state.pattern, name.c_str())) continue;
        struct stat info;
        if (!host_status(host, info)) continue;
        unsigned attributes = attributes_of(host, name.c_str(), info);
        if (!mask_admits(attributes, state.mask)) continue;
        fill_record(record, name.c_str(), attributes, info);
        return true;
    }
    return false;
}

// One exact name: a device, "." or ".." of a directory, or an entry.
int find_exact(const host_path& place, const std::string& name, unsigned mask, dos_find_record* record) {
    struct stat info;
    int device = device_of(name.c_str(), name.size());
    if (device != DEVICE_NONE) {
        if (stat(device_host_name(device), &info) != 0) return fail_with(DOS_ENOENT);
        fill_record(record, name.c_str(), DOS_ATTR_DEVICE, info);
        return 0;
    }
    std::string host;
    std::string actual = name;
    if (name == "." || name == "..") {
        if (place.is_root) return fail_with(DOS_ENOENT);
        host = name == "." ? place.directory_host : parent_of(place.directory_host);
        if (!host_status(host, info)) return fail_with(DOS_ENOENT);
    } else {
        if (!find_on_disk(place.directory_host, name, actual, &info)) return fail_with(DOS_ENOENT);
        host = place.directory_host + (place.directory_host == "/" ? "" : "/") + actual;
    }
    unsigned attributes = attributes_of(host, actual.c_str(), info);
    if (!mask_admits(attributes, mask)) return fail_with(DOS_ENOENT);
    fill_record(record, actual.c_str(), attributes, info);
    return 0;
}

}  // namespace

int dos_find_first(const char* pattern, unsigned attribute_mask, dos_find_record* record) {
    dos_find_close(record);
    if (injected_fault(FAULT_FIND_FIRST)) return -1;
    host_path place;
    if (resolve_path(pattern, place, RESOLVE_KEEP_LAST) < 0) return -1;
    std::string name = place.dos.substr(place.last_start);
    // The directory itself must exist (a wildcard search finds out when it
    // opens the listing); a root or a trailing separator names no entry.
    if (name.empty()) return fail_with(DOS_ENOENT);
    const bool wildcard = has_wildcard(name);
    struct stat info;
    if (!wildcard && (stat(place.directory_host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        return fail_with(DOS_ENOENT);
    }
    // A search for the volume label alone finds nothing: no drive has one.
    if (attribute_mask == DOS_ATTR_VOLUME) return fail_with(DOS_ENOENT);
    if (!wildcard) return find_exact(place, name, attribute_mask, record);

    auto* state = new find_state;
    state->directory = place.directory_host;
    state->pattern = name;
    state->every_name = name == "*" || name == "*.*";
    state->mask = attribute_mask & 0xFF;
    state->names_only = (attribute_mask & DOS_FIND_NAMES_ONLY) != 0;
    state->dir = opendir(state->directory.c_str());
    if (state->dir == nullptr) {
        delete state;
        return errno == ENOENT || errno == ENOTDIR ? fail_with(DOS_ENOENT) : fail_from_host();
    }
    state->phase = place.is_root ? PHASE_ENTRIES : PHASE_DOT;
    if (!advance(*state, record)) {
        delete state;
        return fail_with(DOS_ENOENT);
    }
    record->search = state;
    return 0;
}

int dos_find_next(dos_find_record* record) {
    if (injected_fault(FAULT_FIND_NEXT)) {
        dos_find_close(record);
        return -1;
    }
    auto* state = static_cast<find_state*>(record->search);
    if (state != nullptr && advance(*state, record)) return 0;
    // No more files (DOS error 18, which the runtime reports as 0). As on
    // DOS, an exhausted search holds nothing that needs closing.
    dos_find_close(record);
    return fail_with(DOS_EOK);
}

void dos_find_close(dos_find_record* record) {
    delete static_cast<find_state*>(record->search);
    record->search = nullptr;
}
