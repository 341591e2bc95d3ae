// Completion of the word before the cursor: file and directory names, and
// at the start of a command also builtins, DOS commands, functions and the
// programs along PATH; after `$` or `${` the names of the variables. Names
// compare without regard to letter case.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct completion_candidate {
    std::string word;   // the whole word, unquoted ("SUB\FILE.TXT")
    std::string shown;  // as a listing shows it ("FILE.TXT", "DIR\")
    bool directory = false;
};

struct completion_set {
    std::size_t start = 0;                         // the word is the line's bytes from here to the cursor
    char quote = 0;                                // the quote the typed word left open
    bool no_blank = false;                         // a single candidate is not followed by a blank
    std::vector<completion_candidate> candidates;  // sorted, without repeats
};

// The builtin table lies above the editor: start-up points this at a
// function giving the name of row `index`, or none past the last row.
extern const char* (*builtin_name_hook)(int index);

// Where the word before `cursor` starts, whether it names a command, and
// what it could complete to.
void find_completions(const std::string& line, std::size_t cursor, completion_set& set);

// The text that replaces the typed word: the candidates' common beginning,
// quoted when a character needs it. A single candidate closes the quote; a
// file is finished with a blank, a directory ends with its `\` (after the
// quote) so that the next name can follow.
std::string completion_text(const completion_set& set);

// The part the candidates share, compared without regard to case and spelt
// as the first one is.
std::string common_beginning(const std::vector<completion_candidate>& candidates);
