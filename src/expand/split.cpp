#include "expand/split.h"

#include <array>
#include <string>

#include "expand/classify.h"
#include "support/strings.h"

namespace {

constexpr const char DEFAULT_IFS[] = " \t\n";

// The separators as a byte table, built once per call rather than searched
// for every character of every word.
using separator_table = std::array<bool, 256>;

separator_table make_table(const char* ifs) {
    separator_table table{};
    for (std::size_t i = 0; ifs[i] != '\0'; ++i) {
        if (is_sjis_pair(ifs, i)) {
            ++i;
            continue;
        }
        table[static_cast<unsigned char>(ifs[i])] = true;
    }
    return table;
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
    const separator_table separator = make_table(ifs);

    std::size_t index = 0;
    while (index < static_cast<std::size_t>(count)) {
        std::string& w = words[index];
        char quote = 0;
        int i = 0;
        while (i < static_cast<int>(w.size())) {
            const char* text = w.c_str();
            const scan_class cls = scan_char(text, i, -1, 0, 0, quote);
            if (cls == SCAN_DOUBLE_BYTE || cls == SCAN_ESCAPE) {
                i += 2;
                continue;
            }
            if (cls != SCAN_PLAIN || !separator[static_cast<unsigned char>(text[i])]) {
                ++i;
                continue;
            }
            // A run of separators: at the start of the word it is dropped,
            // elsewhere it ends the field.
            int j = i + 1;
            while (j < static_cast<int>(w.size()) && separator[static_cast<unsigned char>(text[j])]) {
                char unquoted = 0;
                if (scan_char(text, j, -1, 0, 0, unquoted) != SCAN_PLAIN) {
                    break;
                }
                ++j;
            }
            if (i == 0) {
                w.erase(0, static_cast<std::size_t>(j));
                quote = 0;
                continue;
            }
            if (j < static_cast<int>(w.size())) {
                std::string rest = w.substr(static_cast<std::size_t>(j));
                w.resize(static_cast<std::size_t>(i));
                words.insert(words.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(rest));
                ++count;
            } else {
                w.resize(static_cast<std::size_t>(i));
            }
            break;
        }
        if (words[index].empty()) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(index));
            --count;
        } else {
            ++index;
        }
    }
    return count;
}
