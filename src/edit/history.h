// The lines typed at the console, oldest first, for recalling and searching.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t HISTORY_LIMIT = 500;

struct history {
    std::vector<std::string> entries;  // oldest first, at most HISTORY_LIMIT
    std::vector<std::string> added;    // the lines this session added, for the file
};

// Appends a line unless it is blank or repeats the newest entry; the oldest
// entry goes once there are more than HISTORY_LIMIT. `from_session` also
// records the line as this session's.
void history_add(history& lines, const std::string& line, bool from_session = true);

// The newest entry older than `before` (an index; entries.size() searches
// them all) that begins with `text` (prefix) or contains it, letters
// compared without regard to case; -1 when none does.
// The line continues the command of the newest entry: the two become one
// entry with `separator` between them (a blank line adds nothing), so that
// a command typed over several lines is recalled and edited as one line.
void history_join(history& lines, const std::string& line, const char* separator);

int history_find(const history& lines, std::size_t before, const std::string& text, bool prefix);
// Where `text` first occurs in `entry` without regard to letter case, or npos.
std::size_t find_nocase(const std::string& entry, const std::string& text);
