/*
 * Keeps the command history in memory and finds entries in it without regard to letter case.
 * Adding and joining both work on the newest entry and record the session's lines in a second
 * list; searching walks back by index, testing an entry at its start or at its character
 * boundaries.
 */
#include "edit/history.h"

#include "support/strings.h"

namespace {

bool is_blank_line(const std::string& line) {
    for (char c : line) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

// Double-byte characters compare exactly, letters without regard to case.
bool matches_at(const std::string& entry, std::size_t at, const std::string& text) {
    return at + text.size() <= entry.size() &&
           compare_nocase_n(entry.c_str() + at, text.c_str(), text.size()) == 0;
}

}  // namespace

void history_add(history& lines, const std::string& line, bool from_session) {
    if (is_blank_line(line)) return;
    if (!lines.entries.empty() && lines.entries.back() == line) return;
    lines.entries.push_back(line);
    // One call adds one entry, so dropping one is enough: 501 become 500, and the remaining
    // indexes shift down by one.
    if (lines.entries.size() > HISTORY_LIMIT) lines.entries.erase(lines.entries.begin());
    if (from_session) lines.added.push_back(line);
}

void history_join(history& lines, const std::string& line, const char* separator) {
    if (is_blank_line(line)) return;
    if (lines.entries.empty()) {
        history_add(lines, line);
        return;
    }
    std::string& newest = lines.entries.back();
    // Decided before the text changes, because the comparison needs the old entry. When it is
    // false, the joined text goes into `added` as a further line.
    const bool ours = !lines.added.empty() && lines.added.back() == newest;
    newest += separator;
    newest += line;
    // The same command typed again is kept once, as a repeated line is.
    if (lines.entries.size() > 1 && lines.entries[lines.entries.size() - 2] == newest) {
        lines.entries.pop_back();
        if (ours) lines.added.pop_back();
        return;
    }
    if (ours) lines.added.back() = newest;
    else lines.added.push_back(newest);
}

std::size_t find_nocase(const std::string& entry, const std::string& text) {
    // A double-byte pair is stepped over whole, so no match begins on its trail byte. An empty
    // text matches at 0.
    for (std::size_t at = 0; at + text.size() <= entry.size();
         at += is_sjis_pair(entry.c_str(), at) ? 2 : 1) {
        if (matches_at(entry, at, text)) return at;
    }
    return std::string::npos;
}

int history_find(const history& lines, std::size_t before, const std::string& text, bool prefix) {
    if (before > lines.entries.size()) before = lines.entries.size();
    // Decrementing first leaves `before` itself out: 3 tries 2, 1, 0.
    while (before > 0) {
        --before;
        const std::string& entry = lines.entries[before];
        if (prefix ? matches_at(entry, 0, text) : find_nocase(entry, text) != std::string::npos) {
            return static_cast<int>(before);
        }
    }
    return -1;
}
