/*
 * Checks the string helpers on Shift-JIS text, where the second byte of a pair can look like an
 * ASCII letter or a backslash. Searching, comparing and case mapping all have to walk from the
 * start and step over whole pairs, or they would act on half a character. The last case covers how
 * the shell's invocation name is split into flags and a remainder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "support/strings.h"

namespace {

// "\x83\x5C" is one double-byte character whose trail byte equals `\`.
const char* const KANJI_BACKSLASH = "\x83\x5C";

TEST(Sjis, PairsAndTable) {
    EXPECT_TRUE(is_sjis_pair("\x81\x40", 0));
    EXPECT_TRUE(is_sjis_pair("\xFC\xFC", 0));
    EXPECT_FALSE(is_sjis_pair("\x81\x7F", 0));  // 0x7F is no trail byte
    EXPECT_FALSE(is_sjis_pair("\xA0\x40", 0));  // 0xA0 is no lead byte
    EXPECT_FALSE(is_sjis_pair("\x81", 0));      // a lead byte before the terminator
    // Table entries are bit sets, since one byte can play several parts: 0xA1 is a kana on its own
    // and also a valid trail byte.
    EXPECT_EQ(double_byte_table[0xA1], SJIS_KANA_A1 | SJIS_TRAIL);
    EXPECT_EQ(double_byte_table[0xA6], SJIS_KANA_A6 | SJIS_TRAIL);
    EXPECT_EQ(double_byte_table['A'], SJIS_TRAIL);
    EXPECT_EQ(double_byte_table[0x20], 0);
}

TEST(Sjis, FindCharStepsOverTrailBytes) {
    std::string only_kanji = std::string("a") + KANJI_BACKSLASH + "b";
    EXPECT_EQ(sjis_find_char(only_kanji.c_str(), '\\'), nullptr);
    // Offsets are a at 0, the pair at 1 and 2, then real backslashes at 3 and 5. A plain byte
    // search would stop at 2.
    std::string with_real = std::string("a") + KANJI_BACKSLASH + "\\b\\c";
    EXPECT_EQ(sjis_find_char(with_real.c_str(), '\\'), with_real.c_str() + 3);
    EXPECT_EQ(sjis_find_last_char(with_real.c_str(), '\\'), with_real.c_str() + 5);
    EXPECT_EQ(sjis_find_last_char(only_kanji.c_str(), '\\'), nullptr);
    const char* abc = "abc";
    // Searching for 0 finds the terminator, as strchr and strrchr do.
    EXPECT_EQ(sjis_find_char(abc, 0), abc + 3);
    EXPECT_EQ(sjis_find_last_char(abc, 0), abc + 3);
}

TEST(Strings, CompareNocase) {
    EXPECT_EQ(compare_nocase("abc", "ABC"), 0);
    EXPECT_LT(compare_nocase("abc", "abd"), 0);
    EXPECT_GT(compare_nocase("b", "A"), 0);
    EXPECT_LT(compare_nocase("ab", "abc"), 0);
    // Trail bytes compare exactly: 0x83 0x61 and 0x83 0x41 differ.
    EXPECT_NE(compare_nocase("\x83\x61", "\x83\x41"), 0);
    // Four characters match apart from case; the fifth compares X with = and differs.
    EXPECT_EQ(compare_nocase_n("PATHX", "path=", 4), 0);
    EXPECT_NE(compare_nocase_n("PATHX", "path=", 5), 0);
    // The count runs out between the bytes of a double-byte character.
    EXPECT_EQ(compare_nocase_n("\x83\x61", "\x83\x41", 1), 0);
    EXPECT_NE(compare_nocase_n("\x83\x61", "\x83\x41", 2), 0);
}

TEST(Strings, CaseMappingLeavesDoubleBytesAlone) {
    char text[] =
        "ab\x83"
        "a"
        "cd";  // 0x83 0x61 is one character
    to_upper_in_place(text);
    EXPECT_STREQ(text,
                 "AB\x83"
                 "a"
                 "CD");
    to_lower_in_place(text);
    EXPECT_STREQ(text,
                 "ab\x83"
                 "a"
                 "cd");
    // A null pointer is accepted and ignored.
    to_upper_in_place(nullptr);
    // 0xA0 is no lead byte, so the t after it is a character of its own and must be mapped.
    char high[] = "\xA0t\xA0";
    to_upper_in_place(high);
    EXPECT_STREQ(high, "\xA0T\xA0");
}

// A leading dash sets login and a following r, in either case, sets restricted; the result points
// past what was consumed, so "-rsh" leaves "sh". The 9s, and the 1s left by earlier calls, show
// that both flags are written on each call, to 0 as well as to 1.
TEST(Strings, InvocationPrefix) {
    int login = 9, restricted = 9;
    const char* name = "-rsh";
    EXPECT_EQ(parse_invocation_prefix(name, &login, &restricted), name + 2);
    EXPECT_EQ(login, 1);
    EXPECT_EQ(restricted, 1);
    name = "Rsh";
    EXPECT_EQ(parse_invocation_prefix(name, &login, &restricted), name + 1);
    EXPECT_EQ(login, 0);
    EXPECT_EQ(restricted, 1);
    name = "dossh";
    // A caller that does not need the login flag may pass null for it.
    EXPECT_EQ(parse_invocation_prefix(name, nullptr, &restricted), name);
    EXPECT_EQ(restricted, 0);
}

}  // namespace
