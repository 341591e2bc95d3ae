// The line editor driven by a list of keys, its output shown on a test
// screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/keys.h"
#include "edit/line_editor.h"
#include "screen.h"

namespace edit_test {

// Not a key: the fixture notes the screen and the cursor at this point.
constexpr int SNAPSHOT = -100;

struct snapshot {
    std::string text;
    std::size_t row = 0;
    int column = 0;
    std::string window;  // what a screen with a height shows, and the cursor's row in it
    std::size_t window_row = 0;
};

// Keys: each byte of a text, one key each.
inline std::vector<int> typed(const std::string& text) {
    std::vector<int> keys;
    for (unsigned char c : text) keys.push_back(c);
    return keys;
}

inline std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class editor_test : public ::testing::Test {
protected:
    // Runs one line: the prompt is written first, as the shell writes it.
    int edit(const std::vector<int>& keys, const std::string& prompt = "$ ") {
        keys_ = keys;
        next_ = 0;
        // The error stream writes each newline as CR LF.
        std::string shown;
        for (char c : prompt) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
        view.write(shown);
        edit_console console{this, read_key, write, columns, rows};
        line.clear();
        return edit_line(editor, console, prompt.c_str(), line);
    }
    // The line entered with these keys, Enter added.
    std::string entered(const std::vector<int>& keys) {
        EXPECT_EQ(edit(keys + std::vector<int>{KEY_ENTER}), EDIT_LINE);
        return line;
    }
    // A key that makes the window `columns` wide.
    int resize_to(int columns) {
        pending_width_.push_back(columns);
        return KEY_RESIZED;
    }

    line_editor editor;
    screen view{80};
    std::vector<snapshot> shots;
    std::string line;
    std::string written;

private:
    static int read_key(void* context) {
        auto* self = static_cast<editor_test*>(context);
        if (self->next_ >= self->keys_.size()) return KEY_END_OF_INPUT;
        int key = self->keys_[self->next_++];
        while (key == SNAPSHOT) {
            self->shots.push_back(snapshot{self->view.text(),
                                           self->view.row(),
                                           self->view.column(),
                                           self->view.window_text(),
                                           self->view.window_row()});
            if (self->next_ >= self->keys_.size()) return KEY_END_OF_INPUT;
            key = self->keys_[self->next_++];
        }
        if (key == KEY_RESIZED && !self->pending_width_.empty()) {
            self->view.resize(self->pending_width_.front());
            self->pending_width_.erase(self->pending_width_.begin());
        }
        return key;
    }
    static void write(void* context, const char* text, std::size_t length) {
        auto* self = static_cast<editor_test*>(context);
        self->written.append(text, length);
        self->view.write(std::string(text, length));
    }
    static int columns(void* context) { return static_cast<editor_test*>(context)->view.columns(); }
    static int rows(void* context) {
        return static_cast<int>(static_cast<editor_test*>(context)->view.height());
    }

    std::vector<int> keys_;
    std::size_t next_ = 0;
    std::vector<int> pending_width_;
};

}  // namespace edit_test
