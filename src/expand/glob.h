// Pattern matching (case patterns and file names) and file-name generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/string_vector.h"

enum : std::uint8_t {
    PATTERN_SET = 0,         // members; a literal character is a one-member set
    PATTERN_ANY_CHAR = 1,    // ?
    PATTERN_ANY_STRING = 2,  // *
};

// A set's members: upper-cased bytes or Shift-JIS pairs; a range is start,
// `-`, end; a leading NUL negates the set. The members of every set of a
// pattern share one string, so preparing a pattern costs no allocation per
// character.
// Eight bytes: a pattern holds one per character of its text, and a quoted
// word of 30,000 characters is a pattern too.
struct pattern_element {
    std::uint32_t start = 0;  // the members: prepared_pattern::members[start, start + length)
    std::uint32_t length : 30 = 0;
    std::uint32_t kind : 2 = PATTERN_SET;
};

struct prepared_pattern {
    std::vector<pattern_element> elements;
    std::string members;
    bool leading_wildcard = false;  // the first element is a wildcard
    // Where the elements after the last `*` begin when every one of them is
    // a literal ASCII character (as in *.txt): such a rest matches the end
    // of a name or nothing. The element count when there is no such rest.
    std::size_t literal_tail = 0;
    bool dos_names = false;  // NAME.* also takes NAME (see GLOB_DOS_NAMES)
};

// `length` -1: NUL-terminated. false when the pattern is malformed.
bool prepare_pattern(const char* text, int length, prepared_pattern& pattern);
int match_pattern(const prepared_pattern& pattern, const char* name);
// The dot rule: a name starting with `.` never matches a pattern that starts
// with a wildcard. A null pattern matches nothing.
int match_name(const prepared_pattern* pattern, const char* name, int dot_rule);
void free_pattern(prepared_pattern& pattern);
// A pattern text without quotes, escapes or wildcards: it matches exactly
// the names equal to it without regard to case, and needs no preparing.
bool is_literal_pattern(const std::string& text);
// A pattern whose wildcards are all quoted matches only the text it spells:
// such a text is unquoted in place (true), with no element per character to
// prepare; false, untouched, when a wildcard of its own is left.
bool unquote_literal_pattern(std::string& text);

// mode 1 (GLOB_UNQUOTE): quote characters are removed from the results; 0:
// they are kept (words for DOS programs). GLOB_DOS_NAMES, for the DOS file
// commands: a pattern ending in `.*` also takes names without a dot, as DOS
// does, so that `del *.*` empties the directory it says it empties. The matches, sorted without regard to case, in
// `results`; false when nothing matches.
constexpr int GLOB_UNQUOTE = 0x01;
constexpr int GLOB_DOS_NAMES = 0x02;
bool glob_word(const char* word, int mode, string_vector& results);
// The first `count` words are replaced by their matches (a word that matches
// nothing is only unquoted); returns the new count.
std::int16_t glob_words(std::int16_t count, string_vector& words, int mode);
