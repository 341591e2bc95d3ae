// The line editor on arbitrary keys, window sizes and extended codes, over a
// console that is a screen model (tests/edit/screen.h). After every line the
// screen must show the prompt's last line and the line as entered, wrapped
// at the window's width, with nothing stale after it; while the keys come,
// the cursor never stands above the row the prompt was written on.
//
// The input: a byte choosing the prompt, one for the width, one for the
// window's height and the row-end behaviour, then keys. 0xF0 and the next
// byte are an extended key (that scan code), 0xF1 and the next byte a new
// width, 0xF2 a key the console could not name, 0xF3 a read that fails;
// every other byte is itself a key. (The shell writes the prompt itself and
// the console wraps it: a double-byte character of the prompt on a row's
// end is left to the console, so the prompts here keep theirs at the start.)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/edit/screen.h"
#include "edit/completion.h"
#include "edit/display.h"
#include "edit/keys.h"
#include "edit/line_editor.h"
#include "support/strings.h"

namespace {

constexpr const char* prompts[] = {
    "$ ",
    "C:\\A\\LONGER\\DIRECTORY> ",
    "top line\n$ ",
    "\x1b]0;a window title\x07$ ",
    "\x1b[1;32mdossh\x1b[0m> ",
    "\x82\xA0> ",
    "",
};

constexpr const char* entries[] = {
    "dir a",
    "copy x.txt y.txt",
    "del X.TXT;\recho hi",
    "a\x1b[2Jb",
    "\x82\xA0\x82\xA2 kana",
    "tab\there",
};

struct name_row {
    const char* word;
    bool directory;
};
constexpr name_row names[] = {
    {"README.TXT", false},
    {"READ.ME", false},
    {"SUB\\", true},
    {"EVIL\x1b[2J.TXT", false},
    {"EVIL\x1b]0;x\x07.TXT", false},
    {"\x83\x60KANA.TXT", false},
    {"My Dir\\", true},
};

// Tab over a fixed set of names: the word is what follows the last blank.
void fixed_names(const std::string& line, std::size_t cursor, completion_set& set) {
    set.candidates.clear();
    std::size_t start = cursor == 0 ? std::string::npos : line.rfind(' ', cursor - 1);
    set.start = start == std::string::npos ? 0 : start + 1;
    const std::string part = line.substr(set.start, cursor - set.start);
    for (const name_row& name : names) {
        const std::string word = name.word;
        if (word.compare(0, part.size(), part) == 0) set.candidates.push_back({word, word, name.directory});
    }
}

struct console_state {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t next = 0;
    edit_test::screen* view = nullptr;
    std::size_t start_row = 0;
    // The window takes its new width when the editor asks for it, as it
    // does once it has the key that says so: what it draws before that
    // (a key it read ahead) a real window would show at either width.
    int pending_width = 0;
};

[[noreturn]] void fail(const char* what, const std::string& shown, const std::string& expected) {
    std::fprintf(stderr,
                 "==fuzz_edit== %s\n--- screen\n%s\n--- expected\n%s\n",
                 what,
                 shown.c_str(),
                 expected.c_str());
    std::abort();
}

int read_key(void* context) {
    auto* c = static_cast<console_state*>(context);
    if (c->view->row() < c->start_row) fail("the cursor went above the prompt's row", c->view->text(), "");
    if (c->next >= c->size) return KEY_END_OF_INPUT;
    const int byte = c->data[c->next++];
    const int argument = c->next < c->size ? c->data[c->next] : 0;
    switch (byte) {
    case 0xF0:
        ++c->next;
        return KEY_EXTENDED + (argument == 0 ? 1 : argument);
    case 0xF1:
        ++c->next;
        c->pending_width = 2 + argument % 99;
        return KEY_RESIZED;
    case 0xF2:
        return KEY_UNKNOWN;
    case 0xF3:
        return KEY_FAILED;
    default:
        return byte;
    }
}

// Ctrl-L clears the window and draws the prompt afresh at its top, which is
// then the prompt's row.
void write(void* context, const char* text, std::size_t length) {
    auto* c = static_cast<console_state*>(context);
    const std::string output(text, length);
    const std::string home = "\x1b[;H";
    const std::size_t at = output.rfind(home);
    if (at == std::string::npos) {
        c->view->write(output);
        return;
    }
    c->view->write(output.substr(0, at + home.size()));
    c->start_row = c->view->row();
    c->view->write(output.substr(at + home.size()));
}

int columns(void* context) {
    auto* c = static_cast<console_state*>(context);
    if (c->pending_width > 0) {
        c->view->resize(c->pending_width);
        c->pending_width = 0;
    }
    return c->view->columns();
}
int rows(void* context) { return static_cast<int>(static_cast<console_state*>(context)->view->height()); }

// The rows the prompt's last line and the line take at `width`, worked out
// afresh: control sequences of the prompt take no cell, control characters
// of the line two (^X), a double-byte character two that never straddle a
// row's end.
std::vector<std::string> expected_rows(const std::string& prompt, const std::string& line, int width) {
    struct unit {
        std::string bytes;
        int cells;
    };
    std::vector<unit> units;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(prompt[i]);
        if (c == 0x1b && i + 1 < prompt.size() && prompt[i + 1] == '[') {
            i += 2;
            while (i < prompt.size() && !(prompt[i] >= '@' && prompt[i] <= '~')) ++i;
        } else if (c == 0x1b && i + 1 < prompt.size() && prompt[i + 1] == ']') {
            while (i < prompt.size() && prompt[i] != '\a') ++i;
        } else if (c < 0x20) {
        } else if (is_sjis_pair(prompt.c_str(), i)) {
            units.push_back({prompt.substr(i, 2), 2});
            ++i;
        } else {
            units.push_back({prompt.substr(i, 1), 1});
        }
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) {
            units.push_back({"^", 1});
            units.push_back({std::string(1, c == 0x7F ? '?' : static_cast<char>(c + 0x40)), 1});
        } else if (is_sjis_pair(line.c_str(), i)) {
            units.push_back({line.substr(i, 2), 2});
            ++i;
        } else {
            units.push_back({line.substr(i, 1), 1});
        }
    }
    std::vector<std::string> rows(1);
    int column = 0;
    for (const unit& u : units) {
        if (column > 0 && column + u.cells > width) {
            rows.back().append(static_cast<std::size_t>(width - column), ' ');
            rows.emplace_back();
            column = 0;
        }
        rows.back() += u.bytes;
        column += u.cells;
        if (column >= width) {
            rows.emplace_back();
            column = 0;
        }
    }
    if (rows.size() > 1 && rows.back().empty()) rows.pop_back();
    return rows;
}

std::string joined(std::vector<std::string> rows) {
    std::string text;
    for (std::string& row : rows) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i ? "\n" : "") + rows[i];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string prompt = prompts[data[0] % (sizeof prompts / sizeof prompts[0])];
    const int width = 3 + data[1] % 98;
    const std::size_t height = (data[2] & 0x7F) < 8 ? 0 : 2 + (data[2] & 0x7F) % 30;
    edit_test::screen view(width, (data[2] & 0x80) == 0, height);

    line_editor editor;
    for (const char* entry : entries) history_add(editor.lines, entry, false);
    editor.complete = fixed_names;
    console_state state;
    state.data = data + 3;
    state.size = size - 3 > 4096 ? 4096 : size - 3;
    state.view = &view;
    edit_console console{&state, read_key, write, columns, rows};

    for (int lines = 0; lines < 64 && state.next < state.size; ++lines) {
        // The error stream writes each newline as CR LF; the editor draws
        // again from the row the prompt's last line starts on.
        const std::size_t last = prompt.rfind('\n');
        if (last != std::string::npos) view.write(prompt.substr(0, last) + "\r\n");
        state.start_row = view.row();
        view.write(last == std::string::npos ? prompt : prompt.substr(last + 1));
        std::string line;
        const int result = edit_line(editor, console, prompt.c_str(), line);
        if (result == EDIT_LINE || result == EDIT_END_OF_INPUT) {
            const std::vector<std::string> rows =
                expected_rows(prompt_last_line(prompt.c_str()), line, view.columns());
            if (view.row() < rows.size()) fail("the line ends above its own rows", view.text(), joined(rows));
            const std::string drawn = view.text(view.row() - rows.size());
            if (drawn != joined(rows)) {
                std::string bytes;
                for (unsigned char c : line) bytes += std::to_string(c) + " ";
                fail(
                    ("the screen does not show the line (" + bytes + ")").c_str(), view.text(), joined(rows));
            }
            if (view.column() != 0) fail("the next output does not start a row", view.text(), "");
        } else {
            view.write("\r\n");
        }
    }
    return 0;
}
