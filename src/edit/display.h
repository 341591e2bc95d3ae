// Drawing the prompt and the edited line on a console of a given width.
// Long lines wrap onto further rows; a double-byte character that would not
// fit at the end of a row starts the next one. Only the console controls
// that ANSI.SYS also knows are written: cursor up, down and forward, erase
// to the end of the row, carriage return.
//
// The prompt is the user's own and is written as it is; a control sequence
// in it takes no columns. The line holds text that may not come from the
// keys (a file name, a history line): its control characters are shown as
// `^` and a letter, so that nothing in it reaches the console as a control.
#pragma once

#include <cstddef>
#include <string>

// What the last drawing left on the console, counted from the row the
// prompt's last line starts on.
struct display_state {
    std::size_t cursor_row = 0;
    std::size_t rows = 1;
    // The console's height (0: not known). A drawing never goes further from
    // its cursor than the window reaches, and one whose first row has left
    // the window starts afresh below.
    std::size_t window_rows = 0;
    // Where the whole drawing ended and the bytes of the line it drew
    // (npos: not known), so that typing at the end lays out one character.
    std::size_t end_row = 0;
    int end_column = 0;
    std::size_t drawn = static_cast<std::size_t>(-1);
    // The drawn text ends with a lead byte standing alone, which a trail
    // byte typed next joins into one double-byte character.
    bool lone_lead_end = false;
};

// Columns a character of the line takes: 2 for a double-byte pair or a
// control character (shown as ^X), else 1.
int char_columns(const std::string& text, std::size_t at);
// The line's text as it is shown, control characters made visible.
std::string shown_text(const std::string& text);
// The prompt's last line: what follows its last newline or carriage return.
std::string prompt_last_line(const char* prompt);

// Redraws the prompt's last line and the text from the first row of the
// drawing, with the cursor at byte `cursor`; appends the console output to
// `out` and updates `state`.
void draw_line(const std::string& prompt, const std::string& text, std::size_t cursor, int columns,
               display_state& state, std::string& out);
// After the last `added` bytes (one character) were appended to `text` with
// the cursor at the end: writes just that character when the rest of the
// drawing stays as it is. false when the line must be drawn anew.
bool draw_appended(const std::string& prompt, const std::string& text, std::size_t added, int columns,
                   display_state& state, std::string& out);
// The cursor goes below the end of the text, so that what follows starts on
// a fresh row; `state` starts afresh.
void leave_line(const std::string& prompt, const std::string& text, std::size_t cursor, int columns,
                display_state& state, std::string& out);
