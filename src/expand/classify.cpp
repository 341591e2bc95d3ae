/*
 * Decides what each character of a word means under the quoting in force, and removes quoting from
 * finished words. The open quote is the only state between calls and lives with the caller, so a
 * word has to be scanned from its start, left to right, with the second byte of a pair or escape
 * stepped over. remove_quotes is such a scan, compacting the word in place as it goes. Lookup
 * tables built at compile time answer the set tests.
 */
#include "expand/classify.h"

#include <cstring>

#include "support/strings.h"

namespace {

// Membership tests for the two escape sets, one table lookup per character.
constexpr std::uint8_t IN_UNQUOTED = 0x01;
constexpr std::uint8_t IN_DOUBLE = 0x02;

// One bit per context: `$` is in both sets and holds 0x03, `*` only in the unquoted one and holds
// 0x01.
struct escape_sets {
    std::uint8_t member[256] = {};
    constexpr escape_sets() {
        for (const char* p = escape_set_unquoted; *p; ++p)
            member[static_cast<unsigned char>(*p)] |= IN_UNQUOTED;
        for (const char* p = escape_set_double; *p; ++p) member[static_cast<unsigned char>(*p)] |= IN_DOUBLE;
    }
};

constexpr escape_sets escape_membership;

// The bytes quote removal acts on: without any of them (and without an
// embedded NUL, where the word is cut) a word is its own result.
struct quoting_bytes {
    // NUL is a member so that the search loop in remove_quotes stops at the end of the word
    // without a test of its own.
    bool member[256] = {};
    constexpr quoting_bytes() {
        member[0] = true;
        for (const char* p = "'\"`%"; *p; ++p) member[static_cast<unsigned char>(*p)] = true;
    }
};

constexpr quoting_bytes quoting_membership;

}  // namespace

// A `%` before a character outside the set is ordinary text: `%*` is an escape outside quotes but
// not inside double quotes, and `%A` is one in neither.
int is_escape(const char* text, int offset, int quote, int bound, expand_flags flags) {
    if (text[offset] != '%' || quote == '\'') return 0;
    // With a bound, the byte at the bound is not read; a NUL found before it counts as the end
    // too.
    const bool at_end = bound >= 0 ? offset + 1 >= bound : text[offset + 1] == '\0';
    if (at_end) return (flags & EXPAND_ESCAPE_AT_END) ? 1 : 0;
    const unsigned char next = static_cast<unsigned char>(text[offset + 1]);
    const std::uint8_t set = quote == '"' ? IN_DOUBLE : IN_UNQUOTED;
    if (next == '\0') return (flags & EXPAND_ESCAPE_AT_END) ? 1 : 0;
    return (escape_membership.member[next] & set) ? 1 : 0;
}

// The order of the tests is the rule here; each relies on the earlier ones having failed.
scan_class scan_char_general(const char* text, int offset, int bound, int terminator, expand_flags flags,
                             char& quote) {
    const char c = text[offset];
    if (quote != 0 && c == quote) {
        quote = 0;
        return SCAN_CLOSE_QUOTE;
    }
    // Comes before the other tests because a trail byte can equal a backquote or backslash; the
    // pair must be taken whole, even inside quotes.
    if (is_sjis_lead(static_cast<unsigned char>(c)) && (bound < 0 || offset + 1 < bound) &&
        is_sjis_trail(static_cast<unsigned char>(text[offset + 1])))
        return SCAN_DOUBLE_BYTE;
    if (quote == '\'') return SCAN_IN_SINGLE;
    if (c == '%' && is_escape(text, offset, quote, bound, flags)) return SCAN_ESCAPE;
    if (quote == '`') return SCAN_IN_BACKQUOTE;
    // Tested before opening quotes, so a terminator that is itself a quote character is reported
    // as the terminator.
    if (terminator != 0 && c == static_cast<char>(terminator)) return static_cast<unsigned char>(c);
    if (quote != 0) return SCAN_IN_DOUBLE;
    if ((c == '\'' && !(flags & EXPAND_SINGLE_PLAIN)) || (c == '"' && !(flags & EXPAND_DOUBLE_PLAIN)) ||
        (c == '`' && (flags & EXPAND_COMMANDS))) {
        quote = c;
        return SCAN_OPEN_QUOTE;
    }
    return SCAN_PLAIN;
}

// With EXPAND_REMOVE_QUOTES, `"A%$B"` becomes `A$B` and returns 3: two quotes and one escape.
// Without that flag the quotes stay but are still counted.
int remove_quotes(char* word, expand_flags flags) {
    if (!word) return 0;
    {
        const char* p = word;
        while (!quoting_membership.member[static_cast<unsigned char>(*p)]) ++p;
        if (*p == '\0') return 0;
    }
    char quote = 0;
    int count = 0;
    char* out = word;
    for (int i = 0; word[i] != '\0'; ++i) {
        // In every quote state such a byte is simply copied.
        if (!scan_sensitive.member[static_cast<unsigned char>(word[i])]) {
            *out++ = word[i];
            continue;
        }
        // Flags are passed as 0: a backquote opens nothing here and is copied, and a `%` at the
        // very end is plain, so SCAN_ESCAPE guarantees a following character.
        switch (scan_char(word, i, -1, 0, 0, quote)) {
        case SCAN_OPEN_QUOTE:
        case SCAN_CLOSE_QUOTE:
            ++count;
            if (!(flags & EXPAND_REMOVE_QUOTES)) *out++ = word[i];
            break;
        case SCAN_DOUBLE_BYTE:
            *out++ = word[i];
            *out++ = word[++i];
            break;
        case SCAN_ESCAPE: {
            const unsigned char next = static_cast<unsigned char>(word[i + 1]);
            // Under EXPAND_COMMANDS only escapes valid inside double quotes are removed: `%$`
            // becomes `$`, `%*` stays. A kept escape is not counted.
            const bool keep = (flags & EXPAND_KEEP_ESCAPES) ||
                              ((flags & EXPAND_COMMANDS) && !(escape_membership.member[next] & IN_DOUBLE));
            if (keep) *out++ = '%';
            else ++count;
            *out++ = word[++i];
            break;
        }
        default:
            *out++ = word[i];
            break;
        }
    }
    *out = '\0';
    return count;
}

// A return of 0 does not prove the word unchanged: one with an embedded NUL is cut there by the
// resize, without being counted.
int remove_quotes(std::string& word, expand_flags flags) {
    bool plain = true;
    for (const char c : word) {
        if (quoting_membership.member[static_cast<unsigned char>(c)]) {
            plain = false;
            break;
        }
    }
    if (plain) return 0;
    const int count = remove_quotes(word.data(), flags);
    word.resize(std::strlen(word.c_str()));
    return count;
}
