#include "edit/line_buffer.h"

#include "support/strings.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::size_t char_length(const std::string& text, std::size_t at) {
    if (at >= text.size()) return 0;
    return is_sjis_pair(text.c_str(), at) ? 2 : 1;
}

// A trail byte can equal any ASCII letter, so the boundaries are found from
// the start of the line.
std::size_t previous_char(const std::string& text, std::size_t at) {
    // The result trails the scan by one character: with a pair at 0 and a letter at 2, offset 3
    // gives 2 and offset 2 gives 0.
    std::size_t start = 0;
    for (std::size_t i = 0; i < at && i < text.size(); i += char_length(text, i)) start = i;
    return start;
}

// Blanks go first, then the word: in "copy a" followed by two blanks, offset 8 gives 5.
std::size_t previous_word(const std::string& text, std::size_t at) {
    while (at > 0 && is_blank(text[previous_char(text, at)])) at = previous_char(text, at);
    while (at > 0 && !is_blank(text[previous_char(text, at)])) at = previous_char(text, at);
    return at;
}

// Here the word goes first, then the blanks, so offset 0 of "copy a" gives 5.
std::size_t next_word(const std::string& text, std::size_t at) {
    while (at < text.size() && !is_blank(text[at])) at += char_length(text, at);
    while (at < text.size() && is_blank(text[at])) at += char_length(text, at);
    return at;
}

std::size_t char_index(const std::string& text, std::size_t at) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < at && i < text.size(); i += char_length(text, i)) ++count;
    return count;
}

std::size_t char_offset(const std::string& text, std::size_t index) {
    std::size_t i = 0;
    for (; index > 0 && i < text.size(); --index) i += char_length(text, i);
    return i;
}

namespace {

// A lead byte standing alone joins the byte that comes to follow it into one
// character: after a change the cursor goes to the end of a character it
// would stand inside.
void keep_cursor_on_boundary(line_buffer& line) {
    if (line.cursor >= line.text.size()) return;
    std::size_t i = 0;
    while (i < line.cursor) i += char_length(line.text, i);
    line.cursor = i;
}

}  // namespace

void type_char(line_buffer& line, const std::string& character) {
    std::size_t replaced = line.overwrite ? char_length(line.text, line.cursor) : 0;
    line.text.replace(line.cursor, replaced, character);
    line.cursor += character.size();
    keep_cursor_on_boundary(line);
}

void erase_range(line_buffer& line, std::size_t from, std::size_t to) {
    if (to > line.text.size()) to = line.text.size();
    if (from >= to) return;
    line.text.erase(from, to - from);
    line.cursor = from;
    keep_cursor_on_boundary(line);
}

void replace_text(line_buffer& line, const std::string& text) {
    line.text = text;
    line.cursor = text.size();
}
