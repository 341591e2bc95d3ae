/*
 * Lists one directory, or with /S a whole tree, in long, wide or bare form. dir resets the global
 * dir_state, applies the switches of DIRCMD and then the typed ones, splits its argument into a
 * directory and a pattern, and puts the full path in dir_state.path. list_directory reads, sorts
 * and prints the entries and then recurses; all levels share that one path buffer, so a level must
 * cut it back to its own length after each child. The listing asks page_line before a line or wide
 * row, and an abort recorded there ends the loops. Totals travel up by reference to print_summary.
 */
#include "doscmd/dir.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "doscmd/doscmd.h"
#include "fs/fs.h"
#include "doscmd/helpers.h"
#include "expand/glob.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/path.h"
#include "support/strings.h"

// One set for the whole process. Besides the switches it carries the state of a running listing:
// the lines on the page, the abort flag and the path being listed.
dir_settings dir_state;

namespace {

constexpr int PAGE_LENGTH = 22;
constexpr int WIDE_COLUMNS = 5;
constexpr int WIDE_CELL = 12;
constexpr int ENTRY_GROWTH = 32;

// The entries of one listing, in blocks that never move and in order as
// pointers: a growing listing is never copied whole (on DOS, where the heap
// is small, a listing and its copy at once do not fit where the listing
// alone does), and sorting moves pointers only.
class entry_store {
public:
    // The reference stays valid as long as the store lives, since later calls add blocks and leave
    // the old ones in place. Without sort keys the listing keeps the order of these calls.
    dir_entry& add() {
        if (used_ == ENTRY_GROWTH) {
            blocks_.emplace_back(new dir_entry[ENTRY_GROWTH]);
            used_ = 0;
        }
        dir_entry* entry = &blocks_.back()[used_++];
        order_.push_back(entry);
        return *entry;
    }
    std::vector<dir_entry*>& order() { return order_; }

private:
    std::vector<std::unique_ptr<dir_entry[]>> blocks_;
    std::vector<dir_entry*> order_;
    // Starts as if a block had just been filled, so the first add allocates one and an empty
    // listing needs none.
    int used_ = ENTRY_GROWTH;
};

// Counts are 32-bit: a tree listed with /S may hold more than a 16-bit
// count of files.
struct dir_totals {
    std::int32_t files = 0;
    std::int32_t directories = 0;
    bool failed = false;  // a subdirectory could not be listed
    std::int32_t bytes = 0;
};

bool is_dot_or_dotdot(const char* name) { return dot_name_kind(name) != 0; }

// The '/' is gone and the rest upper-cased. `word` is the switch with its
// '/' for the report of an unknown letter.
int parse_one_switch(char* text, const char* word) {
    // A '-' before the letter takes the switch back: /-P on the command line clears a /P that came
    // from DIRCMD.
    bool undo = text[0] == '-';
    char* letter = undo ? text + 1 : text;
    // For a lone "/" the letter is the terminator, and rest must stay on it rather than step past
    // the end; the default case then reports the switch.
    char* rest = *letter ? letter + 1 : letter;
    // DOS writes the letters of /A and /O after a colon too (/O:N, /A:H).
    if ((*letter == 'A' || *letter == 'O') && !undo && *rest == ':') ++rest;
    switch (*letter) {
    case 'W':
        // /B outranks /W in either order: /B/W and /W/B both end up bare. /-W changes nothing
        // unless the mode is wide, so it cannot cancel /B.
        if (!undo && dir_state.display_mode != DIR_BARE) dir_state.display_mode = DIR_WIDE;
        if (undo && dir_state.display_mode == DIR_WIDE) dir_state.display_mode = DIR_LONG;
        break;
    case 'B':
        if (!undo) dir_state.display_mode = DIR_BARE;
        else if (dir_state.display_mode == DIR_BARE) dir_state.display_mode = DIR_LONG;
        break;
    case 'L':
    case 'P':
    case 'S': {
        std::uint8_t bit = *letter == 'L' ? DIR_LOWER : *letter == 'P' ? DIR_PAUSE : DIR_SUBDIRS;
        if (undo) dir_state.flags &= static_cast<std::uint8_t>(~bit);
        else dir_state.flags |= bit;
        break;
    }
    case 'A':
        if (undo) {
            // Back to the default filter. The break, unlike the return below, leads to the check
            // after the switch, so the H of /-AH is reported.
            std::strcpy(dir_state.attributes, "-H-S");
            break;
        }
        // /A alone leaves an empty set, and an empty filter passes every entry, hidden and system
        // ones included.
        return parse_letter_set(rest, "DRHSA", dir_state.attributes, sizeof dir_state.attributes);
    case 'O':
        if (undo) {
            dir_state.sort_keys[0] = '\0';
            break;
        }
        // /O and /O: without letters sort by name. An empty set cannot stand for that, because
        // list_directory takes it as "do not sort".
        if (!*rest) {
            std::strcpy(dir_state.sort_keys, "N");
            return 0;
        }
        return parse_letter_set(rest, "NSEDGA", dir_state.sort_keys, sizeof dir_state.sort_keys);
    default:
        report_command_error(word, DOS_MSG_INVALID_SWITCH);
        return -1;
    }
    // Reached by the switches that take no letters, so anything left over is an error: /WX reports
    // X.
    if (*rest) {
        report_command_error(rest, DOS_MSG_INVALID_SWITCH);
        return -1;
    }
    return 0;
}

// ------------------------------------------------------------ paging

int page_line() {
    // Called before a line is printed: 0 lets the caller print it, -1 means the user has stopped
    // the listing and the line must be dropped. Without /P nothing is counted.
    if (!(dir_state.flags & DIR_PAUSE)) return 0;
    // Once stopped, further calls fail at once and do not prompt again, so callers may go on
    // asking line after line.
    if (dir_state.flags & DIR_ABORTED) return -1;
    // The 22nd call prompts before its line is printed, so a page holds 21 counted lines and then
    // the prompt.
    if (++dir_state.page_lines < PAGE_LENGTH) return 0;
    put_stdout("Press any key to continue . . .");
    newline_stdout();
    if (wait_key() < 0) {
        dir_state.flags |= DIR_ABORTED;
        return -1;
    }
    shell_printf("\n(continuing %K)\n", dir_state.path);
    // One, not zero: the line the caller is about to print is already the first of the new page.
    dir_state.page_lines = 1;
    return 0;
}

// Two ways to stop: Ctrl-C at the page prompt sets the flag, and an interrupt at another moment
// shows in interrupt_pending.
bool aborted() { return (dir_state.flags & DIR_ABORTED) || interrupt_pending; }

// ------------------------------------------------------------ names

struct name_parts {
    const char* name;
    std::size_t name_length;
    const char* extension;  // null: none
};

// README.TXT gives README (length 6) and TXT; A.B.C gives A.B and C. The names "." and ".." stay
// whole, and another name with a leading dot loses that dot and has no extension. The pointers
// lead into `name`, which must outlive the result.
name_parts split_name(const char* name) {
    if (is_dot_or_dotdot(name)) return {name, std::strlen(name), nullptr};
    if (name[0] == '.') return {name + 1, std::strlen(name + 1), nullptr};
    const char* dot = sjis_find_last_char(name, '.');
    if (!dot) return {name, std::strlen(name), nullptr};
    return {name, static_cast<std::size_t>(dot - name), dot + 1};
}

// Returns the columns printed, fill included.
int print_name_field(const char* text, std::size_t length, int columns, bool fill) {
    // Room for `columns` bytes and the terminator, so columns may be 15 at most; the callers pass
    // 8 and 3. Longer text is cut.
    char field[16];
    int used = 0;
    std::size_t i = 0;
    while (i < length && used < columns) {
        if (i + 1 < length && is_sjis_pair(text, i)) {
            // A double-byte character is never split. If only one column is left for it, it is
            // dropped and, with fill, a space takes that column.
            if (used + 2 > columns) break;
            field[used++] = text[i++];
        }
        field[used++] = text[i++];
    }
    while (fill && used < columns) field[used++] = ' ';
    field[used] = '\0';
    if (dir_state.flags & DIR_LOWER) to_lower_in_place(field);
    else to_upper_in_place(field);
    shell_printf("%K", field);
    return used;
}

// The 8.3 form takes 13 columns, and the size, <DIR> or blanks take 13 more, so the dates line up
// whatever the type. The full name ends the line, because the first field may have cut it and
// changed its case.
void print_long_line(const dir_entry& entry) {
    name_parts parts = split_name(entry.name.c_str());
    print_name_field(parts.name, parts.name_length, 8, true);
    put_stdout(" ");
    if (parts.extension) print_name_field(parts.extension, std::strlen(parts.extension), 3, true);
    else put_stdout("   ");
    put_stdout(" ");

    std::uint16_t type = entry.mode & MODE_TYPE_MASK;
    if (type == MODE_DIRECTORY) put_stdout("  <DIR>      ");
    else if (type == MODE_REGULAR) shell_printf("%'13qd", entry.size);
    else shell_printf("%13s", "");
    put_stdout("  ");

    dos_local_time local;
    dos_localtime(entry.modification_time, &local);
    shell_printf(
        "%02d-%02d-%02d  %2d:%02d ", local.year % 100, local.month, local.day, local.hour, local.minute);
    shell_printf("%K\n", entry.name.c_str());
}

void print_wide_cell(const dir_entry& entry) {
    bool directory = is_directory_mode(entry.mode);
    name_parts parts = split_name(entry.name.c_str());
    if (directory) put_stdout("[");
    int used = print_name_field(parts.name, parts.name_length, 8, false);
    if (parts.extension) {
        put_stdout(".");
        used += 1 + print_name_field(parts.extension, std::strlen(parts.extension), 3, false);
    }
    if (directory) put_stdout("]");
    // Brackets are left out of `used`, so a file's cell is at least 12 columns wide and a
    // directory's at least 14. The tab that print_entries adds takes both to the same 8-column
    // stop, 16, and five cells fill 80 columns.
    if (used < WIDE_CELL) shell_printf("%*s", WIDE_CELL - used, "");
}

// With /S no "Directory of" header tells where a name belongs, so its directory is printed before
// it on each line.
void print_bare_line(const dir_entry& entry) {
    bool lower = dir_state.flags & DIR_LOWER;
    if (dir_state.flags & DIR_SUBDIRS) {
        char directory[DOS_PATH_MAX];
        std::strcpy(directory, dir_state.path);
        if (lower) to_lower_in_place(directory);
        const char* last = sjis_find_last_char(directory, '\\');
        bool ends_in_separator = last && last[1] == '\0';
        shell_printf(ends_in_separator ? "%K" : "%K\\", directory);
    }
    if (lower) {
        std::string name = entry.name;
        to_lower_in_place(name.data());
        shell_printf("%K\n", name.c_str());
    } else {
        shell_printf("%K\n", entry.name.c_str());
    }
}

// ------------------------------------------------------------ listing

void print_counts(std::int32_t files, std::int32_t bytes) {
    if (page_line() < 0) return;
    shell_printf("%10ld file(s)%'15qd bytes\n", files, bytes);
}

// Excluded entries are still in the list, because list_directory may have to descend into them;
// here they are only skipped.
void print_entries(const std::vector<dir_entry*>& entries) {
    // The last entry that will be shown ends its wide row even when the row is not full. If all
    // are excluded, the value stays at entries.size(), which no index equals.
    std::size_t last_shown = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]->excluded) last_shown = i;
    }
    int cell = 0;
    for (std::size_t i = 0; i < entries.size() && !aborted(); ++i) {
        const dir_entry& entry = *entries[i];
        if (entry.excluded) continue;
        switch (dir_state.display_mode) {
        case DIR_LONG:
            if (page_line() == 0) print_long_line(entry);
            break;
        case DIR_WIDE:
            // A wide row counts as one line, so leave is asked at its first cell only. After a
            // refusal the break leaves just the switch; aborted() then ends the loop.
            if (cell == 0 && page_line() < 0) break;
            print_wide_cell(entry);
            if (++cell == WIDE_COLUMNS || i == last_shown) {
                put_stdout("\n");
                cell = 0;
            } else {
                put_stdout("\t");
            }
            break;
        default:
            // Skipped before page_line is called, so the dot entries of a bare listing use up no
            // line of the page.
            if (is_dot_or_dotdot(entry.name.c_str())) break;
            if (page_line() == 0) print_bare_line(entry);
            break;
        }
    }
}

// Each line asks page_line separately, so a pause can fall between the blank line, the title and
// the blank line after it.
void print_header() {
    if (dir_state.display_mode == DIR_BARE) return;
    if (page_line() == 0) {
        if (dir_state.flags & DIR_SUBDIRS) {
            put_stdout("\n");
            if (page_line() == 0) shell_printf("Directory of %K\n", dir_state.path);
        } else {
            shell_printf(" Directory of %K\n", dir_state.path);
        }
    }
    if (page_line() == 0) put_stdout("\n");
}

// The names of one directory, then with /S those of every directory below
// it. Returns the number of names read, or -1 when the directory cannot be
// opened.
int list_directory(const prepared_pattern* pattern, dir_totals& totals) {
    // An error left by an earlier listing would otherwise be taken for one of this directory at
    // the check after the loop.
    clear_listing_error();
    dir_ptr handle(open_dir(dir_state.path, true));
    if (!handle) return -1;

    std::size_t path_length = std::strlen(dir_state.path);
    // From here on `end` marks where a name is appended. The path now and then holds directory
    // plus name, and path_length is what restores it.
    char* end = terminate_dir_path(dir_state.path);
    entry_store store;
    std::vector<dir_entry*>& entries = store.order();
    dir_totals here;
    int names_read = 0;
    while (const char* name = read_dir(handle.get())) {
        ++names_read;
        // A name that does not fit the path buffer is left out of the listing and the counts,
        // though names_read includes it.
        if (append_to_path(dir_state.path, end, name) < 0) continue;
        file_status status;
        read_dir_status(handle.get(), &status);
        dir_entry& entry = store.add();
        entry.name = name;
        entry.mode = status.mode;
        entry.size = status.size;
        entry.modification_time = status.modification_time;
        entry.access_time = status.access_time;
        // Excluded entries are marked, not dropped: with /S the subdirectories are found in this
        // same list, so DIR *.TXT /S must keep directories that do not match *.TXT.
        if (!passes_attribute_filter(dir_state.attributes, status.mode)) {
            entry.excluded = DIR_FILTERED;
        } else if (pattern && !match_name(pattern, name, 0)) {
            entry.excluded = DIR_NO_MATCH;
        } else if (is_directory_mode(status.mode)) {
            ++here.directories;
        } else {
            ++here.files;
            if ((status.mode & MODE_TYPE_MASK) == MODE_REGULAR) here.bytes += status.size;
        }
    }
    // Closed before the recursion, so a deep tree does not hold one open directory handle per
    // level. The entries do stay in memory until their level returns.
    handle.reset();
    dir_state.path[path_length] = '\0';
    // A directory that could not be read to its end is no shorter listing.
    if (const int error = listing_error()) {
        clear_listing_error();
        dos_errno = error;
        return -1;
    }

    // std::sort is not stable: entries equal under all the keys come out in no fixed order.
    // Without keys the order of reading stays.
    if (dir_state.sort_keys[0]) {
        std::sort(entries.begin(), entries.end(), [](dir_entry* a, dir_entry* b) {
            return compare_dir_entries(a, b) < 0;
        });
    }
    // Added only once the directory has been read to its end, so a directory that failed adds
    // nothing to the totals.
    totals.files += here.files;
    totals.directories += here.directories;
    totals.bytes += here.bytes;

    // Printed before any descent, so a directory's own block is complete before those of its
    // subdirectories begin.
    print_header();
    print_entries(entries);

    if (!(dir_state.flags & DIR_SUBDIRS)) return names_read;
    if (dir_state.display_mode != DIR_BARE && (here.files || here.directories)) {
        print_counts(here.files, here.bytes);
    }
    for (const dir_entry* listed : entries) {
        const dir_entry& entry = *listed;
        if (aborted()) break;
        // Entry "." is the directory itself and ".." its parent; following either would recurse
        // without end.
        if (!is_directory_mode(entry.mode) || is_dot_or_dotdot(entry.name.c_str())) continue;
        end = terminate_dir_path(dir_state.path);
        if (append_to_path(dir_state.path, end, entry.name.c_str()) < 0) {
            dir_state.path[path_length] = '\0';
            continue;
        }
        int result = list_directory(pattern, totals);
        if (result < 0) {
            // Reported before the path is cut back, while it still names the subdirectory that
            // failed. This level returns names_read all the same, so totals.failed is what carries
            // the failure up to dir's exit status.
            report_system_error(dir_state.path);
            totals.failed = true;
        }
        dir_state.path[path_length] = '\0';
        if (result < 0) break;
    }
    return names_read;
}

// An empty result is no error: it prints "File not found" with the free space, and dir still
// returns 0.
void print_summary(const dir_totals& totals, const free_space_record& space) {
    if (dir_state.display_mode == DIR_BARE) return;
    if (totals.files == 0 && totals.directories == 0) {
        if (page_line() == 0) put_stdout("File not found\n");
        if (page_line() < 0) return;
        // As wide as "%10ld dir(s) " below, 10 + 8 columns, so the free space starts in the same
        // column in both cases.
        shell_printf("%18s", "");
    } else {
        if (dir_state.flags & DIR_SUBDIRS) {
            if (page_line() == 0) put_stdout("\n");
            if (page_line() == 0) put_stdout("Total files listed:\n");
        }
        print_counts(totals.files, totals.bytes);
        if (page_line() < 0) return;
        shell_printf("%10ld dir(s) ", totals.directories);
    }
    print_free_bytes(space.free_clusters, space.bytes_per_cluster);
    put_stdout(" free\n");
}

// The directory part of a dir argument: the separator stays when the
// argument is absolute or the separator is the drive colon.
std::string directory_part(const char* word, const char* separator) {
    std::size_t length = static_cast<std::size_t>(separator - word);
    // SUB\*.TXT gives SUB, while C:*.TXT gives C: and \*.TXT gives \. Without the separator the
    // last would be empty, which dir takes as the current directory.
    if (*separator == ':' || absolute_part(word)) ++length;
    return std::string(word, length);
}

// The full path of a directory: entered and left again. DOS keeps a current
// directory per drive, so the one of the listed drive is put back as well as
// the current drive and its directory.
int resolve_directory(const char* directory, const char* current) {
    char drive_root[DOS_PATH_MAX];
    // Builds the root of the listed drive, such as D:\, and the next call appends that drive's
    // current directory from index 3 on, giving a full path to return to. DOS numbers the drives
    // from 1 for A.
    make_drive_prefix(drive_root, ascii_upper(path_drive_letter(directory)), '\\');
    // An unmounted drive fails below with the error a change to it gives.
    bool known = dos_get_current_dir(drive_root[0] - 'A' + 1, drive_root + 3) == 0;
    if (change_dir(directory) < 0) return -1;
    char* resolved = current_dir(dir_state.path);
    // The two changes back may set dos_errno themselves, so the result of current_dir is kept for
    // the caller's report.
    int saved_errno = dos_errno;
    if (known) dos_chdir(drive_root);
    // Comes last, so that the directory current at the start is also the one current at the end
    // when both are on the same drive.
    change_dir(current);
    dos_errno = saved_errno;
    return resolved ? 0 : -1;
}

}  // namespace

void reset_dir_settings() { dir_state = dir_settings{}; }

// Repeated letters are dropped and the first one counts: --HH becomes -H. A '-' that ends the text
// is refused, but one before a repeated letter stays behind: H-H becomes "H-", which both readers
// of these sets must expect. On failure `set` holds the part accepted so far.
int parse_letter_set(const char* text, const char* allowed, char* set, int capacity) {
    int length = 0;
    set[0] = '\0';
    for (const char* p = text; *p; ++p) {
        if (*p == '-' && p[1] != '\0') {
            if (length > 0 && set[length - 1] == '-') continue;
        } else if (*p == '-' || !std::strchr(allowed, *p)) {
            report_command_error(text, DOS_MSG_INVALID_SWITCH);
            return -1;
        } else if (std::strchr(set, *p)) {
            continue;
        }
        // At most one '-' can stand before each letter and one at the end, so the six sort letters
        // need at most 13 characters, which with the terminator just fit the 14 bytes of
        // sort_keys.
        if (length + 1 >= capacity) continue;
        set[length++] = *p;
        set[length] = '\0';
    }
    return 0;
}

// Switches must come before the other argument: the first word without a '/' ends the loop, and
// its index is returned. Each word is copied, as it is upper-cased and cut up below.
int dir_parse_switches(int word_count, const string_vector& words) {
    int i = 1;
    for (; i < word_count && words[i][0] == '/'; ++i) {
        std::string word = words[i];
        to_upper_in_place(word.data());
        // Switches may be written together (/W/O:N): each '/' starts one.
        for (char* piece = word.data(); piece != nullptr;) {
            char* next = std::strchr(piece + 1, '/');
            if (next != nullptr) *next = '\0';
            if (parse_one_switch(piece + 1, piece) < 0) return -1;
            // The next piece starts at this '/', and an unknown letter is reported with it.
            if (next != nullptr) *next = '/';
            piece = next;
        }
    }
    return i;
}

// All conditions must hold. With "-H-S" an entry passes when it can be read and is not of the
// system type; hidden shows as a missing read bit, read-only as a missing write bit.
bool passes_attribute_filter(const char* filter, std::uint16_t mode) {
    for (const char* p = filter; *p; ++p) {
        bool invert = *p == '-';
        if (invert) ++p;
        bool holds = false;
        switch (*p) {
        case 'D':
            holds = is_directory_mode(mode);
            break;
        case 'R':
            holds = !(mode & MODE_WRITE);
            break;
        case 'H':
            holds = !(mode & MODE_READ);
            break;
        case 'S':
            holds = (mode & MODE_TYPE_MASK) == MODE_SYSTEM;
            break;
        case 'A':
            holds = mode & MODE_ARCHIVE;
            break;
        default:
            // Returning here also keeps the loop from stepping past the terminator that p now
            // stands on.
            return true;  // a '-' left at the end (/AH-H) inverts nothing
        }
        if (holds == invert) return false;
    }
    return true;
}

namespace {

// Compares instead of subtracting, since the difference of two 32-bit values may overflow:
// 2000000000 minus -2000000000 does not fit.
int sign_of(std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int compare_by_key(const dir_entry& a, const dir_entry& b, char key, const char* a_ext, const char* b_ext) {
    switch (key) {
    case 'N':
        return compare_nocase(a.name.c_str(), b.name.c_str());
    case 'S':
        return sign_of(a.size, b.size);
    case 'E':
        // Names without an extension sort first; two of them are equal under this key.
        if (!a_ext || !b_ext) return (a_ext ? 1 : 0) - (b_ext ? 1 : 0);
        return compare_nocase(a_ext, b_ext);
    case 'D':
        return sign_of(a.modification_time, b.modification_time);
    case 'G':
        // Operands are swapped so that directories come first: a directory against a file gives 0
        // - 1 = -1.
        return (is_directory_mode(b.mode) ? 1 : 0) - (is_directory_mode(a.mode) ? 1 : 0);
    case 'A':
        return sign_of(a.access_time, b.access_time);
    default:
        return 0;
    }
}

}  // namespace

// Negative, zero or positive for the order under dir_state.sort_keys; the first key that differs
// decides. With E in the set, the names are changed during the comparison and put back before the
// return, so both entries must be writable.
int compare_dir_entries(dir_entry* a, dir_entry* b) {
    // With E, N compares the names without their extensions. Both dots are
    // found before either is cut, so comparing an entry with itself works.
    char* a_dot = nullptr;
    char* b_dot = nullptr;
    if (std::strchr(dir_state.sort_keys, 'E')) {
        const char* a_found = sjis_find_last_char(a->name.c_str(), '.');
        const char* b_found = sjis_find_last_char(b->name.c_str(), '.');
        if (a_found) a_dot = a->name.data() + (a_found - a->name.c_str());
        if (b_found) b_dot = b->name.data() + (b_found - b->name.c_str());
        if (a_dot) *a_dot = '\0';
        if (b_dot) *b_dot = '\0';
    }
    int result = 0;
    for (const char* key = dir_state.sort_keys; *key && result == 0; ++key) {
        bool reverse = *key == '-';
        // Steps from the '-' to its letter. If none follows, the break keeps the loop from moving
        // beyond the terminator.
        if (reverse && !*++key) break;
        result = compare_by_key(*a, *b, *key, a_dot ? a_dot + 1 : nullptr, b_dot ? b_dot + 1 : nullptr);
        if (reverse) result = -result;
    }
    // Both dots must be back on every path, because later comparisons and the printing use the
    // same names.
    if (a_dot) *a_dot = '.';
    if (b_dot) *b_dot = '.';
    return result;
}

std::int16_t dir(int word_count, const string_vector& words) {
    reset_dir_settings();
    stream_clear_error(dos_stdout);
    // Before the typed switches, so that those can override it. An error in the variable is
    // reported, but the command goes on.
    apply_env_switches(words[0].c_str(), "DIRCMD", dir_parse_switches);
    int first = dir_parse_switches(word_count, words);
    if (first < 0) return 1;
    if (word_count - first > 1) {
        report_command_error(words[first + 1].c_str(), DOS_MSG_TOO_MANY_PARAMETERS);
        return 1;
    }

    // The directory to list (empty: the current one) and the pattern.
    const char* typed = first < word_count ? words[first].c_str() : nullptr;
    std::string directory;
    std::string pattern_text = "*";
    if (typed) {
        // An argument that names a directory lists all of it. Otherwise its last part is the
        // pattern: SUB\*.TXT lists *.TXT in SUB, and *.TXT alone applies to the current directory.
        if (names_directory(typed)) {
            directory = typed;
        } else if (const char* separator = last_separator(typed, 1)) {
            directory = directory_part(typed, separator);
            if (separator[1]) pattern_text = separator + 1;
        } else {
            pattern_text = typed;
        }
    }

    char current[DOS_PATH_MAX];
    // Needed in both cases: as the directory to list, or as the place resolve_directory goes back
    // to.
    if (!current_dir(current)) {
        report_system_error(nullptr);
        return 1;
    }
    if (directory.empty()) {
        std::strcpy(dir_state.path, current);
    } else if (resolve_directory(directory.c_str(), current) < 0) {
        report_system_error(directory.c_str());
        return 1;
    }

    free_space_record space;
    if (disk_free_space(dir_state.path, &space) < 0) {
        // A failed query can leave 0 clusters, which would print as 0 bytes free; -1 makes
        // print_free_bytes show "?".
        space.free_clusters = -1;
        space.total_clusters = -1;
    }

    if (dir_state.display_mode != DIR_BARE) put_stdout("\n");
    dir_totals totals;
    dir_state.page_lines = 0;

    prepared_pattern pattern;
    bool have_pattern = prepare_pattern(pattern_text.c_str(), -1, pattern);
    pattern.dos_names = true;
    // A null pattern makes list_directory accept every name that passes the attribute filter.
    int listed = list_directory(have_pattern ? &pattern : nullptr, totals);
    if (have_pattern) free_pattern(pattern);
    if (listed < 0) {
        report_system_error(typed ? (directory.empty() ? typed : directory.c_str()) : dir_state.path);
        return 1;
    }

    print_summary(totals, space);
    // The error check below comes after the flush, since text still in the buffer could fail only
    // when it is written.
    stream_flush(dos_stdout);
    if (totals.failed) return 1;
    // A listing that could not be written (a full disk) failed.
    if (int error = standard_output_error()) {
        dos_errno = error;
        report_system_error(nullptr);
        return 1;
    }
    return 0;
}
