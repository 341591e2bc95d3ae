// A console screen for tests: it takes what the line editor writes (text,
// carriage return, line feed and the cursor and erase controls) and shows
// the rows and the cursor. A row end behaves as on a VT100-like terminal,
// which waits at the last column until the next character, or as on the DOS
// console, which moves to the next row at once. Of the screen controls it
// knows the home position and the erase of the whole window. Every byte takes one cell, as
// on a DOS console with double-byte characters. Given a height, it is a
// window onto the last rows: writing below its bottom scrolls it, and the
// cursor moves up no further than its top. Control sequences other than the
// cursor and erase controls (a window title, say) show nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace edit_test {

class screen {
public:
    explicit screen(int columns, bool waits_at_row_end = true, std::size_t height = 0)
        : columns_(columns), waits_(waits_at_row_end), height_(height), rows_(1, std::string()) {}

    void write(const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
                control(text.substr(i + 2, end - i - 2), end < text.size() ? text[end] : '?');
                i = end;
            } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == ']') {
                std::size_t end = i + 2;
                while (end < text.size() && text[end] != '\a' &&
                       !(text[end] == '\x1b' && end + 1 < text.size() && text[end + 1] == '\\'))
                    ++end;
                i = end < text.size() && text[end] == '\x1b' ? end + 1 : end;
            } else if (c == '\r') {
                column_ = 0;
                pending_ = false;
            } else if (c == '\n') {
                down(1);
            } else if (c >= 0x20) {
                put(static_cast<char>(c));
            }
        }
    }

    // The window changes its width; what is on it stays where it was.
    void resize(int columns) {
        columns_ = columns;
        for (std::string& row : rows_) {
            if (row.size() > static_cast<std::size_t>(columns)) row.resize(static_cast<std::size_t>(columns));
        }
        if (column_ >= columns) column_ = columns - 1;
        pending_ = false;
    }

    // The rows from `first` on, trailing blanks and empty rows at the end
    // dropped, joined by newlines.
    std::string text(std::size_t first = 0) const {
        std::vector<std::string> shown;
        for (std::size_t r = first; r < rows_.size(); ++r) {
            std::string row = rows_[r];
            while (!row.empty() && row.back() == ' ') row.pop_back();
            shown.push_back(row);
        }
        while (!shown.empty() && shown.back().empty()) shown.pop_back();
        std::string joined;
        for (std::size_t r = 0; r < shown.size(); ++r) joined += (r ? "\n" : "") + shown[r];
        return joined;
    }
    // The rows the window shows, and the cursor's row in it.
    std::string window_text() const { return text(top_); }
    std::size_t window_row() const { return row_ - top_; }
    std::size_t row() const { return row_; }
    int column() const { return pending_ ? columns_ : column_; }
    int columns() const { return columns_; }
    std::size_t height() const { return height_; }

private:
    void ensure_row() {
        while (rows_.size() <= row_) rows_.emplace_back();
    }
    void down(std::size_t count) {
        row_ += count;
        pending_ = false;
        ensure_row();
        if (height_ > 0 && row_ >= top_ + height_) top_ = row_ - height_ + 1;
    }
    void put(char c) {
        if (pending_) {
            column_ = 0;
            down(1);
        }
        ensure_row();
        std::string& row = rows_[row_];
        if (row.size() < static_cast<std::size_t>(column_ + 1))
            row.resize(static_cast<std::size_t>(column_ + 1), ' ');
        row[static_cast<std::size_t>(column_)] = c;
        if (column_ + 1 < columns_) {
            ++column_;
        } else if (waits_) {
            pending_ = true;
        } else {
            column_ = 0;
            down(1);
        }
    }
    void control(const std::string& parameter, char code) {
        int n = parameter.empty() || parameter[0] < '0' || parameter[0] > '9' ? 1 : std::stoi(parameter);
        switch (code) {
        case 'H':
            // Only the top left of the window (cls and Ctrl-L).
            row_ = top_;
            column_ = 0;
            pending_ = false;
            break;
        case 'J':
            // Erase the window (2J), the cursor staying.
            if (parameter == "2") {
                rows_.resize(top_);
                ensure_row();
            }
            break;
        case 'A':
            row_ = row_ >= top_ + static_cast<std::size_t>(n) ? row_ - static_cast<std::size_t>(n) : top_;
            break;
        case 'B':
            // Down stops at the window's bottom; it never scrolls.
            if (height_ > 0)
                n = static_cast<int>(
                    std::min<std::size_t>(static_cast<std::size_t>(n), top_ + height_ - 1 - row_));
            down(static_cast<std::size_t>(n));
            break;
        case 'C':
            column_ = std::min(columns_ - 1, column_ + n);
            break;
        case 'D':
            column_ = std::max(0, column_ - n);
            break;
        case 'K': {
            ensure_row();
            std::string& row = rows_[row_];
            if (row.size() > static_cast<std::size_t>(column_)) row.resize(static_cast<std::size_t>(column_));
            break;
        }
        default:
            // Colours and the like leave a row end waiting as it was.
            return;
        }
        pending_ = false;
    }

    int columns_;
    bool waits_;
    std::size_t height_;
    std::size_t top_ = 0;
    std::vector<std::string> rows_;
    std::size_t row_ = 0;
    int column_ = 0;
    bool pending_ = false;
};

}  // namespace edit_test
