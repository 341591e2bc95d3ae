// The text being edited and its cursor. Every operation steps over a
// Shift-JIS double-byte character as one unit, so the cursor never stands
// between its two bytes.
#pragma once

#include <cstddef>
#include <string>

struct line_buffer {
    std::string text;
    std::size_t cursor = 0;  // a byte offset at a character boundary
    bool overwrite = false;  // typed characters replace the one under the cursor
};

// The byte length of the character that starts at `at` (2 for a double-byte
// pair, 0 at the end).
std::size_t char_length(const std::string& text, std::size_t at);
// The start of the character before `at` (0 at the start).
std::size_t previous_char(const std::string& text, std::size_t at);
// Word motions over blank-separated words, as the DOS command line has them:
// to the start of the word before `at`, and to the start of the next word.
std::size_t previous_word(const std::string& text, std::size_t at);
std::size_t next_word(const std::string& text, std::size_t at);
// The number of characters before `at`, and the byte offset of character
// number `index` (the end when there are fewer).
std::size_t char_index(const std::string& text, std::size_t at);
std::size_t char_offset(const std::string& text, std::size_t index);

// Inserts one character (one byte or a double-byte pair) at the cursor, or
// replaces the one under it in overwrite mode.
void type_char(line_buffer& line, const std::string& character);
// Removes [from, to) and leaves the cursor at `from`.
void erase_range(line_buffer& line, std::size_t from, std::size_t to);
void replace_text(line_buffer& line, const std::string& text);
