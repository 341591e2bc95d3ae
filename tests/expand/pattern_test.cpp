// Pattern preparation and matching: the language shared by case patterns and
// file-name generation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "expand/glob.h"

namespace {

struct match_case {
    const char* pattern;
    const char* name;
    int expected;
};

int matches(const char* pattern, const char* name, int dot_rule = 0) {
    prepared_pattern p;
    if (!prepare_pattern(pattern, -1, p)) {
        return -1;
    }
    return match_name(&p, name, dot_rule);
}

TEST(Pattern, MatchTable) {
    const match_case cases[] = {
        {"abc", "ABC", 1},  // both sides upper-cased
        {"a*", "ABC", 1},
        {"*.txt", "B.TXT", 1},
        {"*.txt", "notes.doc", 0},
        {"*", "", 1},
        {"?", "", 0},
        {"a?c", "abc", 1},
        {"a?c", "ac", 0},
        {"*a*b*c*", "xxaxxbxxcxx", 1},
        {"*a*b*c*", "xxaxxcxxbxx", 0},
        {"a**b", "ab", 1},
        {"[a-c]x", "Bx", 1},
        {"[!a-c]x", "Bx", 0},
        {"[!a-c]x", "dx", 1},
        {"[c-a]x", "cx", 1},  // descending: only the start stays
        {"[c-a]x", "ax", 0},
        {"[c-a]x", "bx", 0},
        {"[ab]", "B", 1},
        {"[ab]", "c", 0},
        {"[--a]", "-", 1},
        {"[]]", "]", -1},  // malformed: `[]`
        {"a[", "a[", 1},   // lone `[` at the end is literal
        {"a[", "ab", 0},
        {"'*'", "*", 1},  // quoted wildcards are literal
        {"'*'", "x", 0},
        {"\"a?\"", "a?", 1},
        {"\"a?\"", "ab", 0},
        {"%*", "*", 1},  // escaped
        {"%*", "x", 0},
        {"[a'-'c]", "b", 0},  // quoted members are dropped
        {"[a'-'c]", "c", 1},
        {"%a", "%A", 1},  // `%` before a letter is plain
    };
    for (const match_case& c : cases) {
        EXPECT_EQ(matches(c.pattern, c.name), c.expected) << c.pattern << " vs " << c.name;
    }
}

TEST(Pattern, MalformedPatterns) {
    const char* malformed[] = {"[]", "[abc", "[-a]", "a[!", "[a-]"};
    for (const char* text : malformed) {
        prepared_pattern p;
        EXPECT_FALSE(prepare_pattern(text, -1, p)) << text;
    }
}

TEST(Pattern, DotRuleFollowsTheLeadingWildcard) {
    EXPECT_EQ(matches("*", ".profile", 1), 0);
    EXPECT_EQ(matches("?profile", ".profile", 1), 0);
    EXPECT_EQ(matches("[.]profile", ".profile", 1), 0);
    EXPECT_EQ(matches(".*", ".profile", 1), 1);
    EXPECT_EQ(matches("'*'x", ".x", 1), 0);  // not a wildcard, and no match either
    EXPECT_EQ(matches("*", ".profile", 0), 1);
    EXPECT_EQ(match_name(nullptr, "x", 0), 0);
}

TEST(Pattern, LengthBoundsTheText) {
    prepared_pattern p;
    ASSERT_TRUE(prepare_pattern("ab*junk", 3, p));
    EXPECT_EQ(match_pattern(p, "ABXYZ"), 1);
    EXPECT_EQ(match_pattern(p, "ABjunkX"), 1);
    EXPECT_EQ(match_pattern(p, "AXjunk"), 0);

    // Nothing at or past the length is read: a lead byte or an escape that
    // ends the text stands alone, whatever follows it in memory.
    struct {
        const char* text;
        int length;
        const char* name;
        int matches;
    } cases[] = {
        {"a\x81\x40", 2, "a\x81", 1},  // the lead byte alone, not the pair
        {"a\x81\x40", 3, "a\x81\x40", 1},
        {"'a\x81'\x40", 4, "a\x81", 1},  // in quotes
        {"ab%*", 3, "ab%", 1},           // a % at the end is a plain character
        {"ab%*", 3, "abc", 0},
        {"[a-\x81]\x40", 5, "a", 0},     // an open set at the end: malformed
        {"a%\x81\x40", 3, "a%\x81", 1},  // a lead byte after a % at the end
    };
    for (const auto& c : cases) {
        prepared_pattern q;
        const bool prepared = prepare_pattern(c.text, c.length, q);
        EXPECT_EQ(prepared && match_pattern(q, c.name) == 1, c.matches == 1) << c.text << " " << c.length;
    }
}

// A `*` followed only by literal characters matches the end of a name; a
// Shift-JIS pair there is one character, never its second byte alone.
TEST(Pattern, LiteralEndAfterTheLastStar) {
    struct {
        const char* pattern;
        const char* name;
        int matches;
    } cases[] = {
        {"*.txt", "a.TXT", 1},
        {"*.txt", ".txt", 1},
        {"*.txt", "a.txtx", 0},
        {"*.txt", "txt", 0},
        {"a*b*cd", "aXbYcd", 1},
        {"a*b*cd", "aXcd", 0},
        {"*txt", "a\x83txt", 0},
        {"*xt", "a\x83txt", 1},
    };
    for (const auto& c : cases) {
        prepared_pattern p;
        ASSERT_TRUE(prepare_pattern(c.pattern, -1, p)) << c.pattern;
        EXPECT_EQ(match_pattern(p, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

TEST(Pattern, ExplicitLengthReadsNothingPastIt) {
    // Each text sits in a block of exactly its length, so that a read past
    // it is a sanitizer report: a lead byte or a `%` at the end is the case.
    for (const char* text : {"'a\x83", "\"a\x83", "%\x83", "[a-\x83", "a%", "\x83"}) {
        const std::size_t n = std::strlen(text);
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), text, n);
        prepared_pattern p;
        prepare_pattern(exact.get(), static_cast<int>(n), p);
    }
    prepared_pattern p;
    ASSERT_TRUE(prepare_pattern("a%*junk", 3, p));
    EXPECT_EQ(match_pattern(p, "A*"), 1);
    EXPECT_EQ(match_pattern(p, "AB"), 0);
}

TEST(Pattern, ShiftJisPairsAreOneCharacter) {
    // 0x83 0x5C: its trail byte is a backslash, 0x82 0xA0 one of hiragana.
    const char name[] = "\x83\x5C";
    EXPECT_EQ(matches("?", name), 1);
    EXPECT_EQ(matches("??", name), 0);
    EXPECT_EQ(matches("\x83\x5C", name), 1);
    EXPECT_EQ(matches("[\x82\xA0-\x83\x96]", name), 1);
    EXPECT_EQ(matches("[\x82\xA0-\x83\x40]", name), 0);
    // A pair's lead byte is not upper-cased away from its trail byte.
    EXPECT_EQ(matches("\x83\x61", "\x83\x41"), 0);
}

}  // namespace
