/*
 * Resolves a command word to search bits and, where the table is involved, to a hash_entry. A word
 * with a separator is probed as written and leaves the table alone; any other word is tried in the
 * table, then in the current directory, then along PATH, and a hit in either of the last two is
 * entered for the next search. Every fresh probe goes through probe_extensions, whose -1 has to be
 * caught before its result is turned into unsigned bits. Calls without a word to search maintain
 * the table instead and keep dos_errno as it was.
 */
#include "exec/search.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "fs/fs.h"
#include "exec/hash.h"
#include "expand/expand.h"
#include "platform/dos.h"
#include "support/path.h"
#include "support/strings.h"
#include "vars/vars.h"

namespace {

// Names are exactly three letters: probe_extensions copies four bytes from each, the NUL included.
struct extension_row {
    const char* name;
    int bits;
};

// The order is the order DOS tries them in.
constexpr extension_row executable_extensions[] = {
    {"COM", 0x00},
    {"EXE", SEARCH_EXE},
    {"BAT", SEARCH_BATCH},
};

// With file_only 0 a directory qualifies too; the explicit search asks that way, the table and
// PATH searches do not.
bool qualifies(const char* path, int file_only) {
    file_status status;
    if (stat_path(path, &status) != 0) return false;
    return !file_only || !is_directory_mode(status.mode);
}

bool is_file(const char* path) { return qualifies(path, 1); }

// Candidates are built in one buffer: a DOS path and the four characters of
// an appended extension.
constexpr int CANDIDATE_BUFFER = DOS_PATH_MAX + 4;

// An appended .EXE comes in as 0x10 | 0x20 = 0x30 and leaves as 0x34.
std::uint16_t found_bits(int type) { return static_cast<std::uint16_t>(type) | SEARCH_HASHED; }

// The entry keeps only eight bits of flags, which is enough while every SEARCH_ value stays at or
// below 0x80.
hash_entry* enter(const char* word, const char* path, std::int16_t cost, std::uint16_t bits) {
    hash_entry* entry = hash_enter(word, path, cost, hash_bucket(word));
    entry->flags = static_cast<std::uint8_t>(bits);
    return entry;
}

// The four added bytes hold the dot and three letters of an extension; the NUL copied after them
// lands on the string's own terminator.
std::uint16_t search_explicit(const char* word, const char* extension) {
    std::string buffer(word);
    const int length = static_cast<int>(buffer.size());
    buffer.append(4, '\0');
    int type = probe_extensions(buffer.data(), extension, length, 0);
    if (type < 0) return SEARCH_NOT_FOUND | SEARCH_EXPLICIT;
    return static_cast<std::uint16_t>(type) | SEARCH_EXPLICIT;
}

// The first element with a match wins, and its position, counted from 1, is stored as the cost.
std::uint16_t search_path(hash_entry** reference, const char* word, const char* extension) {
    const char* value = get_var("PATH", 4);
    if (value == nullptr) return SEARCH_NOT_FOUND;
    // Expanding an element may assign a variable (${A=x}), which can move
    // the stored value of PATH; the walk keeps its own copy.
    const std::string path_copy(value);
    const char* list = path_copy.c_str();

    const std::size_t word_length = std::strlen(word);
    char candidate[CANDIDATE_BUFFER];
    bool relative_seen = false;
    std::int16_t counter = 1;
    const char* element = list;
    for (;;) {
        // A drive's own colon must not end the element: in C:\BIN:D:\DOS the search starts at \BIN
        // and stops at the colon before D.
        const int prefix = drive_prefix_length(element);
        const char* colon = sjis_find_char(element + prefix, ':');
        const char* end = colon ? colon : element + std::strlen(element);
        // Never cleared again: a hit in a later absolute element still depends on the relative one
        // before it having no match. The unexpanded text is tested, so an empty element or one
        // starting with a parameter counts as relative.
        if (element[prefix] != '\\') relative_seen = true;

        std::string directory;
        if (end > element) directory = expand_text(element, end);

        // A candidate too long for a DOS path cannot name a file.
        if (directory.size() + 1 + word_length < static_cast<std::size_t>(DOS_PATH_MAX)) {
            // Directory, one separator and word come to at most DOS_PATH_MAX - 1 characters here,
            // so a dot, three letters and the NUL still fit in the buffer.
            std::memcpy(candidate, directory.c_str(), directory.size() + 1);
            char* tail = terminate_dir_path(candidate);
            std::memcpy(tail, word, word_length + 1);
            const int length = static_cast<int>(tail - candidate + word_length);
            int type = probe_extensions(candidate, extension, length, 1);
            if (type >= 0) {
                std::uint16_t bits = found_bits(type);
                if (relative_seen) bits |= SEARCH_RELATIVE;
                *reference = enter(word, candidate, counter, bits);
                return bits;
            }
        }
        if (!colon) return SEARCH_NOT_FOUND;
        element = colon + 1;
        // The cost is a 16-bit figure: a longer PATH shares the last one.
        if (counter < INT16_MAX) ++counter;
    }
}

// The current directory is tried before PATH and gets cost 0.
std::uint16_t search_plain(hash_entry** reference, const char* word, const char* extension) {
    hash_entry* entry = hash_lookup(word);
    if (!command_hash) command_hash = std::make_unique<hash_table>();
    if (entry) {
        // An entry is used only if it is not stale and its file is still there; otherwise it is
        // dropped and the word searched afresh.
        if (!(entry->flags & SEARCH_STALE) && is_file(entry->path.c_str())) {
            *reference = entry;
            return entry->flags;
        }
        hash_remove(entry);
    }

    const std::size_t word_length = std::strlen(word);
    if (word_length + 2 < static_cast<std::size_t>(DOS_PATH_MAX)) {
        // For FOO this gives .\FOO with length 5, so an extension's dot goes to index 5.
        char candidate[CANDIDATE_BUFFER] = {'.', '\\'};
        std::memcpy(candidate + 2, word, word_length + 1);
        int type = probe_extensions(candidate, extension, static_cast<int>(word_length + 2), 1);
        if (type >= 0) {
            std::uint16_t bits = found_bits(type) | SEARCH_RELATIVE;
            *reference = enter(word, candidate, 0, bits);
            return bits;
        }
    }
    return search_path(reference, word, extension);
}

}  // namespace

// The result points into `word`. For A.B\FOO it is null, as the dot belongs to a directory; for
// FOO. it is an empty string, which probe_extensions matches to no row.
const char* command_extension(const char* word) {
    const char* dot = sjis_find_last_char(word, '.');
    if (dot == nullptr || sjis_find_char(dot, '\\') != nullptr) return nullptr;
    return dot + 1;
}

// A word with its own extension must name an existing path and one of the three types, in any case
// of letters; nothing is appended to it. Otherwise a success leaves the extension in `path`, and a
// failure cuts `path` back to `length`.
int probe_extensions(char* path, const char* extension, int length, int file_only) {
    if (extension != nullptr) {
        if (!qualifies(path, file_only)) return -1;
        for (const extension_row& row : executable_extensions) {
            if (compare_nocase(extension, row.name) == 0) return row.bits;
        }
        return -1;
    }
    path[length] = '.';
    for (const extension_row& row : executable_extensions) {
        std::memcpy(path + length + 1, row.name, 4);
        if (qualifies(path, file_only)) return row.bits | SEARCH_ADDED_EXT;
    }
    path[length] = '\0';
    return -1;
}

std::uint16_t find_command(hash_entry** reference, const char* word, const char* path_list) {
    (void)path_list;  // PATH is always read from the variables
    // An empty word marks entries only when there is no reference; with one it is searched like
    // any other word.
    if (word == nullptr || (reference == nullptr && word[0] == '\0')) {
        const int saved_errno = dos_errno;
        if (word == nullptr) hash_discard();
        else hash_mark_relative_stale();
        dos_errno = saved_errno;
        return 0;
    }
    // Lets a caller ask for the bits alone while the search routines write through `reference`
    // untested.
    hash_entry* ignored = nullptr;
    if (reference == nullptr) reference = &ignored;
    *reference = nullptr;

    const char* extension = command_extension(word);
    if (first_separator(word, 1) != nullptr) return search_explicit(word, extension);
    return search_plain(reference, word, extension);
}

// The copy is taken by value, so the caller gives up ownership.
std::uint16_t find_command(std::unique_ptr<hash_table> saved_copy) {
    const int saved_errno = dos_errno;
    hash_discard(&saved_copy);
    dos_errno = saved_errno;
    return 0;
}
