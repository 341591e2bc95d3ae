// The one reader of quoting. Words keep their quote characters and `%`
// escapes until the end of expansion, so every pass (lexer, parameter
// expansion, field splitting, patterns, quote removal) asks `scan_char`
// again what each character is. The escape character is `%`; the backslash
// is the DOS path separator and never special.
#pragma once

#include <cstdint>
#include <string>

#include "support/strings.h"

// Selects what an expansion (and `remove_quotes`) does.
using expand_flags = std::uint16_t;

constexpr expand_flags EXPAND_REMOVE_QUOTES = 0x0001;
constexpr expand_flags EXPAND_PERCENT_PLAIN = 0x0002;
constexpr expand_flags EXPAND_KEEP_ESCAPES = 0x0004;
constexpr expand_flags EXPAND_SINGLE_PLAIN = 0x0008;
constexpr expand_flags EXPAND_DOUBLE_PLAIN = 0x0010;
constexpr expand_flags EXPAND_COMMANDS = 0x0020;
constexpr expand_flags EXPAND_UNQUOTE = 0x0040;
constexpr expand_flags EXPAND_ESCAPE_AT_END = 0x0100;
constexpr expand_flags EXPAND_IN_DOUBLE = 0x1000;

// Result of `scan_char`. A class above SCAN_ESCAPE is the caller's
// terminator byte itself.
using scan_class = int;

constexpr scan_class SCAN_PLAIN = 0;
constexpr scan_class SCAN_OPEN_QUOTE = 1;
constexpr scan_class SCAN_CLOSE_QUOTE = 2;
constexpr scan_class SCAN_IN_SINGLE = 3;
constexpr scan_class SCAN_IN_DOUBLE = 4;
constexpr scan_class SCAN_IN_BACKQUOTE = 5;
constexpr scan_class SCAN_DOUBLE_BYTE = 6;
constexpr scan_class SCAN_ESCAPE = 7;

// Characters a `%` escapes outside quotes (also inside backquotes), and
// inside double quotes.
constexpr char escape_set_unquoted[] = "\t\r\n !#$%&();<=>?[]|*'\"`";
constexpr char escape_set_double[] = "\"$%`";

// The bytes whose class depends on more than the open quote: the quote
// characters, the escape and Shift-JIS lead bytes. Any other byte is plain
// (or the caller's terminator) outside quotes and simply quoted inside them.
struct scan_sensitive_table {
    bool member[256] = {};
    constexpr scan_sensitive_table() {
        for (const char* p = "'\"`%"; *p; ++p) member[static_cast<unsigned char>(*p)] = true;
        for (unsigned c = 0; c < 256; ++c)
            if (double_byte_table[c] & SJIS_LEAD) member[c] = true;
    }
};

inline constexpr scan_sensitive_table scan_sensitive{};

scan_class scan_char_general(const char* text, int offset, int bound, int terminator, expand_flags flags,
                             char& quote);

// Classifies `text[offset]`. `bound` is the length of `text`, or -1 when it
// ends at NUL. `quote` is the open quote character (0 for none), carried by
// the caller from character to character. Every pass over a word asks for
// each character, so one that no quote state can make special is answered
// here.
inline scan_class scan_char(const char* text, int offset, int bound, int terminator, expand_flags flags,
                            char& quote) {
    const unsigned char c = static_cast<unsigned char>(text[offset]);
    if (!scan_sensitive.member[c]) {
        // Inside single quotes and backquotes the terminator is not looked for.
        switch (quote) {
        case 0:
            return terminator != 0 && c == static_cast<unsigned char>(terminator) ? c : SCAN_PLAIN;
        case '"':
            return terminator != 0 && c == static_cast<unsigned char>(terminator) ? c : SCAN_IN_DOUBLE;
        case '\'':
            return SCAN_IN_SINGLE;
        case '`':
            return SCAN_IN_BACKQUOTE;
        default:
            break;
        }
    }
    return scan_char_general(text, offset, bound, terminator, flags, quote);
}

// 1 when the `%` at `text[offset]` escapes the next character. `bound` is the
// length of `text`, or -1 when it ends at NUL.
int is_escape(const char* text, int offset, int quote, int bound, expand_flags flags);

// In place. Returns the number of quote characters met plus escapes removed,
// so a caller can tell whether the word held any quoting.
int remove_quotes(std::string& word, expand_flags flags);
int remove_quotes(char* word, expand_flags flags);
