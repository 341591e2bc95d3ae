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

// A Shift-JIS pair that lies wholly before `end`.
bool pair_within(const char* text, int i, int end) {
    return i + 1 < end && is_sjis_pair(text, static_cast<std::size_t>(i));
}

// A character as the matcher compares it: a Shift-JIS pair as one signed
// 16-bit word, any other byte upper-cased.
int character_value(const char* text, int i, int end) {
    if (pair_within(text, i, end)) {
        return static_cast<std::int16_t>((static_cast<unsigned char>(text[i]) << 8) |
                                         static_cast<unsigned char>(text[i + 1]));
    }
    return ascii_upper(static_cast<unsigned char>(text[i]));
}

// One character of the pattern text as the builder sees it.
struct pattern_char {
    unsigned char c = 0;
    bool literal = false;  // quoted or escaped
    bool pair = false;     // a Shift-JIS pair: c and the byte after it
    int width = 1;
};

// Builds a prepared pattern one character at a time. Outside a bracket set
// every character gives an element; inside one it adds a member.
class pattern_builder {
public:
    pattern_builder(prepared_pattern& pattern, const char* text, int end)
        : pattern_(pattern), text_(text), end_(end) {}

    // false when the character makes the pattern malformed.
    bool add(const pattern_char& ch, int i) {
        if (!in_set_) {
            add_outside_set(ch, i);
            return true;
        }
        return add_inside_set(ch, i);
    }

    // The end of the text: an open set with members is malformed, one
    // without members is a literal `[`.
    bool finish() {
        if (!in_set_) return true;
        if (pattern_.members.size() != set_start_) return false;
        pattern_.members.push_back('[');
        add_set(set_start_);
        return true;
    }

private:
    void add_set(std::size_t start) {
        pattern_.elements.push_back({static_cast<std::uint32_t>(start),
                                     static_cast<std::uint32_t>(pattern_.members.size() - start),
                                     PATTERN_SET});
    }

    void add_member(const pattern_char& ch, int i) {
        if (ch.pair) {
            pattern_.members.append(text_ + i, 2);
        } else {
            pattern_.members.push_back(static_cast<char>(ascii_upper(ch.c)));
        }
    }

    void add_outside_set(const pattern_char& ch, int i) {
        if (ch.literal || (ch.c != '[' && ch.c != '*' && ch.c != '?')) {
            const std::size_t start = pattern_.members.size();
            add_member(ch, i);
            add_set(start);
            return;
        }
        if (pattern_.elements.empty()) {
            pattern_.leading_wildcard = true;
        }
        if (ch.c == '[') {
            in_set_ = true;
            skipping_ = false;
            has_member_ = false;
            set_start_ = pattern_.members.size();
        } else {
            pattern_.elements.push_back({0, 0, ch.c == '*' ? PATTERN_ANY_STRING : PATTERN_ANY_CHAR});
        }
    }

    bool add_inside_set(const pattern_char& ch, int i) {
        std::string& members = pattern_.members;
        const bool set_empty = members.size() == set_start_;
        // A quoted or escaped character is no member.
        if (ch.literal) return true;
        if (ch.c == ']' && !ch.pair) {
            if (set_empty) return false;
            if (!skipping_ && members.back() == '-') {
                members.push_back(']');
            } else {
                add_set(set_start_);
                in_set_ = false;
            }
            return true;
        }
        if (skipping_) return true;
        if (ch.c == '!' && !ch.pair && set_empty) {
            members.push_back('\0');
        } else if (ch.c == '-' && !ch.pair) {
            return add_dash(set_empty, i);
        } else {
            add_member(ch, i);
            last_member_ = character_value(text_, i, end_);
            has_member_ = true;
        }
        return true;
    }

    // Characters, not bytes, decide whether a range runs backwards: a
    // Shift-JIS range compares as the matcher will.
    bool add_dash(bool set_empty, int i) {
        const int m = i + 1 < end_ ? character_value(text_, i + 1, end_) : 0;
        if (!set_empty && m != 0 && has_member_ && last_member_ > m) {
            skipping_ = true;  // the rest of the set is ignored
        } else if (set_empty && m != '-') {
            return false;
        } else {
            pattern_.members.push_back('-');
            last_member_ = '-';
            has_member_ = true;
        }
        return true;
    }

    prepared_pattern& pattern_;
    const char* text_;
    int end_;
    std::size_t set_start_ = 0;  // where the open set's members begin
    bool in_set_ = false;
    bool skipping_ = false;  // rest of a set after a descending range
    int last_member_ = 0;    // the set's last member as a character
    bool has_member_ = false;
};

// The next character of the text from `i` on, quotes stepped over; false at
// the end. Nothing at or after `end` is read.
bool next_pattern_char(const char* text, int& i, int end, char& quote, pattern_char& ch) {
    while (i < end) {
        const scan_class cls = scan_char(text, i, end, 0, 0, quote);
        if (cls == SCAN_OPEN_QUOTE || cls == SCAN_CLOSE_QUOTE) {
            ++i;
            continue;
        }
        ch.literal = is_quoted_class(cls);
        if (cls == SCAN_ESCAPE) {
            ++i;  // the escape is never the last character within the bound
            ch.literal = true;
        }
        ch.pair = cls == SCAN_DOUBLE_BYTE || (ch.literal && pair_within(text, i, end));
        ch.c = static_cast<unsigned char>(text[i]);
        ch.width = ch.pair ? 2 : 1;
        return true;
    }
    return false;
}

bool is_ascii_literal(const prepared_pattern& pattern, const pattern_element& e) {
    if (e.kind != PATTERN_SET || e.length != 1) return false;
    const auto c = static_cast<unsigned char>(pattern.members[e.start]);
    return c != '\0' && c < 0x80;
}

void mark_literal_tail(prepared_pattern& pattern) {
    const std::vector<pattern_element>& p = pattern.elements;
    std::size_t k = p.size();
    while (k > 0 && is_ascii_literal(pattern, p[k - 1])) --k;
    pattern.literal_tail = k > 0 && p[k - 1].kind == PATTERN_ANY_STRING ? k : p.size();
}

}  // namespace

bool prepare_pattern(const char* text, int length, prepared_pattern& pattern) {
    pattern.elements.clear();
    pattern.members.clear();
    pattern.leading_wildcard = false;
    const int end = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    // Every character gives at most one element, the literal `[` of an open
    // set at the end included.
    pattern.elements.reserve(static_cast<std::size_t>(end) + 1);

    pattern_builder builder(pattern, text, end);
    char quote = 0;
    pattern_char ch;
    for (int i = 0; next_pattern_char(text, i, end, quote, ch); i += ch.width) {
        if (!builder.add(ch, i)) {
            free_pattern(pattern);
            return false;
        }
    }
    if (!builder.finish()) {
        free_pattern(pattern);
        return false;
    }
    mark_literal_tail(pattern);
    return true;
}

void free_pattern(prepared_pattern& pattern) {
    pattern.elements.clear();
    pattern.members.clear();
    pattern.leading_wildcard = false;
    pattern.literal_tail = 0;
}

namespace {

// Characters compare as signed 16-bit numbers: a Shift-JIS pair is its two
// bytes as one word, any other byte its own value.
int member_at(const char* s, std::size_t size, std::size_t& k) {
    if (k + 1 < size && is_sjis_pair(s, k)) {
        const int value = static_cast<std::int16_t>((static_cast<unsigned char>(s[k]) << 8) |
                                                    static_cast<unsigned char>(s[k + 1]));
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
        const int value = static_cast<std::int16_t>((static_cast<unsigned char>(name[j]) << 8) |
                                                    static_cast<unsigned char>(name[j + 1]));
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

// The last `*` followed only by literal ASCII characters: the name's end
// must be those characters. -1 for a name with other than ASCII bytes
// there, which takes the general way (it steps over Shift-JIS pairs as
// units).
int match_literal_tail(const prepared_pattern& pattern, std::size_t k, const char* rest) {
    const std::vector<pattern_element>& p = pattern.elements;
    const std::size_t count = p.size() - k;
    std::size_t length = 0;
    while (rest[length] != '\0') {
        if (static_cast<unsigned char>(rest[length]) >= 0x80) return -1;
        ++length;
    }
    if (length < count) return 0;
    const char* end = rest + length - count;
    for (std::size_t i = 0; i < count; ++i) {
        const int want = static_cast<unsigned char>(pattern.members[p[k + i].start]);
        if (ascii_upper(static_cast<unsigned char>(end[i])) != want) return 0;
    }
    return 1;
}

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
            // A `*` at the end takes whatever is left.
            if (k == n) return 1;
            if (k == pattern.literal_tail && n == pattern.elements.size()) {
                const int tail = match_literal_tail(pattern, k, name + j);
                if (tail >= 0) return tail;
            }
            continue;
        }
        // Right after a `*`, a literal ASCII character can only match
        // where the name has it: the positions before it are passed over.
        if (k == star_k && k < n && p[k].kind == PATTERN_SET && p[k].length == 1) {
            const unsigned char want = static_cast<unsigned char>(members[p[k].start]);
            if (want != '\0' && want < 0x80) {
                while (name[j] != '\0' && static_cast<unsigned char>(name[j]) < 0x80 &&
                       ascii_upper(static_cast<unsigned char>(name[j])) != want) {
                    ++j;
                }
                star_j = j;
                if (name[j] == '\0') break;
            }
        }
        // An ASCII character against a literal one, the usual pair.
        const unsigned char byte = static_cast<unsigned char>(name[j]);
        if (k < n && p[k].kind == PATTERN_SET && p[k].length == 1 && byte < 0x80) {
            const unsigned char want = static_cast<unsigned char>(members[p[k].start]);
            if (want != '\0' && want < 0x80) {
                if (ascii_upper(byte) == want) {
                    ++k;
                    ++j;
                    continue;
                }
                if (star_k == NO_STAR) return 0;
                next_name_char(name, star_j);
                j = star_j;
                k = star_k;
                continue;
            }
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

// A drive's root has no directory entry of its own, so `.\*` at the root
// finds no `.` to descend into unless the root is recognised as such.
bool is_root_directory(const std::string& path) {
    char full[DOS_PATH_MAX];
    const int saved_errno = dos_errno;
    const bool root = canonical_path(path.c_str(), full) != nullptr && full[3] == '\0';
    dos_errno = saved_errno;
    return root;
}

bool is_bare_drive(const std::string& path) { return path.size() == 2 && drive_letter_of(path.c_str()) != 0; }

// `C:*.TXT` names the current directory of C:, not its root, so no
// separator may come between the drive and the names found there.
bool is_drive_relative(const glob_state& g) { return is_bare_drive(g.fs_path) && g.result_path.size() == 2; }

// One path segment of the word, as collect_segment found it.
struct segment_info {
    const char* text = nullptr;
    int length = 0;
    int stars = 0;                  // `*` before any `?` or `[`
    bool general_wildcard = false;  // a `?` or `[`
    bool plain_stars_only = true;
    bool separator = false;  // an unquoted `\` ends it
    char quote_at_start = 0;
    char quote_at_end = 0;
    std::size_t result_length = 0;  // both paths before the segment
    std::size_t fs_length = 0;

    bool has_wildcard() const { return stars != 0 || general_wildcard; }
    // `**` followed by `\`: any number of directory levels.
    bool recursive() const { return separator && plain_stars_only && length == 2 && stars == 2; }
};

// Step 3: the characters up to an unquoted backslash go onto both paths
// (quote characters onto the result path only, when the mode keeps them).
void collect_segment(glob_state& g, segment_info& seg) {
    const char* segment = g.pattern;
    seg.text = segment;
    int i = 0;
    // A drive prefix without a backslash is a segment of its own.
    if (seg.result_length == 0 && g.quote == 0 && drive_letter_of(segment) != 0 && segment[2] != '\\' &&
        segment[2] != '\0') {
        g.result_path.assign(segment, 2);
        g.fs_path.assign(segment, 2);
        seg.length = 2;
        seg.quote_at_end = g.quote;
        return;
    }
    for (; segment[i] != '\0'; ++i) {
        const scan_class cls = scan_char(segment, i, -1, 0, 0, g.quote);
        const char c = segment[i];
        if (cls == SCAN_OPEN_QUOTE || cls == SCAN_CLOSE_QUOTE) {
            if (g.mode != 1) g.result_path.push_back(c);
            seg.plain_stars_only = false;
        } else if (cls == SCAN_DOUBLE_BYTE) {
            g.result_path.append(segment + i, 2);
            g.fs_path.append(segment + i, 2);
            ++i;
            seg.plain_stars_only = false;
        } else if (cls == SCAN_ESCAPE) {
            ++i;
            g.result_path.push_back(segment[i]);
            g.fs_path.push_back(segment[i]);
            seg.plain_stars_only = false;
        } else if (cls == SCAN_PLAIN && c == '\\') {
            seg.separator = true;
            break;
        } else {
            if (cls == SCAN_PLAIN && c == '*' && !seg.general_wildcard) {
                ++seg.stars;
            } else if (cls == SCAN_PLAIN && (c == '?' || c == '[')) {
                seg.general_wildcard = true;
            }
            if (cls != SCAN_PLAIN || c != '*') seg.plain_stars_only = false;
            g.result_path.push_back(c);
            g.fs_path.push_back(c);
        }
    }
    seg.length = i;
    seg.quote_at_end = g.quote;
}

// Step 5: a literal segment must exist, and be a directory before a `\`.
bool literal_segment_exists(const glob_state& g, const segment_info& seg) {
    // A drive prefix has no directory entry to find, so `C:\*.TXT` could
    // never match; whether the drive is there shows when the next level is
    // listed. An empty segment (a rooted word) needs no test either.
    const bool drive_prefix =
        seg.result_length == 0 && g.fs_path.size() == 2 && drive_letter_of(g.fs_path.c_str()) != 0;
    if (drive_prefix || g.fs_path.size() == seg.fs_length + (seg.result_length != 0 ? 1 : 0)) return true;
    file_status status;
    if (stat_path(g.fs_path.c_str(), &status) != 0) return seg.separator && is_root_directory(g.fs_path);
    return !seg.separator || is_directory_mode(status.mode);
}

// Step 6 for an ordinary segment: its raw text made self-contained with the
// quote characters open at its ends. false when it is malformed.
bool segment_pattern(const glob_state& g, const segment_info& seg, prepared_pattern& pattern) {
    std::string raw;
    if (seg.quote_at_start != 0) raw.push_back(seg.quote_at_start);
    raw.append(seg.text, static_cast<std::size_t>(seg.length));
    if (seg.quote_at_end != 0) raw.push_back(seg.quote_at_end);
    if (!prepare_pattern(raw.data(), static_cast<int>(raw.size()), pattern)) return false;
    pattern.dos_names = g.dos_names;
    return true;
}

void glob_walk(glob_state& g, string_vector& results);

// Steps 7 and 8: the names of the directory that qualify. Only the
// listing's own entry type is needed to descend, never a status.
void walk_listing(glob_state& g, const segment_info& seg, const prepared_pattern* pattern,
                  string_vector& results) {
    // A bare drive is its current directory: `C:\*` lists the root.
    const bool drive_relative = is_drive_relative(g);
    const bool drive_root = is_bare_drive(g.fs_path) && !drive_relative;
    if (drive_root) g.fs_path.push_back('\\');
    const char* directory = !g.fs_path.empty() ? g.fs_path.c_str() : !g.result_path.empty() ? "\\" : ".";
    dir_ptr listing(open_dir(directory));
    if (!listing) return;
    if (!drive_root && !drive_relative && (!g.fs_path.empty() || !g.result_path.empty())) {
        g.fs_path.push_back('\\');
    }
    const bool recursive = pattern == nullptr;
    bool is_directory = false;
    while (const char* name = read_dir(listing.get(), &is_directory)) {
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const bool qualifies = recursive ? name[0] != '.' : match_name(pattern, name, 1) != 0;
        if (!qualifies) continue;
        if (!seg.separator) {
            if (g.result_path.empty()) {
                results.emplace_back(name);
            } else {
                results.emplace_back(g.result_path).append(name);
            }
            continue;
        }
        if (!is_directory) continue;
        glob_state copy = g;
        copy.result_path.append(name);
        copy.fs_path.append(name);
        copy.result_path.push_back('\\');
        glob_walk(copy, results);
    }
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
        segment_info seg;
        seg.result_length = g.result_path.size();
        seg.fs_length = g.fs_path.size();
        seg.quote_at_start = g.quote;
        if (!g.result_path.empty() && !is_drive_relative(g)) g.fs_path.push_back('\\');

        // 3. and 4.
        collect_segment(g, seg);
        if (seg.separator) g.result_path.push_back('\\');
        const char* after = seg.text + seg.length + (seg.separator ? 1 : 0);

        // 5.
        if (!seg.has_wildcard()) {
            if (!literal_segment_exists(g, seg)) return;
            g.pattern = after;
            continue;
        }

        // 6.
        g.result_path.resize(seg.result_length);
        g.fs_path.resize(seg.fs_length);
        if (seg.recursive()) {
            // Zero levels first; this state's pattern stays at the `**`, so
            // the descent repeats it at every level.
            glob_state zero_levels = g;
            zero_levels.pattern = after;
            zero_levels.quote = seg.quote_at_end;
            glob_walk(zero_levels, results);
            g.quote = seg.quote_at_start;
            walk_listing(g, seg, nullptr, results);
            return;
        }
        prepared_pattern pattern;
        if (!segment_pattern(g, seg, pattern)) return;
        g.pattern = after;
        walk_listing(g, seg, &pattern, results);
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

namespace {

// The order of compare_nocase. Each name's first eight characters as
// compare_nocase sees them (ASCII letters upper-cased, the second byte of a
// Shift-JIS pair kept) make one number that orders the names alike, so
// most comparisons are one of numbers; only names that agree that far are
// compared in full.
struct sort_entry {
    std::uint64_t prefix;
    std::uint32_t index;
};

std::uint64_t folded_prefix(const std::string& name) {
    std::uint64_t prefix = 0;
    bool second_of_pair = false;
    for (std::size_t j = 0; j < 8 && j < name.size(); ++j) {
        unsigned char c = static_cast<unsigned char>(name[j]);
        if (second_of_pair) {
            second_of_pair = false;
        } else if (is_sjis_pair(name.c_str(), j)) {
            second_of_pair = true;
        } else {
            c = static_cast<unsigned char>(ascii_upper(c));
        }
        prefix |= static_cast<std::uint64_t>(c) << (56 - 8 * j);
    }
    return prefix;
}

void sort_nocase(string_vector& names) {
    const std::size_t n = names.size();
    std::vector<sort_entry> entries(n);
    for (std::size_t i = 0; i < n; ++i) entries[i] = {folded_prefix(names[i]), static_cast<std::uint32_t>(i)};
    std::sort(entries.begin(), entries.end(), [&names](const sort_entry& a, const sort_entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return compare_nocase(names[a.index].c_str(), names[b.index].c_str()) < 0;
    });
    string_vector sorted;
    sorted.reserve(n);
    for (const sort_entry& entry : entries) sorted.push_back(std::move(names[entry.index]));
    names.swap(sorted);
}

}  // namespace

bool is_literal_pattern(const std::string& text) { return is_plain_text(text); }

bool unquote_literal_pattern(std::string& text) {
    if (has_plain_wildcard(text.c_str())) return false;
    remove_quotes(text, EXPAND_REMOVE_QUOTES);
    return true;
}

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
    if (results.size() > 1) sort_nocase(results);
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
                     std::make_move_iterator(matches.begin() + 1),
                     std::make_move_iterator(matches.end()));
        count = checked_count(static_cast<std::size_t>(count) + k - 1);
        i += k;
    }
    return count;
}
