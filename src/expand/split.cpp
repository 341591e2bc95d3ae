#include "expand/split.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "expand/classify.h"
#include "support/strings.h"
#include "support/memory.h"
#include "vars/vars.h"

namespace {

constexpr const char DEFAULT_IFS[] = " \t\n";

// The separators as a byte table rather than searched for every character
// of every word.
using separator_table = std::array<bool, 256>;

void fill_table(separator_table& table, const char* ifs) {
    table.fill(false);
    for (std::size_t i = 0; ifs[i] != '\0'; ++i) {
        if (is_sjis_pair(ifs, i)) {
            ++i;
            continue;
        }
        table[static_cast<unsigned char>(ifs[i])] = true;
    }
}

// IFS seldom changes between commands, so the table of the last value is
// kept and rebuilt only when the value differs.
std::string cached_ifs;
separator_table cached_table{};
bool built = false;

// IFS is a few bytes: a walk in place is cheaper than measuring it first.
bool same_text(const std::string& kept, const char* text) {
    const char* k = kept.c_str();
    while (*k != '\0' && *k == *text) {
        ++k;
        ++text;
    }
    return *k == *text;
}

const separator_table& table_for(const char* ifs) {
    if (!built || !same_text(cached_ifs, ifs)) {
        cached_ifs = ifs;
        fill_table(cached_table, ifs);
        built = true;
    }
    return cached_table;
}

// Nothing splits, but words left empty by an unquoted expansion still give
// no field.
std::int16_t drop_empty_words(std::int16_t count, string_vector& words) {
    for (std::int16_t i = 0; i < count;) {
        if (words[static_cast<std::size_t>(i)].empty()) {
            words.erase(words.begin() + i);
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

// Most words hold no separator byte at all and so are one field as they
// stand; quoting only matters once a separator is present.
bool has_separator_byte(const separator_table& separator, const char* text, int length) {
    int k = 0;
    while (k < length && !separator[static_cast<unsigned char>(text[k])]) ++k;
    return k != length;
}

// The fields of one word as offsets into it. The first is kept apart: it
// stays in the word's own string.
struct field_spans {
    int first_start = -1;
    int first_end = -1;
    std::vector<std::pair<int, int>> more;  // fields after the first

    void clear() {
        first_start = first_end = -1;
        more.clear();
    }
    void add(int start, int end) {
        if (first_start < 0) {
            first_start = start;
            first_end = end;
        } else {
            more.emplace_back(start, end);
        }
    }
};

// The fields are the stretches between runs of unquoted separators.
void find_fields(const separator_table& separator, const char* text, int length, field_spans& spans) {
    int start = -1;
    char quote = 0;
    int i = 0;
    while (i < length) {
        const scan_class cls = scan_char(text, i, -1, 0, 0, quote);
        if (cls != SCAN_PLAIN || !separator[static_cast<unsigned char>(text[i])]) {
            if (start < 0) {
                start = i;
            }
            i += (cls == SCAN_DOUBLE_BYTE || cls == SCAN_ESCAPE) ? 2 : 1;
            continue;
        }
        if (start >= 0) {
            spans.add(start, i);
            start = -1;
        }
        // The rest of the run of separators.
        ++i;
        while (i < length && separator[static_cast<unsigned char>(text[i])]) {
            char unquoted = 0;
            if (scan_char(text, i, -1, 0, 0, unquoted) != SCAN_PLAIN) {
                break;
            }
            ++i;
        }
    }
    if (start >= 0) {
        spans.add(start, length);
    }
}

// The word becomes its first field and the others follow it, cut out at
// the end, so that a long word with many fields is copied once, not once
// per field. Returns how many fields were added.
std::size_t cut_fields(string_vector& words, std::size_t index, const field_spans& spans) {
    std::string& word = words[index];
    string_vector fields;
    fields.reserve(spans.more.size());
    for (const auto& [from, to] : spans.more) {
        fields.emplace_back(word, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
    word.erase(static_cast<std::size_t>(spans.first_end));
    word.erase(0, static_cast<std::size_t>(spans.first_start));
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                 std::make_move_iterator(fields.begin()),
                 std::make_move_iterator(fields.end()));
    return fields.size();
}

}  // namespace

// Every command's field splitting asks for IFS, so where it was found in the
// variable table is kept: while the table's epoch stays the same no entry has
// moved (a value stored anew stays in its place), and a name that was missing
// stays missing until the table grows.
const char* ifs_value() {
    static std::uint32_t epoch = 0;
    static std::size_t size = 0;
    static int position = -1;
    if (epoch != var_table.epoch() || (position < 0 && size != var_table.size()) ||
        (position >= 0 && static_cast<std::size_t>(position) >= var_table.size())) {
        position = find_entry(var_table, "IFS", 3, '=');
        epoch = var_table.epoch();
        size = var_table.size();
    }
    return position >= 0 ? var_table[static_cast<std::size_t>(position)].c_str() + 4 : DEFAULT_IFS;
}

std::int16_t split_fields(std::int16_t count, string_vector& words, const char* ifs) {
    if (ifs == nullptr || *ifs == '\0') {
        return drop_empty_words(count, words);
    }
    const separator_table& separator = table_for(ifs);

    field_spans spans;
    std::size_t index = 0;
    while (index < static_cast<std::size_t>(count)) {
        const std::string& w = words[index];
        const int length = static_cast<int>(w.size());
        if (length > 0 && !has_separator_byte(separator, w.c_str(), length)) {
            ++index;
            continue;
        }
        spans.clear();
        find_fields(separator, w.c_str(), length, spans);
        if (spans.first_start < 0) {
            // Empty, or nothing but separators.
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(index));
            --count;
            continue;
        }
        if (spans.first_start == 0 && spans.first_end == length) {
            ++index;
            continue;
        }
        const std::size_t added = cut_fields(words, index, spans);
        count = checked_count(static_cast<std::size_t>(count) + added);
        index += 1 + added;
    }
    return count;
}
