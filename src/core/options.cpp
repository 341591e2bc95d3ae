/*
 * Turns option words such as -ex or +x into the flags of option_table, and lists the letters that
 * are on. parse_option_word gathers a word's rows as bits and calls set_option only after the
 * whole word has passed, so a rejected word changes no flag.
 */
#include "core/options.h"

#include <cstdint>

#include "core/report.h"

shell_options options;

void set_option(int row, int value) { *option_table[row].flag = static_cast<std::int16_t>(value); }

namespace {

// The row of an option letter, or -1. The `set` builtin reaches only the
// rows with a long name.
int find_option_letter(char letter, int startup) {
    for (int row = 0; row < OPTION_COUNT; ++row) {
        if (option_table[row].letter != letter) continue;
        if (!startup && option_table[row].long_name == nullptr) continue;
        return row;
    }
    return -1;
}

}  // namespace

int parse_option_word(int count, char** vector, int startup) {
    if (count <= 1 || (vector[1][0] != '-' && vector[1][0] != '+')) return 1;
    const char* word = vector[1];
    if (word[1] == '-') return 2;

    bool on = word[0] == '-';
    int follows = 0;  // 1: a command string or long name after -, 2: a long name after +
    bool seen_follow = false;
    std::uint16_t rows = 0;
    for (const char* p = word + 1; *p != '\0'; ++p) {
        if (!seen_follow) {
            // Without a further argument, c is looked up as an ordinary letter, has no row and is
            // reported as a bad option.
            if (startup && *p == 'c' && count > 2) {
                follows = 1;
                seen_follow = true;
                continue;
            }
            if (!startup && *p == 'o') {
                follows = on ? 1 : 2;
                seen_follow = true;
                continue;
            }
        }
        int row = find_option_letter(*p, startup);
        // An unknown letter is an error only after -; after + it is skipped.
        if (row >= 0) {
            rows |= static_cast<std::uint16_t>(1u << row);
        } else if (on) {
            report_error(vector[0], word, ERR_BAD_OPTIONS, report_level::ends_special);
            return -1;
        }
    }
    for (int row = 0; row < OPTION_COUNT; ++row) {
        if (rows & (1u << row)) set_option(row, on ? 1 : 0);
    }
    // Outside start-up, -eo sets errexit and returns 3, while +eo clears it and returns 4.
    return 2 + follows;
}

int option_letters(char* buffer) {
    int length = 0;
    for (const option_entry& entry : option_table) {
        if (*entry.flag != 0) buffer[length++] = entry.letter;
    }
    buffer[length] = '\0';
    return length;
}
