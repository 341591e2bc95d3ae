#include "edit/display.h"

#include <cstring>

#include "edit/line_buffer.h"
#include "support/format.h"

namespace {

// A position on the console relative to the drawing's first row.
struct place {
    std::size_t row = 0;
    int column = 0;
};

void move(std::string& out, const char* code, std::size_t count) {
    if (count == 0) return;
    char buffer[16];
    shell_snprintf(buffer, sizeof buffer, "\x1b[%d%s", static_cast<int>(count), code);
    out += buffer;
}

// A console escape sequence in a prompt (colours, say) takes no columns.
std::size_t escape_length(const std::string& text, std::size_t at) {
    if (text[at] != '\x1b' || at + 1 >= text.size() || text[at + 1] != '[') return 0;
    std::size_t end = at + 2;
    while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
    return end < text.size() ? end + 1 - at : text.size() - at;
}

// Lays out `text` from `at`, appending what to write; `cursor` (a byte
// offset of the text, or npos) records where that byte is drawn.
void lay_out(const std::string& text, int columns, place& at, std::string* out, std::size_t cursor,
             place* cursor_place) {
    std::size_t i = 0;
    while (i <= text.size()) {
        if (i == cursor && cursor_place != nullptr) {
            int width = i < text.size() ? char_columns(text, i) : 0;
            *cursor_place = at;
            if (at.column + width > columns) *cursor_place = place{at.row + 1, 0};
        }
        if (i == text.size()) break;
        std::size_t skip = escape_length(text, i);
        if (skip > 0) {
            if (out != nullptr) out->append(text, i, skip);
            i += skip;
            continue;
        }
        std::size_t length = char_length(text, i);
        int width = char_columns(text, i);
        if (at.column + width > columns) {
            // Too wide for what is left of the row: blanks fill it.
            if (out != nullptr) out->append(static_cast<std::size_t>(columns - at.column), ' ');
            at = place{at.row + 1, 0};
        }
        if (out != nullptr) out->append(text, i, length);
        at.column += width;
        if (at.column >= columns) at = place{at.row + 1, 0};
        i += length;
    }
}

// Some consoles wait at the end of a full row until the next character,
// others have already moved to the next row; a blank and a carriage return
// leave both at the start of the new row.
void settle_row_end(const place& end, std::string& out) {
    if (end.column == 0 && end.row > 0) out += " \r";
}

int usable_columns(int columns) { return columns < 2 ? 2 : columns; }

place end_of(const std::string& prompt, const std::string& text, std::size_t text_length, int columns) {
    place end;
    lay_out(prompt, columns, end, nullptr, std::string::npos, nullptr);
    lay_out(text.substr(0, text_length), columns, end, nullptr, std::string::npos, nullptr);
    return end;
}

}  // namespace

int char_columns(const std::string& text, std::size_t at) {
    if (char_length(text, at) == 2) return 2;
    unsigned char c = static_cast<unsigned char>(text[at]);
    return (c < 0x20 || c == 0x7F) ? 0 : 1;
}

std::string prompt_last_line(const char* prompt) {
    if (prompt == nullptr) return "";
    const char* start = prompt;
    for (const char* p = prompt; *p != '\0'; ++p) {
        if (*p == '\n' || *p == '\r') start = p + 1;
    }
    return start;
}

void draw_line(const std::string& prompt, const std::string& text, std::size_t cursor, int columns,
               display_state& state, std::string& out) {
    columns = usable_columns(columns);
    move(out, "A", state.cursor_row);
    out += '\r';
    place end;
    lay_out(prompt, columns, end, &out, std::string::npos, nullptr);
    place cursor_place;
    lay_out(text, columns, end, &out, cursor, &cursor_place);
    settle_row_end(end, out);
    out += "\x1b[K";
    // Rows the previous drawing used below the new end are cleared.
    std::size_t old_rows = state.rows;
    std::size_t cleared = 0;
    for (std::size_t row = end.row + 1; row < old_rows; ++row, ++cleared) out += "\x1b[B\r\x1b[K";
    move(out, "A", cleared + end.row - cursor_place.row);
    if (cleared > 0 || cursor_place.row != end.row || cursor_place.column != end.column) {
        out += '\r';
        move(out, "C", static_cast<std::size_t>(cursor_place.column));
    }
    state.cursor_row = cursor_place.row;
    state.rows = end.row + 1;
}

bool draw_appended(const std::string& prompt, const std::string& text, std::size_t added, int columns,
                   display_state& state, std::string& out) {
    columns = usable_columns(columns);
    place before = end_of(prompt, text, text.size() - added, columns);
    place end = end_of(prompt, text, text.size(), columns);
    bool same_row = end.row == before.row;
    bool fills_row = end.row == before.row + 1 && end.column == 0 &&
                     before.column + char_columns(text, text.size() - added) == columns;
    if (!same_row && !fills_row) return false;
    out.append(text, text.size() - added, added);
    settle_row_end(end, out);
    state.cursor_row = end.row;
    if (state.rows < end.row + 1) state.rows = end.row + 1;
    return true;
}

void leave_line(const std::string& prompt, const std::string& text, std::size_t cursor, int columns,
                display_state& state, std::string& out) {
    columns = usable_columns(columns);
    if (cursor != text.size() || state.rows > state.cursor_row + 1) {
        draw_line(prompt, text, text.size(), columns, state, out);
    }
    // A text that fills its last row has put the cursor on a fresh row already.
    place end = end_of(prompt, text, text.size(), columns);
    if (!(end.column == 0 && end.row > 0)) out += "\r\n";
    state = display_state{};
}
