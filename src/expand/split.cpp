#include "expand/split.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "expand/classify.h"
#include "support/strings.h"
#include "support/memory.h"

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

const separator_table& table_for(const char* ifs) {
    if (!built || cached_ifs != ifs) {
        cached_ifs = ifs;
        fill_table(cached_table, ifs);
        built = true;
    }
    return cached_table;
}

}  // namespace

const char* ifs_value() {
    const char* value = lookup_var_hook("IFS", 3);
    return value != nullptr ? value : DEFAULT_IFS;
}

std::int16_t split_fields(std::int16_t count, string_vector& words, const char* ifs) {
    if (ifs == nullptr || *ifs == '\0') {
        // Nothing splits, but words left empty by an unquoted expansion
        // still give no field.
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
    const separator_table& separator = table_for(ifs);

    // One pass per word: the fields are the stretches between runs of
    // unquoted separators, cut out at the end, so that a long word with many
    // fields is copied once, not once per field.
    std::vector<std::pair<int, int>> more;  // fields after the first
    std::size_t index = 0;
    while (index < static_cast<std::size_t>(count)) {
        const std::string& w = words[index];
        const char* text = w.c_str();
        const int length = static_cast<int>(w.size());
        // Most words hold no separator byte at all and so are one field as
        // they stand; quoting only matters once a separator is present.
        {
            int k = 0;
            while (k < length && !separator[static_cast<unsigned char>(text[k])]) ++k;
            if (k == length && length > 0) {
                ++index;
                continue;
            }
        }
        int first_start = -1;
        int first_end = -1;
        int start = -1;
        more.clear();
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
                if (first_start < 0) {
                    first_start = start;
                    first_end = i;
                } else {
                    more.emplace_back(start, i);
                }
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
            if (first_start < 0) {
                first_start = start;
                first_end = length;
            } else {
                more.emplace_back(start, length);
            }
        }

        if (first_start < 0) {
            // Empty, or nothing but separators.
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(index));
            --count;
            continue;
        }
        if (first_start == 0 && first_end == length) {
            ++index;
            continue;
        }
        string_vector fields;
        fields.reserve(more.size());
        for (const auto& [from, to] : more) {
            fields.emplace_back(w, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        }
        std::string& first = words[index];
        first.erase(static_cast<std::size_t>(first_end));
        first.erase(0, static_cast<std::size_t>(first_start));
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                     std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end()));
        count = checked_count(static_cast<std::size_t>(count) + fields.size());
        index += 1 + fields.size();
    }
    return count;
}
