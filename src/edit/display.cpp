#include "edit/display.h"

#include <cstring>

#include "edit/line_buffer.h"
#include "support/format.h"
#include "support/strings.h"

namespace {

constexpr std::size_t NO_LIMIT = static_cast<std::size_t>(-1);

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

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A console control sequence in a prompt (colours, a window title) takes no
// columns: a CSI sequence up to its final byte, a string sequence (OSC and
// its kin) up to BEL or ESC \, any other escape up to its final byte.
std::size_t escape_length(const std::string& text, std::size_t at) {
    if (text[at] != '\x1b' || at + 1 >= text.size()) return 0;
    const char kind = text[at + 1];
    std::size_t end = at + 2;
    if (kind == '[') {
        while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
        return end < text.size() ? end + 1 - at : text.size() - at;
    }
    if (std::strchr("]PX^_", kind) != nullptr) {
        for (; end < text.size(); ++end) {
            if (text[end] == '\a') return end + 1 - at;
            if (text[end] == '\x1b' && end + 1 < text.size() && text[end + 1] == '\\') return end + 2 - at;
        }
        return text.size() - at;
    }
    end = at + 1;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x2F) ++end;
    return end < text.size() ? end + 1 - at : text.size() - at;
}

enum class drawn_as { prompt, line };

// Lays out `text` from `at`, appending what to write; `cursor` (a byte
// offset of the text, or npos) records where that byte is drawn. Nothing is
// written past row `last_row`, and that row's last column stays free, so
// that the console does not scroll below it: false when the text was cut
// there, `at` then where the writing stopped.
bool lay_out(const std::string& text, drawn_as kind, int columns, place& at, std::string* out,
             std::size_t cursor, place* cursor_place, std::size_t last_row = NO_LIMIT) {
    // One cell group written as a unit: `width` columns of `bytes`.
    auto put = [&](const char* bytes, std::size_t length, int width) {
        // Too wide for what is left of the row: blanks fill it.
        bool wraps = at.column > 0 && at.column + width > columns;
        place start = wraps ? place{at.row + 1, 0} : at;
        if (start.row > last_row || (start.row == last_row && start.column + width >= columns)) return false;
        if (out != nullptr && wraps) out->append(static_cast<std::size_t>(columns - at.column), ' ');
        if (out != nullptr) out->append(bytes, length);
        at = start;
        at.column += width;
        if (at.column >= columns) at = place{at.row + 1, 0};
        return true;
    };
    std::size_t i = 0;
    while (i <= text.size()) {
        // A cursor inside a double-byte character stands at its start.
        const std::size_t here = i < text.size() ? char_length(text, i) : 1;
        if (cursor_place != nullptr && i <= cursor && cursor < i + here) {
            int width = i == text.size()                                  ? 0
                        : is_control(static_cast<unsigned char>(text[i])) ? 1
                                                                          : char_columns(text, i);
            *cursor_place = at;
            if (at.column > 0 && at.column + width > columns) *cursor_place = place{at.row + 1, 0};
        }
        if (i == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (kind == drawn_as::prompt) {
            std::size_t skip = escape_length(text, i);
            if (skip == 0 && is_control(c)) skip = 1;
            if (skip > 0) {
                if (out != nullptr) out->append(text, i, skip);
                i += skip;
                continue;
            }
        } else if (is_control(c)) {
            // Two cells, either of which may end a row.
            const char shown[2] = {'^', static_cast<char>(c == 0x7F ? '?' : c + 0x40)};
            if (!put(shown, 1, 1) || !put(shown + 1, 1, 1)) return false;
            ++i;
            continue;
        }
        std::size_t length = char_length(text, i);
        if (!put(text.data() + i, length, length == 2 ? 2 : 1)) return false;
        i += length;
    }
    return true;
}

// Some consoles wait at the end of a full row until the next character,
// others have already moved to the next row; a blank and a carriage return
// leave both at the start of the new row.
void settle_row_end(const place& end, std::string& out) {
    if (end.column == 0 && end.row > 0) out += " \r";
}

int usable_columns(int columns) { return columns < 1 ? 1 : columns; }

bool ends_with_lone_lead(const std::string& text) {
    bool lone = false;
    for (std::size_t i = 0; i < text.size(); i += char_length(text, i)) {
        lone = char_length(text, i) == 1 && is_sjis_lead(static_cast<unsigned char>(text[i]));
    }
    return lone;
}

place end_of(const std::string& prompt, const std::string& text, int columns) {
    place end;
    lay_out(prompt, drawn_as::prompt, columns, end, nullptr, std::string::npos, nullptr);
    lay_out(text, drawn_as::line, columns, end, nullptr, std::string::npos, nullptr);
    return end;
}

}  // namespace

int char_columns(const std::string& text, std::size_t at) {
    if (char_length(text, at) == 2) return 2;
    return is_control(static_cast<unsigned char>(text[at])) ? 2 : 1;
}

std::string shown_text(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (is_control(c)) {
            shown += '^';
            shown += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        } else {
            std::size_t length = char_length(text, i);
            shown.append(text, i, length);
            i += length - 1;
        }
    }
    return shown;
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
    const std::size_t window = state.window_rows;
    if (window > 0 && state.cursor_row >= window) {
        // The first row has scrolled out of reach: a fresh drawing below.
        move(out, "B", state.rows - 1 - state.cursor_row);
        out += "\r\n";
        state.cursor_row = 0;
        state.rows = 1;
    }
    move(out, "A", state.cursor_row);
    out += '\r';
    // Where the cursor goes decides how far down the drawing may reach: no
    // further than the window shows at once, nor than keeps the first row
    // in the window while the cursor is in reach of it.
    place cursor_place;
    place probe;
    lay_out(prompt, drawn_as::prompt, columns, probe, nullptr, std::string::npos, nullptr);
    lay_out(text, drawn_as::line, columns, probe, nullptr, cursor, &cursor_place);
    std::size_t last_row = NO_LIMIT;
    if (window > 0) last_row = cursor_place.row < window ? window - 1 : cursor_place.row + window - 1;
    place end;
    lay_out(prompt, drawn_as::prompt, columns, end, &out, std::string::npos, nullptr);
    bool whole = lay_out(text, drawn_as::line, columns, end, &out, std::string::npos, nullptr, last_row);
    // A character under the cursor that would fill the last row allowed (a
    // double-byte one in a window two columns wide) is not drawn: the cursor
    // stays where the drawing stopped.
    if (cursor_place.row > end.row || (cursor_place.row == end.row && cursor_place.column > end.column)) {
        cursor_place = end;
    }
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
    state.end_row = end.row;
    state.end_column = end.column;
    state.drawn = whole ? text.size() : NO_LIMIT;
    state.lone_lead_end = ends_with_lone_lead(text);
}

bool draw_appended(const std::string&, const std::string& text, std::size_t added, int columns,
                   display_state& state, std::string& out) {
    columns = usable_columns(columns);
    if (state.drawn != text.size() - added || state.rows != state.end_row + 1) return false;
    const std::size_t first = text.size() - added;
    if (state.lone_lead_end && is_sjis_trail(static_cast<unsigned char>(text[first]))) return false;
    place before{state.end_row, state.end_column};
    place end = before;
    std::string written;
    lay_out(
        text.substr(text.size() - added), drawn_as::line, columns, end, &written, std::string::npos, nullptr);
    bool same_row = end.row == before.row;
    bool fills_row = end.row == before.row + 1 && end.column == 0 &&
                     before.column + char_columns(text, text.size() - added) == columns;
    if (!same_row && !fills_row) return false;
    out += written;
    settle_row_end(end, out);
    state.cursor_row = end.row;
    state.rows = end.row + 1;
    state.end_row = end.row;
    state.end_column = end.column;
    state.drawn = text.size();
    state.lone_lead_end = added == 1 && is_sjis_lead(static_cast<unsigned char>(text.back()));
    return true;
}

void leave_line(const std::string& prompt, const std::string& text, std::size_t cursor, int columns,
                display_state& state, std::string& out) {
    columns = usable_columns(columns);
    if (cursor != text.size() || state.rows > state.cursor_row + 1 || state.drawn != text.size()) {
        draw_line(prompt, text, text.size(), columns, state, out);
    }
    // A text that fills its last row has put the cursor on a fresh row already.
    place end = end_of(prompt, text, columns);
    if (!(end.column == 0 && end.row > 0)) out += "\r\n";
    std::size_t window = state.window_rows;
    state = display_state{};
    state.window_rows = window;
}
