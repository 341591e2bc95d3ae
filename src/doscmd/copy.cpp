#include "doscmd/copy.h"

#include <cstring>
#include <memory>
#include <string>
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

std::uint8_t copy_settings;

namespace {

constexpr std::uint8_t MODE_MASK = COPY_BINARY | COPY_ASCII;
constexpr char CTRL_Z = 0x1A;
constexpr int CREATE_MODE = 0x1B6;

// How the target word names its files.
enum : std::uint8_t {
    TARGET_APPEND,   // source names go after it (a directory, or nothing)
    TARGET_PATTERN,  // its last component is a name pattern
    TARGET_FIXED,    // one file
};

// A mode of 0 means that no switch applied to the part, which leaves the choice to copy_settings.
// The matches are kept here so that concatenate can expand all parts before it opens the target.
struct copy_part {
    std::string name;
    std::uint8_t mode = 0;
    string_vector matches;
};

struct copy_target {
    char path[DOS_PATH_MAX] = "";
    char* end = path;     // where names are appended or patterns applied
    std::string pattern;  // TARGET_PATTERN: the last component
    std::uint8_t kind = TARGET_APPEND;
    std::uint8_t mode = 0;
};

// A result of 0 is possible when no switch was given at all. It reads in blocks like binary mode
// and writes no closing Ctrl-Z, since both places test for COPY_ASCII.
int effective_mode(int mode) { return mode ? mode : (copy_settings & MODE_MASK); }

bool exists(const char* path, file_status* status) { return stat_path(path, status) == 0; }

// A trailing /A or /B sets the mode of a part or of the target.
int apply_part_switch(std::string& name) {
    std::size_t n = name.size();
    if (n < 2 || name[n - 2] != '/') return 0;
    int letter = ascii_upper(static_cast<unsigned char>(name[n - 1]));
    // Other letters leave the name untouched, so a path such as DIR/X keeps its last component.
    // NOTES.TXT/a becomes NOTES.TXT with COPY_ASCII.
    if (letter != 'A' && letter != 'B') return 0;
    name.resize(n - 2);
    return letter == 'B' ? COPY_BINARY : COPY_ASCII;
}

// The first + after the first character is the last character of the word.
bool ends_in_plus(const std::string& word) {
    std::size_t plus = word.find('+', 1);
    return plus != std::string::npos && plus == word.size() - 1;
}

// -1, with the error number, when the closing Ctrl-Z could not be written.
int close_copy_target(int fd, int mode) {
    int saved_errno = dos_errno;
    int result = 0;
    // A write that fails with dos_errno 0 was interrupted and is not counted as a failure here. In
    // the other cases the number from before the call is put back, so that closing the file does
    // not hide an earlier error.
    if (effective_mode(mode) == COPY_ASCII && write_all(fd, &CTRL_Z, 1) < 0 && dos_errno != 0) {
        saved_errno = dos_errno;
        result = -1;
    }
    close_unless_standard(fd);
    dos_errno = saved_errno;
    return result;
}

bool same_file(const char* a, const char* b) {
    char a_canonical[DOS_PATH_MAX];
    char b_canonical[DOS_PATH_MAX];
    return canonical_path(a, a_canonical) && canonical_path(b, b_canonical) &&
           compare_nocase(a_canonical, b_canonical) == 0;
}

// The Overwrite question: single keys, the answer echoed under the cursor,
// Enter to confirm. 1 to overwrite, 0 not to.
int ask_overwrite(const char* target) {
    shell_fprintf(dos_stderr, "Overwrite %K (Yes/No/All)?", target);
    stream_flush(dos_stderr);
    int answer = 0;
    for (;;) {
        int key = wait_key();
        if (key < 0) {
            copy_settings |= COPY_ABORTED;
            return 0;
        }
        // The test for a nonzero key is needed because strchr also finds the terminating null. A
        // later letter replaces an earlier one, its echo overprinting the old letter, and Enter is
        // ignored until a letter has been typed.
        if (key && std::strchr("ynaYNA", key)) {
            char echo[3] = {static_cast<char>(key), '\b', '\0'};
            put_stderr(echo, 0);
            stream_flush(dos_stderr);
            answer = ascii_upper(key);
        } else if ((key == '\r' || key == '\n') && answer) {
            newline_flush(dos_stderr);
            break;
        }
    }
    if (answer == 'N') return 0;
    // All is remembered in copy_settings, so the remaining targets of this command are overwritten
    // without a question.
    if (answer == 'A') copy_settings |= COPY_OVERWRITE;
    return 1;
}

// A descriptor (> 0), 0 when the target is not to be written, -1 on
// failure (dos_errno 0: the source is the target).
int open_copy_target(const char* target, const char* source) {
    file_status status;
    bool target_exists = exists(target, &status);
    // This must come before the opening at the end, where DOS_O_TRUNC would empty the source.
    // concatenate passes a null source because it has already compared the target with all its
    // matches.
    if (target_exists && source && same_file(target, source)) {
        dos_errno = 0;
        return -1;
    }
    bool asked = false;
    if (!(copy_settings & COPY_OVERWRITE) && target_exists) {
        // The target is opened for reading just to learn whether it is a device such as CON. A
        // device holds nothing to overwrite, so no question is asked.
        int fd = dos_open(target, DOS_O_RDONLY);
        if (fd < 0) return -1;
        bool device = dos_is_char_device(fd);
        dos_close(fd);
        if (!device) {
            asked = true;
            if (!ask_overwrite(target)) return 0;
        }
    }
    if (!asked && source && (copy_settings & COPY_SEVERAL)) {
        shell_printf("%K\n", source);
        stream_flush(dos_stdout);
    }
    // Verification reads the data back through the same descriptor, which therefore needs read
    // access too.
    int access = (copy_settings & COPY_VERIFY) ? DOS_O_RDWR : DOS_O_WRONLY;
    return dos_open(target, access | DOS_O_CREAT | DOS_O_TRUNC, CREATE_MODE);
}

// Reads back what was just written and compares it.
int verify_piece(int fd, long start, const char* written, long count) {
    // The buffers live in the heap: on DOS the data segment is the stack's.
    const std::unique_ptr<char[]> owned(new char[COPY_BUFFER_SIZE]);
    char* check = owned.get();
    if (dos_lseek(fd, start, DOS_SEEK_SET) < 0) return -1;
    long got = 0;
    while (got < count) {
        long n = read_interruptible(fd, check + got, static_cast<unsigned long>(count - got));
        if (n < 0) return -1;
        if (n == 0) break;
        got += n;
    }
    if (got != count || std::memcmp(check, written, static_cast<std::size_t>(count)) != 0) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    return 0;
}

// An interrupted read or write fails with dos_errno 0 while Ctrl-C is
// pending; it is not retried and not reported.
bool interrupted() { return dos_errno == 0; }

// Each attempt starts at the same offset, so a retry overwrites what a failed one left behind.
// Without a known offset, as on a descriptor that cannot seek, the first failure is final. There
// are at most COPY_RETRIES attempts, and a failed verification uses one up like a failed write.
int write_piece(int fd, const char* buffer, long count, bool verify) {
    long start = dos_lseek(fd, 0, DOS_SEEK_CUR);
    for (int attempt = 0;; ++attempt) {
        int result = write_all(fd, buffer, static_cast<unsigned long>(count));
        if (result == 0 && verify) result = verify_piece(fd, start, buffer, count);
        if (result == 0) return 0;
        if (interrupted() || attempt + 1 >= COPY_RETRIES || start < 0) return -1;
        if (dos_lseek(fd, start, DOS_SEEK_SET) < 0) return -1;
    }
}

long read_piece(int fd, char* buffer, int mode, copy_progress& progress) {
    long start = dos_lseek(fd, 0, DOS_SEEK_CUR);
    for (int attempt = 0;; ++attempt) {
        copy_progress before = progress;
        long n = read_copy_chunk(fd, buffer, COPY_BUFFER_SIZE, mode, &progress);
        if (n >= 0) return n;
        // The progress goes back together with the file position, so that a retry reads the chunk
        // under the same conditions as the first attempt.
        progress = before;
        if (interrupted() || attempt + 1 >= COPY_RETRIES || start < 0) return -1;
        if (dos_lseek(fd, start, DOS_SEEK_SET) < 0) return -1;
    }
}

// 1 copied, 0 skipped, -1 failed (dos_errno 0: onto itself; negative:
// interrupted, nothing to report).
int copy_one_file(const char* source, const char* target, const file_status& status, int source_mode,
                  int target_mode, int concatenation_fd) {
    const std::unique_ptr<char[]> owned(new char[COPY_BUFFER_SIZE]);
    char* buffer = owned.get();
    int in = dos_open(source, DOS_O_RDONLY);
    if (in < 0) return -1;
    int out = concatenation_fd;
    if (out < 0) {
        out = open_copy_target(target, source);
        if (out <= 0) {
            int saved_errno = dos_errno;
            dos_close(in);
            dos_errno = saved_errno;
            return out;
        }
    }

    bool target_device = dos_is_char_device(out);
    copy_progress progress;
    int mode = source_mode;
    if (dos_is_char_device(in) || target_device) mode = COPY_ASCII;
    if (!dos_is_char_device(in)) progress.expected_size = status.size;
    bool verify = (copy_settings & COPY_VERIFY) && !target_device;

    int result = 0;
    for (;;) {
        long n = read_piece(in, buffer, mode, progress);
        if (n < 0) {
            result = -1;
            break;
        }
        if (n == 0) break;
        progress.bytes_read += static_cast<std::int32_t>(n);
        if (write_piece(out, buffer, n, verify) < 0) {
            result = -1;
            break;
        }
    }
    if (result < 0 && interrupted()) dos_errno = -1;

    if (concatenation_fd < 0 && close_copy_target(out, target_mode) < 0 && result == 0) result = -1;
    int saved_errno = dos_errno;
    dos_close(in);
    dos_errno = saved_errno;

    if (result < 0) {
        if (concatenation_fd < 0 && !target_device) dos_unlink(target);
        dos_errno = saved_errno;
        return -1;
    }
    if (!target_device) {
        set_file_time(target, file_times{status.access_time, status.modification_time});
        dos_errno = 0;
    }
    return 1;
}

void report_copy_failure(const char* match) {
    if (dos_errno == 0) report_command_error(match, DOS_MSG_COPY_ONTO_ITSELF);
    else report_system_error(match);
}

// Splits the source text at every +. false after reporting a text that ends
// in its only +.
bool split_parts(const std::string& text, std::vector<copy_part>& parts) {
    std::size_t start = 0;
    for (;;) {
        std::size_t plus = text.find('+', start);
        parts.emplace_back();
        parts.back().name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    // A trailing + leaves an empty last part. For A+ that makes two parts and the command is
    // refused; for A+B+ there are three, and the empty one is dropped. Empty parts elsewhere stay
    // in the list and are skipped by concatenate.
    if (parts.size() > 1 && parts.back().name.empty()) {
        if (parts.size() == 2) {
            report_command_error(parts[0].name.c_str(), DOS_MSG_COPY_ONTO_ITSELF);
            return false;
        }
        parts.pop_back();
    }
    return true;
}

void set_up_target(copy_target& target, const std::string& word) {
    if (word.size() >= DOS_PATH_MAX) {
        std::memcpy(target.path, word.data(), DOS_PATH_MAX - 1);
        target.path[DOS_PATH_MAX - 1] = '\0';
    } else {
        std::strcpy(target.path, word.c_str());
    }
    target.end = target.path + std::strlen(target.path);
    if (word.empty()) {
        target.kind = TARGET_APPEND;
        return;
    }
    if (names_directory(target.path)) {
        target.kind = TARGET_APPEND;
        target.end = terminate_dir_path(target.path);
        return;
    }
    file_status status;
    if (exists(target.path, &status)) {
        target.kind = TARGET_FIXED;
        return;
    }
    char* last = const_cast<char*>(base_name(target.path));
    if (has_wildcard(last)) {
        target.kind = TARGET_PATTERN;
        target.pattern = last;
        target.end = last;
        *last = '\0';
    } else if (!*last) {
        target.kind = TARGET_APPEND;
    } else {
        target.kind = TARGET_FIXED;
    }
}

// The target of one match: built from the pattern, appended, or fixed.
// -1 (error 34) when the name does not fit after the target's directory.
int target_name(copy_target& target, const copy_part& part, const char* match) {
    if (target.kind == TARGET_FIXED) return 0;
    *target.end = '\0';
    if (target.kind == TARGET_PATTERN) {
        char name[DOS_PATH_MAX];
        apply_name_pattern(name, base_name(match), target.pattern.c_str(), part.name.c_str());
        return append_to_path(target.path, target.end, name) < 0 ? -1 : 0;
    }
    return append_to_path(target.path, target.end, base_name(match)) < 0 ? -1 : 0;
}

// All sources go into one target. Every part is expanded before the target
// is opened, so a target that is also a source is refused before it could
// be truncated, and a target created here is never read as a source.
int concatenate(std::vector<copy_part>& parts, copy_target& target, std::int32_t& count) {
    // Joined files are treated as text unless a switch says otherwise. Parts and target that carry
    // mode 0 pick this up later through effective_mode, so it has to be set before anything is
    // read or closed.
    if (!(copy_settings & MODE_MASK)) copy_settings |= COPY_ASCII;
    const copy_part* first = nullptr;
    for (copy_part& part : parts) {
        if (part.name.empty()) continue;
        const int found = match_names(part.name.c_str(), part.matches);
        if (found < 0) return 1;
        // The first match found names the joined file when the target is a directory or a pattern,
        // even if earlier parts matched nothing.
        if (found > 0 && !first) first = &part;
    }
    // A lone source without a match is an error. With several parts, none of them matching gives
    // status 0 and a count of 0.
    if (!first) {
        if (parts.size() == 1) {
            report_command_error(parts[0].name.c_str(), DOS_MSG_FILE_NOT_FOUND);
            return 1;
        }
        return 0;
    }
    if (target_name(target, *first, first->matches[0].c_str()) < 0) {
        report_system_error(first->matches[0].c_str());
        return 1;
    }

    file_status status;
    if (exists(target.path, &status)) {
        for (const copy_part& part : parts) {
            for (const std::string& match : part.matches) {
                if (same_file(target.path, match.c_str())) {
                    report_command_error(match.c_str(), DOS_MSG_COPY_ONTO_ITSELF);
                    return 1;
                }
            }
        }
    }
    int fd = open_copy_target(target.path, nullptr);
    if (fd < 0) {
        report_copy_failure(target.path);
        return 1;
    }
    if (fd == 0) return 0;

    int result = 0;
    bool copied = false;
    for (const copy_part& part : parts) {
        for (const std::string& match : part.matches) {
            if (copy_settings & COPY_ABORTED) break;
            if (stat_path(match.c_str(), &status) < 0) {
                report_system_error(match.c_str());
                result = 1;
                break;
            }
            if (is_directory_mode(status.mode)) continue;
            int one = copy_one_file(match.c_str(), target.path, status, part.mode, target.mode, fd);
            if (one < 0) {
                if (dos_errno < 0) copy_settings |= COPY_ABORTED;
                report_copy_failure(match.c_str());
                result = 1;
                break;
            }
            if (one > 0) copied = true;
        }
        if (result) break;
    }
    // The descriptor must be asked before it is closed, since the answer decides whether a failed
    // result is removed from disk. However many sources went in, the joined file counts as one.
    bool device = dos_is_char_device(fd);
    if (close_copy_target(fd, target.mode) < 0 && result == 0) {
        report_system_error(target.path);
        result = 1;
    }
    if (result && !device) {
        dos_unlink(target.path);
        dos_errno = 0;
    } else if (copied) {
        ++count;
    }
    return result;
}

// The first failure ends the loop, and the files already copied stay in place and stay counted. A
// declined overwrite returns 0 from copy_one_file, which adds nothing to count and lets the next
// match proceed.
int copy_each(copy_part& part, copy_target& target, std::int32_t& count) {
    if (int found = match_names(part.name.c_str(), part.matches); found <= 0) {
        if (found == 0) report_command_error(part.name.c_str(), DOS_MSG_FILE_NOT_FOUND);
        return 1;
    }
    for (const std::string& match : part.matches) {
        if (copy_settings & COPY_ABORTED) break;
        file_status status;
        if (stat_path(match.c_str(), &status) < 0) {
            report_system_error(match.c_str());
            return 1;
        }
        if (is_directory_mode(status.mode)) continue;
        if (target_name(target, part, match.c_str()) < 0) {
            report_system_error(match.c_str());
            return 1;
        }
        int one = copy_one_file(match.c_str(), target.path, status, part.mode, target.mode, -1);
        if (one < 0) {
            if (dos_errno < 0) copy_settings |= COPY_ABORTED;
            report_copy_failure(match.c_str());
            return 1;
        }
        count += one;
    }
    return 0;
}

}  // namespace

int copy_parse_switches(int word_count, const string_vector& words) {
    int i = 1;
    for (; i < word_count && words[i][0] == '/'; ++i) {
        std::string word = words[i];
        to_upper_in_place(word.data());
        if (word.size() < 2 || word.size() > 3 || (word[1] == '-' && word != "/-Y")) {
            report_command_error(word.c_str(), DOS_MSG_INVALID_SWITCH);
            return -1;
        }
        switch (word[1]) {
        case '-':
            copy_settings &= static_cast<std::uint8_t>(~COPY_OVERWRITE);
            break;
        case 'Y':
            copy_settings |= COPY_OVERWRITE;
            break;
        case 'V':
            copy_settings |= COPY_VERIFY;
            break;
        case 'B':
            copy_settings = static_cast<std::uint8_t>((copy_settings & ~COPY_ASCII) | COPY_BINARY);
            break;
        case 'A':
            copy_settings = static_cast<std::uint8_t>((copy_settings & ~COPY_BINARY) | COPY_ASCII);
            break;
        default:
            break;
        }
    }
    return i;
}

namespace {

// Where the part of the name that a `*` of the target pattern copies ends:
// where the name and the source pattern share their tail, letter case
// aside as in DOS names. A source without wildcards fixes nothing, so the
// `*` copies the rest.
std::size_t variable_part_end(const char* name, std::size_t at, const char* source_pattern) {
    std::size_t end = std::strlen(name);
    if (!has_wildcard(source_pattern)) return end;
    std::size_t source_end = std::strlen(source_pattern);
    // Comparing runs backwards from both ends until the characters differ. For REPORT1.TXT against
    // REP*.TXT the shared tail is .TXT, then 1 meets *, so the end is 7. It does not go back
    // before at, where the star begins.
    while (end > at && source_end > 0 &&
           ascii_upper(static_cast<unsigned char>(name[end - 1])) ==
               ascii_upper(static_cast<unsigned char>(source_pattern[source_end - 1]))) {
        --end;
        --source_end;
    }
    return end;
}

}  // namespace

char* apply_name_pattern(char* destination, const char* name, const char* target_pattern,
                         const char* source_pattern) {
    char* out = destination;
    char* limit = destination + DOS_PATH_MAX - 1;
    std::size_t length = std::strlen(name);
    const char* last_dot = sjis_find_last_char(name, '.');
    std::size_t extension_dot = last_dot ? static_cast<std::size_t>(last_dot - name) : length;
    std::size_t at = 0;
    auto copy_char = [&](const char* s, std::size_t i) -> std::size_t {
        std::size_t width = is_sjis_pair(s, i) ? 2 : 1;
        if (out + width <= limit) {
            std::memcpy(out, s + i, width);
            out += width;
        }
        return width;
    };
    // Stem and extension are matched separately, as in DOS names: a
    // character of the pattern's stem never moves into the name's extension.
    auto skip_char = [&]() {
        if (at < length && at != extension_dot) at += is_sjis_pair(name, at) ? 2 : 1;
    };

    for (std::size_t p = 0; target_pattern[p];) {
        char c = target_pattern[p];
        if (c == '?') {
            if (at < length && at != extension_dot) at += copy_char(name, at);
            ++p;
        } else if (c == '*') {
            ++p;
            if (at >= length) continue;
            bool before_dot = target_pattern[p] == '.';
            std::size_t end;
            if (at <= extension_dot) {
                end = variable_part_end(name, at, source_pattern);
                if (before_dot && end > extension_dot) end = extension_dot;
            } else {
                const char* source_dot = sjis_find_last_char(source_pattern, '.');
                end = variable_part_end(name, at, source_dot ? source_dot + 1 : "");
            }
            while (at < end) at += copy_char(name, at);
            if (target_pattern[p] != '.') break;
            if (at < length) at += is_sjis_pair(name, at) ? 2 : 1;
        } else if (c == '.') {
            p += copy_char(target_pattern, p);
            // A name without a dot has an empty extension: what is left of
            // its stem never moves behind the pattern's dot.
            if (at <= extension_dot) at = extension_dot < length ? extension_dot + 1 : length;
        } else {
            p += copy_char(target_pattern, p);
            skip_char();
        }
    }
    // DOS names never end in a dot: `X.*` for README is X.
    if (out - destination > 1 && out[-1] == '.' && out[-2] != '.') --out;
    *out = '\0';
    return destination;
}

long read_copy_chunk(int fd, char* buffer, int size, int mode, copy_progress* progress) {
    if (progress->complete) return 0;
    // Reading stops once the size the file had at the start has been reached, even if the file has
    // grown since. The caller adds each chunk to bytes_read, and this test depends on it.
    if (progress->expected_size >= 0 && progress->bytes_read >= progress->expected_size) return 0;
    auto short_file = [&](long got) {
        // A file that ends before its expected size has failed. With 100 bytes expected and 60
        // present, the first call returns the 60 and the next one fails with DOS_ENODEV.
        if (progress->expected_size >= 0 && progress->bytes_read + got < progress->expected_size) {
            dos_errno = DOS_ENODEV;
            return true;
        }
        return false;
    };

    if (effective_mode(mode) != COPY_ASCII) {
        long n = read_interruptible(fd, buffer, static_cast<unsigned long>(size));
        if (n == 0 && short_file(0)) return -1;
        return n;
    }

    long got = 0;
    while (got < size) {
        char c;
        long n = read_interruptible(fd, &c, 1);
        if (n < 0) return -1;
        if (n == 0) {
            // A short file fails on the call that finds nothing more.
            if (got == 0 && short_file(0)) return -1;
            if (!short_file(got)) progress->complete = true;
            break;
        }
        if (c == CTRL_Z) {
            // The rest of the line after the end mark is dropped.
            do {
                n = read_interruptible(fd, &c, 1);
            } while (n > 0 && c != '\n');
            if (n < 0) return -1;
            // The end mark makes the source complete whatever its size, so stopping early is not
            // taken for a short file. The bytes before the mark are still returned, and the next
            // call gives 0.
            progress->complete = true;
            break;
        }
        buffer[got++] = c;
    }
    return got;
}

std::int16_t copy(int word_count, const string_vector& words) {
    copy_settings = 0;
    apply_env_switches(words[0].c_str(), "COPYCMD", copy_parse_switches);
    int first = copy_parse_switches(word_count, words);
    if (first < 0) return 1;
    if (first >= word_count) {
        report_command_error(nullptr, DOS_MSG_PARAMETER_MISSING);
        return 1;
    }

    // The source text runs on over words joined by + or carrying switches.
    std::string source = words[first];
    int next = first + 1;
    while (next < word_count &&
           (ends_in_plus(words[next - 1]) || words[next][0] == '+' || words[next][0] == '/')) {
        source += words[next++];
    }
    bool target_given = next < word_count;
    std::string target_word = target_given ? words[next] : std::string();

    std::vector<copy_part> parts;
    clear_listing_error();
    if (!split_parts(source, parts)) return 1;
    std::uint8_t mode = copy_settings & MODE_MASK;
    for (copy_part& part : parts) {
        if (int own = apply_part_switch(part.name)) mode = static_cast<std::uint8_t>(own);
        part.mode = mode;
    }
    copy_target target;
    int own = apply_part_switch(target_word);
    target.mode = static_cast<std::uint8_t>(own ? own : mode);
    set_up_target(target, target_word);

    if (parts.size() == 1) {
        copy_part& part = parts[0];
        file_status status;
        if (names_directory(part.name.c_str())) {
            char all[DOS_PATH_MAX];
            join_path(all, part.name.c_str(), "*");
            part.name = all;
        } else if (!target_given) {
            string_vector matches;
            if (exists(part.name.c_str(), &status) || glob_word(part.name.c_str(), GLOB_DOS_NAMES, matches)) {
                report_command_error(part.name.c_str(), DOS_MSG_COPY_ONTO_ITSELF);
                return 1;
            }
        }
    }

    bool wildcards = parts.size() == 1 && has_wildcard(parts[0].name.c_str());
    if (parts.size() > 1 || wildcards) copy_settings |= COPY_SEVERAL;
    std::int32_t count = 0;
    int result;
    if (parts.size() > 1 || (wildcards && target.kind == TARGET_FIXED)) {
        result = concatenate(parts, target, count);
    } else {
        result = copy_each(parts[0], target, count);
    }

    // A copy stopped by Ctrl-C, also at the Overwrite question, failed; so
    // did one that could not read a directory or a status it needed.
    if (copy_settings & COPY_ABORTED) result = 1;
    if (const int error = listing_error(); error != 0 && result == 0) {
        dos_errno = error;
        report_system_error(nullptr);
        result = 1;
    }
    // A 32-bit count: more files than a 16-bit one holds may be copied.
    if (!(copy_settings & COPY_ABORTED)) shell_printf("%9ld file(s) copied\n", count);
    stream_flush(dos_stdout);
    return static_cast<std::int16_t>(result);
}
