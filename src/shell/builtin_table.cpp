#include "shell/builtin_table.h"

#include "support/strings.h"

namespace {

constexpr unsigned char lower_byte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Every command word is looked up here, so the rows are grouped by the first
// letter of their name (table order kept within a group): a word is compared
// only with the few rows that share its first letter.
struct builtin_index {
    // Has one more entry than there are byte values, so that start[c + 1] is a valid group end
    // even for byte 255.
    std::uint8_t start[257] = {};
    std::uint8_t rows[BUILTIN_COUNT] = {};
    constexpr builtin_index() {
        for (const builtin_entry& row : builtin_table)
            ++start[lower_byte(static_cast<unsigned char>(row.name[0])) + 1];
        // Turns counts into offsets. One name each starts with `.`, `:` and `b`, so start['c'] is
        // 3; five start with `c`, so start['d'] is 8.
        for (int c = 0; c < 256; ++c) start[c + 1] = static_cast<std::uint8_t>(start[c + 1] + start[c]);
        std::uint8_t next[256] = {};
        // The fill advances a copy, because lookups still need the group bounds in start.
        for (int c = 0; c < 256; ++c) next[c] = start[c];
        for (int i = 0; i < BUILTIN_COUNT; ++i)
            rows[next[lower_byte(static_cast<unsigned char>(builtin_table[i].name[0]))]++] =
                static_cast<std::uint8_t>(i);
    }
};

constexpr builtin_index builtin_rows;

constexpr bool names_are_lower_case() {
    for (const builtin_entry& row : builtin_table)
        for (const char* p = row.name; *p != '\0'; ++p)
            if (lower_byte(static_cast<unsigned char>(*p)) != static_cast<unsigned char>(*p)) return false;
    return true;
}
// is_row_name lowers only the typed word, so a capital in a row's name could never match.
static_assert(names_are_lower_case(), "find_builtin compares against lower-case names");

// The names are lower-case ASCII, so this is compare_nocase's equality.
bool is_row_name(const char* row, const char* word) {
    for (;; ++row, ++word) {
        // A word that ends early fails here too, so neither string is read past its terminator.
        if (lower_byte(static_cast<unsigned char>(*word)) != static_cast<unsigned char>(*row)) return false;
        if (*row == '\0') return true;
    }
}

}  // namespace

const builtin_entry* find_builtin(const char* name) {
    // An empty name gives byte 0, whose group is empty, so the result is null.
    const unsigned char first = lower_byte(static_cast<unsigned char>(name[0]));
    for (int k = builtin_rows.start[first]; k < builtin_rows.start[first + 1]; ++k) {
        const builtin_entry& row = builtin_table[builtin_rows.rows[k]];
        if (is_row_name(row.name, name)) return &row;
    }
    return nullptr;
}
