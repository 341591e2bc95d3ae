#include "expand/glob.h"

#include <algorithm>
#include <cstring>

#include "fs/fs.h"
#include "expand/classify.h"
#include "platform/dos.h"
#include "support/path.h"
#include "support/strings.h"
#include "support/memory.h"

// ---------------------------------------------------------------- patterns

namespace {

bool is_quoted_class(scan_class cls) {
    return cls == SCAN_IN_SINGLE || cls == SCAN_IN_DOUBLE || cls == SCAN_IN_BACKQUOTE;
}

// A character as the matcher compares it: a Shift-JIS pair as one signed
// 16-bit word, any other byte upper-cased.
int character_value(const char* text, int i) {
    if (is_sjis_pair(text, static_cast<std::size_t>(i))) {
        return static_cast<std::int16_t>((static_cast<unsigned char>(text[i]) << 8) |
                                         static_cast<unsigned char>(text[i + 1]));
    }
    return ascii_upper(static_cast<unsigned char>(text[i]));
}

}  // namespace

bool prepare_pattern(const char* text, int length, prepared_pattern& pattern) {
    std::vector<pattern_element>& elements = pattern.elements;
    std::string& members = pattern.members;
    elements.clear();
    members.clear();
    pattern.leading_wildcard = false;
    const int end = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    // Every character gives at most one element, the literal `[` of an open
    // set at the end included.
    elements.reserve(static_cast<std::size_t>(end) + 1);

    std::size_t set_start = 0;  // where the open set's members begin
    bool in_set = false;
    bool skipping = false;  // rest of a set after a descending range
    int last_member = 0;     // the set's last member as a character
    bool has_member = false;
    char quote = 0;
    int i = 0;
    auto add_set = [&](std::size_t start) {
        elements.push_back({PATTERN_SET, start, members.size() - start});
    };
    auto malformed = [&]() {
        elements.clear();
        members.clear();
        return false;
    };
    while (i < end) {
        const scan_class cls = scan_char(text, i, end, 0, 0, quote);
        if (cls == SCAN_OPEN_QUOTE || cls == SCAN_CLOSE_QUOTE) {
            ++i;
            continue;
        }
        bool literal = is_quoted_class(cls);
        if (cls == SCAN_ESCAPE) {
            ++i;
            literal = true;
        }
        const int pair = cls == SCAN_DOUBLE_BYTE || (literal && i + 1 < end && is_sjis_pair(text, i));
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int width = pair ? 2 : 1;

        if (!in_set) {
            if (!literal && (c == '[' || c == '*' || c == '?')) {
                if (elements.empty()) {
                    pattern.leading_wildcard = true;
                }
                if (c == '[') {
                    in_set = true;
                    skipping = false;
                    has_member = false;
                    set_start = members.size();
                } else {
                    elements.push_back({c == '*' ? PATTERN_ANY_STRING : PATTERN_ANY_CHAR, 0, 0});
                }
            } else {
                const std::size_t start = members.size();
                if (pair) {
                    members.append(text + i, 2);
                } else {
                    members.push_back(static_cast<char>(ascii_upper(c)));
                }
                add_set(start);
            }
            i += width;
            continue;
        }

        // Inside a bracket set.
        const bool set_empty = members.size() == set_start;
        if (literal) {
            i += width;
            continue;
        }
        if (c == ']' && !pair) {
            if (set_empty) {
                return malformed();
            }
            if (!skipping && members.back() == '-') {
                members.push_back(']');
            } else {
                add_set(set_start);
                in_set = false;
            }
            ++i;
            continue;
        }
        if (skipping) {
            i += width;
            continue;
        }
        if (c == '!' && !pair && set_empty) {
            members.push_back('\0');
        } else if (c == '-' && !pair) {
            // Characters, not bytes, decide whether a range runs backwards:
            // a Shift-JIS range compares as the matcher will.
            // A lead byte that ends the text is a character of its own.
            const int m = i + 2 < end   ? character_value(text, i + 1)
                          : i + 1 < end ? ascii_upper(static_cast<unsigned char>(text[i + 1]))
                                        : 0;
            if (!set_empty && m != 0 && has_member && last_member > m) {
                skipping = true;
            } else if (set_empty && m != '-') {
                return malformed();
            } else {
                members.push_back('-');
                last_member = '-';
                has_member = true;
            }
        } else if (pair) {
            members.append(text + i, 2);
            last_member = character_value(text, i);
            has_member = true;
        } else {
            members.push_back(static_cast<char>(ascii_upper(c)));
            last_member = ascii_upper(c);
            has_member = true;
        }
        i += width;
    }

    if (in_set) {
        if (members.size() != set_start) {
            return malformed();
        }
        members.push_back('[');
        add_set(set_start);
    }
    return true;
}

void free_pattern(prepared_pattern& pattern) {
    pattern.elements.clear();
    pattern.members.clear();
    pattern.leading_wildcard = false;
}

namespace {

// Characters compare as signed 16-bit numbers: a Shift-JIS pair is its two
// bytes as one word, any other byte its own value.
int member_at(const char* s, std::size_t size, std::size_t& k) {
    if (k + 1 < size && is_sjis_pair(s, k)) {
        const int value = static_cast<std::int16_t>(
            (static_cast<unsigned char>(s[k]) << 8) | static_cast<unsigned char>(s[k + 1]));
        k += 2;
        return value;
    }
    return static_cast<unsigned char>(s[k++]);
}

bool set_holds(const char* members, std::size_t size, int c) {
    // A literal character, the most common element by far.
    if (size == 1 && members[0] != '\0') return static_cast<unsigned char>(members[0]) == c;
    const bool negated = size != 0 && members[0] == '\0';
    std::size_t k = negated ? 1 : 0;
    bool found = false;
    bool have_previous = false;
    int previous = 0;
    while (k < size && !found) {
        if (members[k] == '-' && have_previous && k + 1 < size) {
            ++k;
            const int high = member_at(members, size, k);
            found = previous <= c && c <= high;
            have_previous = false;
            continue;
        }
        previous = member_at(members, size, k);
        found = previous == c;
        have_previous = true;
    }
    return negated ? !found : found;
}

int next_name_char(const char* name, std::size_t& j) {
    if (is_sjis_pair(name, j)) {
        const int value = static_cast<std::int16_t>(
            (static_cast<unsigned char>(name[j]) << 8) | static_cast<unsigned char>(name[j + 1]));
        j += 2;
        return value;
    }
    return ascii_upper(static_cast<unsigned char>(name[j++]));
}

}  // namespace

// A `*` that fails to match the rest is retried one character later; only
// the last `*` seen needs retrying, since whatever an earlier one could take
// the later one can take as well.
namespace {

int match_elements(const prepared_pattern& pattern, std::size_t n, const char* name) {
    const std::vector<pattern_element>& p = pattern.elements;
    const char* members = pattern.members.data();
    constexpr std::size_t NO_STAR = static_cast<std::size_t>(-1);
    std::size_t k = 0;
    std::size_t j = 0;
    std::size_t star_k = NO_STAR;
    std::size_t star_j = 0;
    while (name[j] != '\0') {
        if (k < n && p[k].kind == PATTERN_ANY_STRING) {
            star_k = ++k;
            star_j = j;
            continue;
        }
        std::size_t after = j;
        const int c = next_name_char(name, after);
        if (k < n && (p[k].kind == PATTERN_ANY_CHAR ||
                      (p[k].kind == PATTERN_SET && set_holds(members + p[k].start, p[k].length, c)))) {
            ++k;
            j = after;
            continue;
        }
        if (star_k == NO_STAR) {
            return 0;
        }
        next_name_char(name, star_j);
        j = star_j;
        k = star_k;
    }
    while (k < n && p[k].kind == PATTERN_ANY_STRING) {
        ++k;
    }
    return k == n ? 1 : 0;
}

// The pattern ends in `.*`: a literal dot, then any string.
bool ends_in_dot_star(const prepared_pattern& pattern) {
    const std::vector<pattern_element>& p = pattern.elements;
    const std::size_t n = p.size();
    return n >= 2 && p[n - 1].kind == PATTERN_ANY_STRING && p[n - 2].kind == PATTERN_SET &&
           p[n - 2].length == 1 && pattern.members[p[n - 2].start] == '.';
}

}  // namespace

int match_pattern(const prepared_pattern& pattern, const char* name) {
    const std::size_t n = pattern.elements.size();
    if (match_elements(pattern, n, name)) return 1;
    // DOS reads NAME.* as "NAME with any extension or none": *.* is every
    // file, README included.
    return pattern.dos_names && ends_in_dot_star(pattern) && std::strchr(name, '.') == nullptr
               ? match_elements(pattern, n - 2, name)
               : 0;
}

int match_name(const prepared_pattern* pattern, const char* name, int dot_rule) {
    if (pattern == nullptr) {
        return 0;
    }
    if (dot_rule && pattern->leading_wildcard && name[0] == '.') {
        return 0;
    }
    return match_pattern(*pattern, name);
}

// ---------------------------------------------------------------- file names

namespace {

struct glob_state {
    const char* pattern;      // rest of the word
    std::string result_path;  // as the word is given back
    std::string fs_path;      // as the platform is asked
    char quote = 0;
    int mode = 1;
    bool dos_names = false;
};

bool is_directory_path(const std::string& path) {
    file_status status;
    return stat_path(path.c_str(), &status) == 0 && is_directory_mode(status.mode);
}

// A drive's root has no directory entry of its own, so `.\*` at the root
// finds no `.` to descend into unless the root is recognised as such.
bool is_root_directory(const std::string& path) {
    char full[PATH_BUFFER];
    const int saved_errno = dos_errno;
    const bool root = canonical_path(path.c_str(), full) != nullptr && full[3] == '\0';
    dos_errno = saved_errno;
    return root;
}

bool is_bare_drive(const std::string& path) {
    return path.size() == 2 && drive_letter_of(path.c_str()) != 0;
}

// `C:*.TXT` names the current directory of C:, not its root, so no
// separator may come between the drive and the names found there.
bool is_drive_relative(const glob_state& g) {
    return is_bare_drive(g.fs_path) && g.result_path.size() == 2;
}

void glob_walk(glob_state& g, string_vector& results) {
    for (;;) {
        // 1. The whole word is used up.
        if (*g.pattern == '\0') {
            if (!g.result_path.empty()) {
                results.push_back(std::move(g.result_path));
                g.result_path.clear();
            }
            return;
        }

        // 2.
        const std::size_t result_length = g.result_path.size();
        const std::size_t fs_length = g.fs_path.size();
        const char quote_at_start = g.quote;
        if (!g.result_path.empty() && !is_drive_relative(g)) {
            g.fs_path.push_back('\\');
        }

        // 3. One segment, up to an unquoted backslash.
        const char* segment = g.pattern;
        int stars = 0;
        bool general_wildcard = false;
        bool plain_stars_only = true;
        int i = 0;
        bool separator = false;
        // A drive prefix without a backslash is a segment of its own.
        const bool drive_segment = result_length == 0 && g.quote == 0 && drive_letter_of(segment) != 0 &&
                                   segment[2] != '\\' && segment[2] != '\0';
        if (drive_segment) {
            g.result_path.assign(segment, 2);
            g.fs_path.assign(segment, 2);
            i = 2;
        }
        for (; !drive_segment && segment[i] != '\0'; ++i) {
            const scan_class cls = scan_char(segment, i, -1, 0, 0, g.quote);
            const char c = segment[i];
            switch (cls) {
            case SCAN_OPEN_QUOTE:
            case SCAN_CLOSE_QUOTE:
                if (g.mode != 1) {
                    g.result_path.push_back(c);
                }
                plain_stars_only = false;
                continue;
            case SCAN_DOUBLE_BYTE:
                g.result_path.append(segment + i, 2);
                g.fs_path.append(segment + i, 2);
                ++i;
                plain_stars_only = false;
                continue;
            case SCAN_ESCAPE:
                ++i;
                g.result_path.push_back(segment[i]);
                g.fs_path.push_back(segment[i]);
                plain_stars_only = false;
                continue;
            case SCAN_PLAIN:
                if (c == '\\') {
                    separator = true;
                    break;
                }
                if (c == '*' && !general_wildcard) {
                    ++stars;
                } else if (c == '?' || c == '[') {
                    general_wildcard = true;
                }
                if (c != '*') {
                    plain_stars_only = false;
                }
                g.result_path.push_back(c);
                g.fs_path.push_back(c);
                continue;
            default:
                g.result_path.push_back(c);
                g.fs_path.push_back(c);
                plain_stars_only = false;
                continue;
            }
            break;  // the separator
        }
        const int segment_length = i;
        const char quote_at_end = g.quote;

        // 4.
        if (separator) {
            g.result_path.push_back('\\');
        }

        // 5. A literal segment must exist (and be a directory before a `\`).
        if (stars == 0 && !general_wildcard) {
            // A drive prefix has no directory entry to find, so `C:\*.TXT`
            // could never match; whether the drive is there shows when the
            // next level is listed.
            const bool drive_prefix = result_length == 0 && g.fs_path.size() == 2 &&
                                      drive_letter_of(g.fs_path.c_str()) != 0;
            if (!drive_prefix && g.fs_path.size() != fs_length + (result_length != 0 ? 1 : 0)) {
                file_status status;
                if (stat_path(g.fs_path.c_str(), &status) != 0) {
                    if (!separator || !is_root_directory(g.fs_path)) {
                        return;
                    }
                } else if (separator && !is_directory_mode(status.mode)) {
                    return;
                }
            }
            g.pattern = segment + segment_length + (separator ? 1 : 0);
            continue;
        }

        // 6.
        const bool recursive = separator && plain_stars_only && segment_length == 2 && stars == 2;
        g.result_path.resize(result_length);
        g.fs_path.resize(fs_length);
        prepared_pattern pattern;
        if (recursive) {
            glob_state zero_levels = g;
            zero_levels.pattern = segment + segment_length + 1;
            zero_levels.quote = quote_at_end;
            glob_walk(zero_levels, results);
            g.quote = quote_at_start;
        } else {
            std::string raw;
            if (quote_at_start != 0) {
                raw.push_back(quote_at_start);
            }
            raw.append(segment, segment_length);
            if (quote_at_end != 0) {
                raw.push_back(quote_at_end);
            }
            if (!prepare_pattern(raw.data(), static_cast<int>(raw.size()), pattern)) {
                return;
            }
            pattern.dos_names = g.dos_names;
            g.pattern = segment + segment_length + (separator ? 1 : 0);
        }

        // 7. List the directory.
        // A bare drive is its current directory: `C:\*` lists the root.
        const bool drive_relative = is_drive_relative(g);
        const bool drive_root = is_bare_drive(g.fs_path) && !drive_relative;
        if (drive_root) {
            g.fs_path.push_back('\\');
        }
        const char* directory = !g.fs_path.empty() ? g.fs_path.c_str()
                                : !g.result_path.empty() ? "\\"
                                                         : ".";
        dir_ptr listing(open_dir(directory));
        if (!listing) {
            return;
        }
        if (!drive_root && !drive_relative && (!g.fs_path.empty() || !g.result_path.empty())) {
            g.fs_path.push_back('\\');
        }

        // 8.
        while (const char* name = read_dir(listing.get())) {
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                continue;
            }
            const bool qualifies = recursive ? name[0] != '.' : match_name(&pattern, name, 1) != 0;
            if (!qualifies) {
                continue;
            }
            glob_state copy = g;
            copy.result_path.append(name);
            copy.fs_path.append(name);
            if (separator) {
                if (is_directory_path(copy.fs_path)) {
                    copy.result_path.push_back('\\');
                    glob_walk(copy, results);
                }
            } else {
                results.push_back(std::move(copy.result_path));
            }
        }
        return;
    }
}

// Bytes that may make a word more than plain text: quote characters, the
// escape, the wildcards, and NUL (quote removal ends the word there). A word
// with none of them is its own glob result and unchanged by quote removal,
// which lets the common case skip both.
struct special_bytes {
    bool member[256] = {};
    constexpr special_bytes() {
        member[0] = true;
        for (const char* p = "'\"`%*?["; *p; ++p) member[static_cast<unsigned char>(*p)] = true;
    }
};

constexpr special_bytes glob_special;

bool is_plain_text(const std::string& word) {
    for (const char c : word)
        if (glob_special.member[static_cast<unsigned char>(c)]) return false;
    return true;
}

bool has_plain_wildcard(const char* word) {
    char quote = 0;
    for (int i = 0; word[i] != '\0'; ++i) {
        const scan_class cls = scan_char(word, i, -1, 0, 0, quote);
        if (cls == SCAN_DOUBLE_BYTE || cls == SCAN_ESCAPE) {
            ++i;
        } else if (cls == SCAN_PLAIN && (word[i] == '*' || word[i] == '?' || word[i] == '[')) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool glob_word(const char* word, int mode, string_vector& results) {
    results.clear();
    glob_state g;
    g.pattern = word;
    g.mode = mode & GLOB_UNQUOTE;
    g.dos_names = (mode & GLOB_DOS_NAMES) != 0;
    glob_walk(g, results);
    if (results.empty()) {
        return false;
    }
    if (results.size() > 1) {
        std::sort(results.begin(), results.end(), [](const std::string& a, const std::string& b) {
            return compare_nocase(a.c_str(), b.c_str()) < 0;
        });
    }
    return true;
}

std::int16_t glob_words(std::int16_t count, string_vector& words, int mode) {
    const expand_flags unquote = mode == 1 ? EXPAND_REMOVE_QUOTES : 0;
    string_vector matches;
    std::size_t i = 0;
    while (i < static_cast<std::size_t>(count)) {
        if (is_plain_text(words[i])) {
            ++i;
            continue;
        }
        // Without a wildcard the walk could only give the word back
        // unquoted, so the status checks are not worth making.
        if (!has_plain_wildcard(words[i].c_str()) || !glob_word(words[i].c_str(), mode, matches)) {
            remove_quotes(words[i], unquote);
            ++i;
            continue;
        }
        const std::size_t k = matches.size();
        words[i] = std::move(matches[0]);
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     std::make_move_iterator(matches.begin() + 1), std::make_move_iterator(matches.end()));
        count = checked_count(static_cast<std::size_t>(count) + k - 1);
        i += k;
    }
    return count;
}
