/*
 * Supplies the DOS commands with their error reports, name matching, environment switches, key
 * input and free-space figures. Failures pass through the global dos_errno: a function that fails
 * leaves a code there, and report_system_error prints its text and clears it. disk_free_space
 * fills the record whose cluster count and size print_free_bytes turns into text.
 */
#include "doscmd/helpers.h"

#include <cstring>
#include <string>

#include "core/report.h"
#include "fs/fs.h"
#include "expand/glob.h"
#include "expand/split.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/path.h"
#include "support/strings.h"
#include "vars/vars.h"

// The order must follow the DOS_MSG_ codes, which index this table directly.
const char* const dos_command_messages[8] = {
    "",
    "Required parameter missing",
    "Too many parameters",
    "File not found",
    "Invalid parameter",
    "Duplicate file name or file in use",
    "File cannot be copied onto itself",
    "Invalid switch",
};

namespace {

constexpr std::int32_t MEGABYTE = 1L << 20;

}  // namespace

const char* error_text(int code) { return platform_error_text(code); }

// `word` may be null when no word is to blame; then only the message line is printed.
void report_command_error(const char* word, int code) {
    if (code < DOS_MSG_PARAMETER_MISSING || code > DOS_MSG_INVALID_SWITCH) return;
    if (word) put_stderr(word, 1);
    put_stderr(dos_command_messages[code], 1);
}

void report_system_error(const char* word) {
    if (dos_errno < 0) return;
    if (word) put_stderr(word, 1);
    put_stderr(error_text(dos_errno), 1);
    // Cleared so that a second call does not print the new text of an old error.
    dos_errno = 0;
}

// The listing error is cleared first, so that one left by an earlier command is not blamed on this
// word. Names found before a failure are thrown away, so the caller does not act on part of a
// directory.
int match_names(const char* word, string_vector& matches) {
    clear_listing_error();
    const bool found = glob_word(word, GLOB_DOS_NAMES, matches);
    if (const int error = listing_error()) {
        clear_listing_error();
        matches.clear();
        dos_errno = error;
        report_system_error(word);
        return -1;
    }
    return found ? 1 : 0;
}

// The command name goes in as word 0, because the parser starts at word 1 just as it does for a
// typed command. An unset or empty variable does nothing.
void apply_env_switches(const char* command_name, const char* variable_name, switch_parser parser) {
    const char* value = get_var(variable_name, static_cast<int>(std::strlen(variable_name)));
    if (!value || !*value) return;

    string_vector words{command_name, value};
    int count = split_fields(2, words, " \t\n");
    int index = parser(count, words);
    // The variable may hold switches only. With "/W FOO" the parser stops at FOO, index 2 of 3
    // words, and FOO is reported; a negative index was reported by the parser itself.
    if (index >= 0 && index < count) report_command_error(words[index].c_str(), DOS_MSG_TOO_MANY_PARAMETERS);
    if (index < 0 || index < count) {
        put_stdout("(Error occurred in environment variable)\n\n");
        stream_flush(dos_stdout);
    }
}

int wait_key() {
    // A prompt still in the buffer must be on the screen before the wait begins.
    stream_flush(dos_stdout);
    int key = dos_read_key();
    // From the console an extended key comes as 0 and then its scan code,
    // which is no letter typed (F7's is an `A`): the whole key reads as 0.
    if (key == 0 && dos_is_char_device(0)) {
        dos_read_key();
        return 0;
    }
    // Code 3 is Ctrl-C, which arrives here as a key and is turned into the -1 that callers take as
    // a stop.
    if (key != 3) return key & 0xFF;
    put_stdout("^C");
    newline_stdout();
    return -1;
}

int check_one_argument(int word_count, const string_vector& words) {
    if (word_count < 2) {
        report_command_error(nullptr, DOS_MSG_PARAMETER_MISSING);
        return 1;
    }
    if (word_count > 2) {
        report_command_error(words[2].c_str(), DOS_MSG_TOO_MANY_PARAMETERS);
        return 1;
    }
    return 0;
}

std::int16_t directory_command(int word_count, const string_vector& words,
                               int (*operation)(const char* path)) {
    if (check_one_argument(word_count, words)) return 1;
    if (operation(words[1].c_str()) < 0) {
        report_system_error(words[1].c_str());
        return 1;
    }
    return 0;
}

bool names_directory(const char* path) {
    file_status status;
    if (stat_path(path, &status) == 0) return is_directory_mode(status.mode);
    // `SUB\` names SUB, though no entry is found under that spelling.
    const char* last = sjis_find_last_char(path, '\\');
    if (last && last != path && last[1] == '\0' && !bare_drive_or_root(path)) {
        std::string trimmed(path, static_cast<std::size_t>(last - path));
        if (stat_path(trimmed.c_str(), &status) == 0) return is_directory_mode(status.mode);
    }
    // Neither a root nor a bare drive (its current directory) has an entry
    // of its own to find.
    int saved_errno = dos_errno;
    char full[DOS_PATH_MAX];
    bool found = canonical_path(path, full) && (full[3] == '\0' || bare_drive_or_root(path));
    dos_errno = saved_errno;
    return found;
}

int disk_free_space(const char* path, free_space_record* record) {
    *record = free_space_record{};
    // Drives count from 1 for A, so C gives 3. A path without a letter falls outside 1 to 26 and
    // fails without a DOS call, which is why the error code is set by hand below.
    int drive = ascii_upper(static_cast<unsigned char>(path[0])) - 'A' + 1;

    // The platform answers with whichever of the DOS calls (7303h on FAT32,
    // 36h otherwise) the drive supports.
    dos_free_space space;
    if (drive < 1 || drive > 26 || dos_get_free_space(drive, &space) < 0) {
        if (drive < 1 || drive > 26) dos_errno = DOS_ENOENT;
        record->bytes_per_cluster = 1024;
        return -1;
    }
    record->total_clusters = static_cast<std::int32_t>(space.total_clusters);
    record->free_clusters = static_cast<std::int32_t>(space.free_clusters);
    record->bytes_per_cluster = static_cast<std::int32_t>(space.sectors_per_cluster * space.bytes_per_sector);

    // Counts too large for 32 signed bits turn negative in the casts above, and a free count above
    // the total makes no sense either; both are treated as a failure.
    if (record->total_clusters <= 0 || record->bytes_per_cluster <= 0 || record->free_clusters < 0 ||
        record->free_clusters > record->total_clusters) {
        dos_errno = DOS_ENODEV;
        record->bytes_per_cluster = 1024;
        return -1;
    }
    return 0;
}

void print_free_bytes(std::int32_t free_clusters, std::int32_t bytes_per_cluster) {
    // A negative count is how dir marks a free space it could not find out.
    if (free_clusters < 0 || bytes_per_cluster <= 0) {
        shell_printf("%15.15s bytes", "?");
        return;
    }
    // Clusters per megabyte, rounded: 4096-byte clusters give 256. Counting in clusters avoids a
    // byte total that would overflow 32 bits on a large drive.
    std::int32_t per_megabyte = (MEGABYTE + bytes_per_cluster / 2) / bytes_per_cluster;
    if (per_megabyte == 0) {
        // Clusters of 2 MB and more: whole megabytes per cluster.
        std::uint32_t whole = static_cast<std::uint32_t>(free_clusters) *
                              static_cast<std::uint32_t>(bytes_per_cluster / MEGABYTE);
        shell_printf("%'12qd.%02qd MB", static_cast<std::int32_t>(whole & 0x7FFFFFFF), std::int32_t{0});
        return;
    }
    std::int32_t megabytes = free_clusters / per_megabyte;
    // Below 1024 MB the exact byte count fits in 32 bits: with 4096-byte clusters at most 262143 *
    // 4096 = 1073737728.
    if (megabytes < 1024) {
        shell_printf("%'15qd bytes", static_cast<std::int32_t>(free_clusters * bytes_per_cluster));
        return;
    }
    // The clusters beyond the last whole megabyte, cut to hundredths: 300000 clusters at 256 per
    // megabyte give 1171 MB and 224 left over, and 22400 / 256 is 87. The number fills 15 columns,
    // as the byte form does.
    std::int32_t hundredths = ((free_clusters - megabytes * per_megabyte) * 100) / per_megabyte;
    shell_printf("%'12qd.%02qd MB", megabytes, hundredths);
}
