#include "edit/line_editor.h"

#include <algorithm>

#include "edit/completion.h"
#include "edit/display.h"
#include "edit/keys.h"
#include "edit/line_buffer.h"
#include "platform/dos.h"
#include "support/format.h"
#include "support/strings.h"

namespace {

// What a key asks of the reading loop.
enum : int { GO_ON, ACCEPT, END_INPUT, BREAK, FAIL };

struct session {
    session(line_editor& e, const edit_console& c, const char* prompt_text)
        : editor(e), console(c), prompt(prompt_last_line(prompt_text)), recalled(e.lines.entries.size()) {}

    line_editor& editor;
    const edit_console& console;
    std::string prompt;  // the prompt's last line
    line_buffer line;
    display_state display;
    int columns = 80;
    std::size_t recalled = 0;  // the history entry shown; entries.size(): the typed line
    std::string typed;         // the typed line while an entry is shown
    int last_key = 0;
    int found = -1;       // where F8 found its last match
    int pushed_key = -1;  // a key to handle again after a search
    std::string out;      // console output, written after every key
};

std::vector<std::string>& entries(session& s) { return s.editor.lines.entries; }

void measure_console(session& s) {
    s.columns = s.console.columns(s.console.context);
    int rows = s.console.rows != nullptr ? s.console.rows(s.console.context) : 0;
    s.display.window_rows = rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

int next_key(session& s) {
    if (s.pushed_key >= 0) {
        int key = s.pushed_key;
        s.pushed_key = -1;
        return key;
    }
    return s.console.read_key(s.console.context);
}

void flush(session& s) {
    if (s.out.empty()) return;
    int saved = dos_errno;
    s.console.write(s.console.context, s.out.data(), s.out.size());
    dos_errno = saved;
    s.out.clear();
}

void redraw(session& s) { draw_line(s.prompt, s.line.text, s.line.cursor, s.columns, s.display, s.out); }

void redraw_at_end(session& s) {
    s.line.cursor = s.line.text.size();
    redraw(s);
}

// Output that interrupts the line (a listing) goes below it; the line is
// then drawn afresh under it.
void below_line(session& s, const std::string& text) {
    leave_line(s.prompt, s.line.text, s.line.cursor, s.columns, s.display, s.out);
    s.out += text;
    redraw(s);
}

bool is_text_key(int key) { return key >= 0x20 && key < 0x100 && key != KEY_DELETE_BYTE; }

// ---------------------------------------------------------------- editing

int move_left(session& s) {
    s.line.cursor = previous_char(s.line.text, s.line.cursor);
    redraw(s);
    return GO_ON;
}

int move_right(session& s) {
    s.line.cursor += char_length(s.line.text, s.line.cursor);
    redraw(s);
    return GO_ON;
}

int move_home(session& s) {
    s.line.cursor = 0;
    redraw(s);
    return GO_ON;
}

int move_end(session& s) {
    redraw_at_end(s);
    return GO_ON;
}

int word_left(session& s) {
    s.line.cursor = previous_word(s.line.text, s.line.cursor);
    redraw(s);
    return GO_ON;
}

int word_right(session& s) {
    s.line.cursor = next_word(s.line.text, s.line.cursor);
    redraw(s);
    return GO_ON;
}

int erase_and_redraw(session& s, std::size_t from, std::size_t to) {
    erase_range(s.line, from, to);
    redraw(s);
    return GO_ON;
}

int backspace(session& s) {
    return erase_and_redraw(s, previous_char(s.line.text, s.line.cursor), s.line.cursor);
}

int delete_char(session& s) {
    return erase_and_redraw(s, s.line.cursor, s.line.cursor + char_length(s.line.text, s.line.cursor));
}

// Ctrl-D ends the input only on an empty line, as end of file does.
int delete_or_end(session& s) { return s.line.text.empty() ? END_INPUT : delete_char(s); }

int kill_to_end(session& s) { return erase_and_redraw(s, s.line.cursor, s.line.text.size()); }
int kill_to_start(session& s) { return erase_and_redraw(s, 0, s.line.cursor); }
int kill_word(session& s) {
    return erase_and_redraw(s, previous_word(s.line.text, s.line.cursor), s.line.cursor);
}

int toggle_insert(session& s) {
    s.line.overwrite = !s.line.overwrite;
    return GO_ON;
}

int clear_line(session& s) {
    replace_text(s.line, "");
    s.recalled = entries(s).size();
    redraw(s);
    return GO_ON;
}

void type_text(session& s, const std::string& character) {
    bool appended = !s.line.overwrite && s.line.cursor == s.line.text.size();
    type_char(s.line, character);
    if (!appended || !draw_appended(s.prompt, s.line.text, character.size(), s.columns, s.display, s.out)) {
        redraw(s);
    }
}

// ---------------------------------------------------------------- history

// The entry takes the line's place, the cursor at its end; the typed line
// is kept for coming back to it.
void take_entry(session& s, std::size_t index) {
    if (s.recalled == entries(s).size()) s.typed = s.line.text;
    s.recalled = index;
    replace_text(s.line, index < entries(s).size() ? entries(s)[index] : s.typed);
}

void show_entry(session& s, std::size_t index) {
    take_entry(s, index);
    redraw(s);
}

int history_older(session& s) {
    if (s.recalled > 0) show_entry(s, s.recalled - 1);
    return GO_ON;
}

int history_newer(session& s) {
    if (s.recalled < entries(s).size()) show_entry(s, s.recalled + 1);
    return GO_ON;
}

int history_oldest(session& s) {
    if (!entries(s).empty()) show_entry(s, 0);
    return GO_ON;
}

int history_newest(session& s) {
    if (!entries(s).empty()) show_entry(s, entries(s).size() - 1);
    return GO_ON;
}

// F8: the next older entry that begins with the text before the cursor,
// which stays where it is; at the oldest match it starts again at the newest.
int history_prefix_search(session& s) {
    std::string prefix = s.line.text.substr(0, s.line.cursor);
    bool again = s.last_key == KEY_F8 && s.found >= 0;
    int found = history_find(
        s.editor.lines, again ? static_cast<std::size_t>(s.found) : entries(s).size(), prefix, true);
    if (found < 0 && again) found = history_find(s.editor.lines, entries(s).size(), prefix, true);
    if (found < 0) return GO_ON;
    s.found = found;
    std::size_t cursor = s.line.cursor;
    take_entry(s, static_cast<std::size_t>(found));
    s.line.cursor = std::min(cursor, s.line.text.size());
    redraw(s);
    return GO_ON;
}

// A question drawn in the prompt's place (Ctrl-R, F9) and the next key of
// its answer: a change of the window's size draws it again, and a key the
// console does not know is passed over.
int question_key(session& s, const std::string& question, const std::string& text, std::size_t cursor) {
    for (;;) {
        draw_line(question, text, cursor, s.columns, s.display, s.out);
        flush(s);
        int key = next_key(s);
        if (key == KEY_RESIZED) {
            measure_console(s);
            continue;
        }
        if (key != KEY_UNKNOWN) return key;
    }
}

// Ctrl-R: an entry containing what is typed, narrowed key by key. Ctrl-R
// again looks further back, Enter runs the entry, Esc goes back to the
// typed line, and any other key takes the entry for editing.
int history_search(session& s) {
    std::string query = s.line.text;
    int shown = query.empty() ? -1 : history_find(s.editor.lines, entries(s).size(), query, false);
    bool failed = !query.empty() && shown < 0;
    for (;;) {
        std::string text = shown >= 0 ? entries(s)[static_cast<std::size_t>(shown)] : "";
        std::size_t at = shown >= 0 ? find_nocase(text, query) : 0;
        std::string prompt =
            std::string(failed ? "(failed search)'" : "(search)'") + shown_text(query) + "': ";
        int key = question_key(s, prompt, text, at == std::string::npos ? 0 : at);
        if (key == KEY_CTRL_R || key == KEY_BACKSPACE || key == KEY_DELETE_BYTE || is_text_key(key)) {
            std::size_t before = entries(s).size();
            if (key == KEY_CTRL_R) {
                if (shown >= 0) before = static_cast<std::size_t>(shown);
            } else if (is_text_key(key)) {
                if (is_sjis_lead(static_cast<unsigned char>(key))) {
                    // A lead byte without its trail byte is dropped; the
                    // key that came instead is handled as itself.
                    int trail = next_key(s);
                    if (!is_text_key(trail) || !is_sjis_trail(static_cast<unsigned char>(trail))) {
                        s.pushed_key = trail;
                        continue;
                    }
                    query += static_cast<char>(key);
                    key = trail;
                }
                query += static_cast<char>(key);
                if (shown >= 0) before = static_cast<std::size_t>(shown) + 1;
            } else if (!query.empty()) {
                query.erase(previous_char(query, query.size()));
            }
            int match = query.empty() ? -1 : history_find(s.editor.lines, before, query, false);
            failed = !query.empty() && match < 0;
            if (match >= 0 || query.empty()) shown = match;
            continue;
        }
        if (key == KEY_ESCAPE || key == KEY_CTRL_G || key == KEY_FAILED || key == KEY_END_OF_INPUT) {
            redraw(s);
            if (key == KEY_FAILED || key == KEY_END_OF_INPUT) s.pushed_key = key;
            return GO_ON;
        }
        if (shown >= 0) take_entry(s, static_cast<std::size_t>(shown));
        redraw(s);
        s.pushed_key = key;
        return GO_ON;
    }
}

// F3 and F1 copy from the previous line, as DOS copies from its template:
// the characters from the cursor's position on, or the one character there.
// Where that position falls in the previous line; npos when past its end.
std::size_t template_offset(session& s) {
    if (entries(s).empty()) return std::string::npos;
    const std::string& previous = entries(s).back();
    std::size_t from = char_offset(previous, char_index(s.line.text, s.line.cursor));
    return from < previous.size() ? from : std::string::npos;
}

int copy_rest(session& s) {
    std::size_t from = template_offset(s);
    if (from == std::string::npos) return GO_ON;
    s.line.text = s.line.text.substr(0, s.line.cursor) + entries(s).back().substr(from);
    redraw_at_end(s);
    return GO_ON;
}

int copy_char(session& s) {
    std::size_t from = template_offset(s);
    if (from == std::string::npos) return GO_ON;
    const std::string& previous = entries(s).back();
    std::string character = previous.substr(from, char_length(previous, from));
    s.line.text.replace(s.line.cursor, char_length(s.line.text, s.line.cursor), character);
    s.line.cursor += character.size();
    redraw(s);
    return GO_ON;
}

// The character typed after F2 or F4, a double-byte pair whole; empty for
// any other key, which then does nothing.
std::string next_character(session& s) {
    int key = next_key(s);
    if (!is_text_key(key)) {
        if (key == KEY_FAILED || key == KEY_END_OF_INPUT || key == KEY_CTRL_C) s.pushed_key = key;
        return "";
    }
    std::string character(1, static_cast<char>(key));
    if (is_sjis_lead(static_cast<unsigned char>(key))) {
        int trail = next_key(s);
        if (is_text_key(trail) && is_sjis_trail(static_cast<unsigned char>(trail)))
            character += static_cast<char>(trail);
        else s.pushed_key = trail;
    }
    return character;
}

// Where `character` next stands in `text` after the character at `from`;
// npos when it does not. The character under the cursor is never the one
// looked for, so that F2 or F4 pressed again moves on to the next.
std::size_t next_occurrence(const std::string& text, std::size_t from, const std::string& character) {
    for (std::size_t at = from + char_length(text, from); at < text.size(); at += char_length(text, at)) {
        if (text.compare(at, char_length(text, at), character) == 0) return at;
    }
    return std::string::npos;
}

// F2: the previous line from the cursor's position up to the character
// typed next, copied over the line as F1 copies one character.
int copy_up_to(session& s) {
    std::string character = next_character(s);
    std::size_t from = template_offset(s);
    if (character.empty() || from == std::string::npos) return GO_ON;
    const std::string& previous = entries(s).back();
    std::size_t to = next_occurrence(previous, from, character);
    if (to == std::string::npos) return GO_ON;
    for (std::size_t at = from; at < to; at += char_length(previous, at)) {
        std::string piece = previous.substr(at, char_length(previous, at));
        s.line.text.replace(s.line.cursor, char_length(s.line.text, s.line.cursor), piece);
        s.line.cursor += piece.size();
    }
    redraw(s);
    return GO_ON;
}

// F4: the line from the cursor up to the character typed next is deleted.
int delete_up_to(session& s) {
    std::string character = next_character(s);
    if (character.empty() || s.line.cursor >= s.line.text.size()) return GO_ON;
    std::size_t to = next_occurrence(s.line.text, s.line.cursor, character);
    if (to == std::string::npos) return GO_ON;
    return erase_and_redraw(s, s.line.cursor, to);
}

// F9: a history line by its number, as F7 lists them. The number is typed
// after the question; Enter takes the line for editing, Esc or any other
// key goes back to the line as it was.
int history_by_number(session& s) {
    if (entries(s).empty()) return GO_ON;
    std::string digits;
    for (;;) {
        int key = question_key(s, "Line number: ", digits, digits.size());
        if (key >= '0' && key <= '9') {
            if (digits.size() < 5) digits += static_cast<char>(key);
            continue;
        }
        if (key == KEY_BACKSPACE || key == KEY_DELETE_BYTE) {
            if (!digits.empty()) digits.pop_back();
            continue;
        }
        if (key == KEY_ENTER || key == KEY_LINE_FEED) {
            std::size_t number = 0;
            for (char digit : digits) number = number * 10 + static_cast<std::size_t>(digit - '0');
            if (number >= 1 && number <= entries(s).size()) take_entry(s, number - 1);
        } else if (key == KEY_FAILED || key == KEY_END_OF_INPUT || key == KEY_CTRL_C) {
            s.pushed_key = key;
        }
        redraw(s);
        return GO_ON;
    }
}

// Ctrl-L clears the screen; the prompt's last line and the line are drawn
// again at its top.
int clear_screen(session& s) {
    s.out += "\x1b[;H\x1b[2J";
    const std::size_t window_rows = s.display.window_rows;
    s.display = display_state{};
    s.display.window_rows = window_rows;
    redraw(s);
    return GO_ON;
}

int list_history(session& s) {
    std::string listing;
    char number[16];
    for (std::size_t i = 0; i < entries(s).size(); ++i) {
        shell_snprintf(number, sizeof number, "%d: ", static_cast<int>(i + 1));
        listing += number + shown_text(entries(s)[i]) + "\r\n";
    }
    below_line(s, listing);
    return GO_ON;
}

// ---------------------------------------------------------------- completion

int text_columns(const std::string& text) {
    int columns = 0;
    for (std::size_t i = 0; i < text.size(); i += char_length(text, i)) columns += char_columns(text, i);
    return columns;
}

// Names down the columns first, as a DOS wide listing would if sorted.
std::string in_columns(const std::vector<completion_candidate>& candidates, int columns) {
    std::vector<std::string> names;
    int width = 0;
    for (const completion_candidate& c : candidates) {
        names.push_back(shown_text(c.shown));
        width = std::max(width, text_columns(names.back()));
    }
    width += 2;
    std::size_t per_row = static_cast<std::size_t>(std::max(1, columns / width));
    std::size_t rows = (candidates.size() + per_row - 1) / per_row;
    std::string listing;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < per_row; ++column) {
            std::size_t index = column * rows + row;
            if (index >= candidates.size()) break;
            const std::string& name = names[index];
            listing += name;
            bool last = column + 1 == per_row || (column + 1) * rows + row >= candidates.size();
            if (!last) listing.append(static_cast<std::size_t>(width - text_columns(name)), ' ');
        }
        listing += "\r\n";
    }
    return listing;
}

// Tab completes as far as the candidates agree; a second Tab that can go no
// further lists them.
int complete(session& s) {
    if (s.editor.complete == nullptr) return GO_ON;
    completion_set set;
    s.editor.complete(s.line.text, s.line.cursor, set);
    if (set.candidates.empty()) return GO_ON;
    std::string typed = s.line.text.substr(set.start, s.line.cursor - set.start);
    std::string replacement = completion_text(set);
    if (replacement == typed) {
        if (s.last_key == KEY_TAB && set.candidates.size() > 1)
            below_line(s, in_columns(set.candidates, s.columns));
        return GO_ON;
    }
    s.line.text.replace(set.start, typed.size(), replacement);
    s.line.cursor = set.start + replacement.size();
    redraw(s);
    return GO_ON;
}

// ---------------------------------------------------------------- lines

int accept(session&) { return ACCEPT; }
int interrupt(session&) { return BREAK; }

struct key_binding {
    int key;
    int (*action)(session& s);
};

constexpr key_binding bindings[] = {
    {KEY_LEFT, move_left},
    {KEY_CTRL_B, move_left},
    {KEY_RIGHT, move_right},
    {KEY_CTRL_F, move_right},
    {KEY_HOME, move_home},
    {KEY_CTRL_A, move_home},
    {KEY_END, move_end},
    {KEY_CTRL_E, move_end},
    {KEY_CTRL_LEFT, word_left},
    {KEY_CTRL_RIGHT, word_right},
    {KEY_BACKSPACE, backspace},
    {KEY_DELETE_BYTE, backspace},
    {KEY_DELETE, delete_char},
    {KEY_CTRL_D, delete_or_end},
    {KEY_CTRL_K, kill_to_end},
    {KEY_CTRL_U, kill_to_start},
    {KEY_CTRL_W, kill_word},
    {KEY_INSERT, toggle_insert},
    {KEY_ESCAPE, clear_line},
    {KEY_UP, history_older},
    {KEY_CTRL_P, history_older},
    {KEY_DOWN, history_newer},
    {KEY_CTRL_N, history_newer},
    {KEY_PAGE_UP, history_oldest},
    {KEY_PAGE_DOWN, history_newest},
    {KEY_F8, history_prefix_search},
    {KEY_CTRL_R, history_search},
    {KEY_F3, copy_rest},
    {KEY_F1, copy_char},
    {KEY_F7, list_history},
    {KEY_F2, copy_up_to},
    {KEY_F4, delete_up_to},
    {KEY_F9, history_by_number},
    {KEY_CTRL_L, clear_screen},
    {KEY_TAB, complete},
    {KEY_ENTER, accept},
    {KEY_LINE_FEED, accept},
    {KEY_CTRL_C, interrupt},
};

int handle_key(session& s, int key) {
    if (key == KEY_FAILED) return FAIL;
    if (key == KEY_END_OF_INPUT) return s.line.text.empty() ? END_INPUT : ACCEPT;
    if (key == KEY_RESIZED) {
        measure_console(s);
        redraw(s);
        return GO_ON;
    }
    for (const key_binding& binding : bindings) {
        if (binding.key == key) return binding.action(s);
    }
    if (!is_text_key(key)) return GO_ON;
    std::string character(1, static_cast<char>(key));
    if (is_sjis_lead(static_cast<unsigned char>(key))) {
        // The two bytes of a double-byte character arrive as two keys. A
        // lead byte that no trail byte follows is a character of its own:
        // a terminal sending another encoding (UTF-8) loses nothing.
        int trail = next_key(s);
        if (is_text_key(trail) && is_sjis_trail(static_cast<unsigned char>(trail))) {
            character += static_cast<char>(trail);
        } else {
            s.pushed_key = trail;
        }
    }
    type_text(s, character);
    return GO_ON;
}

void start_display(session& s) {
    // A prompt wider than the console has wrapped: the cursor stands rows
    // below where the drawing starts.
    // One that fills its last row exactly leaves some consoles at the end of
    // that row and others on the next; a blank and a carriage return settle
    // both on the next.
    measure_console(s);
    display_state probe;
    probe.window_rows = s.display.window_rows;
    std::string ignored;
    draw_line(s.prompt, "", 0, s.columns, probe, ignored);
    s.display = probe;
    if (probe.rows == 1) return;
    // (A blank in a row's last column would move the second kind on.)
    if (probe.end_column == 0) s.out += " \r";
    redraw(s);
}

}  // namespace

int edit_line(line_editor& editor, const edit_console& console, const char* prompt, std::string& line) {
    session s(editor, console, prompt);
    start_display(s);
    flush(s);
    for (;;) {
        int key = next_key(s);
        int action = handle_key(s, key);
        s.last_key = key;
        switch (action) {
        case GO_ON:
            flush(s);
            continue;
        case ACCEPT:
            leave_line(s.prompt, s.line.text, s.line.cursor, s.columns, s.display, s.out);
            flush(s);
            if (editor.join_with) history_join(editor.lines, s.line.text, editor.join_with);
            else history_add(editor.lines, s.line.text);
            line = s.line.text;
            return EDIT_LINE;
        case END_INPUT:
            leave_line(s.prompt, s.line.text, s.line.cursor, s.columns, s.display, s.out);
            flush(s);
            return EDIT_END_OF_INPUT;
        case BREAK:
            redraw_at_end(s);
            s.out += "^C";
            flush(s);
            return EDIT_BREAK;
        default:
            redraw_at_end(s);
            flush(s);
            return EDIT_FAILED;
        }
    }
}
