/*
 * Splits, finishes and joins backslash-separated DOS paths held in buffers that the caller owns.
 * The lookups return pointers into the text they were given and copy nothing, while the builders
 * write into the buffer and return its new terminator or the length added. Scans step over a
 * Shift-JIS pair as a unit, because its second byte can equal a backslash. The drive prefix is
 * tested first, since a bare drive or root must not gain another separator.
 */
#include "support/path.h"

#include <cstring>

#include "platform/dos.h"
#include "support/strings.h"

namespace {

constexpr std::size_t PATH_LIMIT = DOS_PATH_MAX - 1;  // characters, without the terminator

}  // namespace

// The second byte is read only after a letter was found, so an empty string is not read past its
// end. The letter keeps its case.
int drive_letter_of(const char* path) {
    if (is_ascii_letter(static_cast<unsigned char>(path[0])) && path[1] == ':') return path[0];
    return 0;
}

int drive_prefix_length(const char* path, int* letter, int* has_drive) {
    int found = path != nullptr ? drive_letter_of(path) : 0;
    if (letter != nullptr) *letter = found;
    if (has_drive != nullptr) *has_drive = found != 0;
    return found != 0 ? 2 : 0;
}

char* make_drive_prefix(char* buffer, int letter, int c) {
    *buffer++ = static_cast<char>(letter);
    *buffer++ = ':';
    if (c != 0) *buffer++ = static_cast<char>(c);
    *buffer = '\0';
    return buffer;
}

const char* bare_drive_or_root(const char* path, int* prefix_length) {
    int prefix = drive_prefix_length(path);
    if (prefix_length != nullptr) *prefix_length = prefix;
    const char* rest = path + prefix;
    if (rest[0] == '\0') return rest;
    if (rest[0] == '\\' && rest[1] == '\0') return rest + 1;
    return nullptr;
}

// With drive_counts set, the colon wins even when a backslash follows: `C:\x` gives the colon.
const char* first_separator(const char* path, int drive_counts) {
    if (drive_counts && drive_letter_of(path) != 0) return path + 1;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '\\') return path + i;
        if (is_sjis_pair(path, i)) ++i;
    }
    return nullptr;
}

// Here the colon is only the fallback: `C:a\b` gives the backslash, `C:a` the colon. So base_name
// turns `C:a` into `a`.
const char* last_separator(const char* path, int drive_counts) {
    const char* found = sjis_find_last_char(path, '\\');
    if (found == nullptr && drive_counts && drive_letter_of(path) != 0) return path + 1;
    return found;
}

const char* base_name(const char* path) {
    const char* separator = last_separator(path, 1);
    return separator != nullptr ? separator + 1 : path;
}

const char* absolute_part(const char* path) {
    const char* rest = path + drive_prefix_length(path);
    return *rest == '\\' ? rest : nullptr;
}

int dot_name_kind(const char* name) {
    if (name[0] != '.') return 0;
    if (name[1] == '\0') return 2;
    if (name[1] == '.' && name[2] == '\0') return 1;
    return 0;
}

char* terminate_dir_path(char* path) {
    // A non-null result points at the terminator, so its offset gives the return value through the
    // writable pointer.
    if (const char* end = bare_drive_or_root(path)) return path + (end - path);

    std::size_t i = static_cast<std::size_t>(drive_prefix_length(path));
    std::size_t run = std::strlen(path);  // start of the trailing backslashes
    bool in_run = false;
    for (; path[i] != '\0'; ++i) {
        if (path[i] == '\\') {
            if (!in_run) run = i;
            in_run = true;
            continue;
        }
        in_run = false;
        if (is_sjis_pair(path, i)) ++i;
    }
    if (in_run) {
        // Keeps the first backslash of the trailing run: `a\\\` has run 1 and is cut at index 2,
        // leaving `a\`.
        path[run + 1] = '\0';
        return path + run + 1;
    }
    // A path already at the limit has no room for the backslash and is returned without one.
    if (i >= PATH_LIMIT) return path + i;
    path[i] = '\\';
    path[i + 1] = '\0';
    return path + i + 1;
}

char* join_path(char* dst, const char* dir, const char* name) {
    std::size_t length = 0;
    if (bare_drive_or_root(dir) != nullptr) {
        // "", "D:", "\" and "D:\" take the name directly.
        while (dir[length] != '\0') {
            dst[length] = dir[length];
            ++length;
        }
    } else {
        std::size_t run = 0;  // where the trailing backslashes start in dst
        bool in_run = false;
        for (std::size_t i = 0; dir[i] != '\0';) {
            std::size_t width = is_sjis_pair(dir, i) ? 2 : 1;
            // A double-byte character that does not fit whole is left out.
            if (length + width > PATH_LIMIT) {
                dst[length] = '\0';
                return dst + length;
            }
            if (dir[i] == '\\') {
                if (!in_run) run = length;
                in_run = true;
            } else {
                in_run = false;
            }
            std::memcpy(dst + length, dir + i, width);
            length += width;
            i += width;
        }
        if (in_run) {
            // Drops the surplus backslashes already copied: for `a\\`, run is 1 and length goes
            // from 3 back to 2.
            length = run + 1;
        } else {
            if (length >= PATH_LIMIT) {
                dst[length] = '\0';
                return dst + length;
            }
            dst[length++] = '\\';
        }
    }
    if (name != nullptr) {
        for (std::size_t i = 0; name[i] != '\0';) {
            std::size_t width = is_sjis_pair(name, i) ? 2 : 1;
            // Stops before a character that does not fit whole, so a cut name never ends in half a
            // pair. The caller gets no sign of the cut.
            if (length + width > PATH_LIMIT) break;
            std::memcpy(dst + length, name + i, width);
            length += width;
            i += width;
        }
    }
    dst[length] = '\0';
    return dst + length;
}

int append_to_path(char* start, char* position, const char* s) {
    std::size_t length = std::strlen(s);
    // The sum leaves out the terminator, hence `>=`: with 260 bytes, 250 used plus 9 fits and plus
    // 10 fails.
    if (static_cast<std::size_t>(position - start) + length >= static_cast<std::size_t>(DOS_PATH_MAX)) {
        dos_errno = DOS_ERANGE;
        return -1;
    }
    std::memcpy(position, s, length + 1);
    return static_cast<int>(length);
}
