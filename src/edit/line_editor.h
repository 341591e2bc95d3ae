// The console line editor: reads one line key by key, with editing keys,
// the history and completion, and draws it on the console as it changes.
// It knows the console only through `edit_console`, so it runs the same over
// any back end that reads DOS keys and writes plain text.
#pragma once

#include <cstddef>
#include <string>

#include "edit/history.h"

struct completion_set;

struct edit_console {
    void* context = nullptr;
    // A key (edit/keys.h), KEY_RESIZED, KEY_END_OF_INPUT or KEY_FAILED.
    int (*read_key)(void* context) = nullptr;
    void (*write)(void* context, const char* text, std::size_t length) = nullptr;
    int (*columns)(void* context) = nullptr;
    // The console's height in rows; null or 0 when not known.
    int (*rows)(void* context) = nullptr;
};

using completion_finder = void (*)(const std::string& line, std::size_t cursor, completion_set& set);

// What lasts from line to line.
struct line_editor {
    history lines;
    completion_finder complete = nullptr;
    // Set while a command goes on over further lines: the entered line is
    // joined to the newest entry with this text between (history_join).
    const char* join_with = nullptr;
};

enum : int {
    EDIT_LINE = 0,          // Enter: the line is in `line`
    EDIT_END_OF_INPUT = 1,  // Ctrl-D on an empty line, or the console closed
    EDIT_BREAK = 2,         // Ctrl-C
    EDIT_FAILED = 3,        // the console could not be read (dos_errno)
};

// Reads one line after `prompt`, which the caller has written already (only
// its last line is drawn again). An entered line joins the history.
int edit_line(line_editor& editor, const edit_console& console, const char* prompt, std::string& line);
