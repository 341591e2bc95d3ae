/*
 * Pins down the shell's own printf dialect, in which a plain or i-sized integer is 16 bits wide
 * and l or q selects 32 bits. Most cases pass through the format helper, which also checks the
 * returned count against the text produced. The buffer-limit cases call shell_snprintf directly,
 * because there the count and the stored text differ on purpose.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/format.h"

namespace {

// Expected results must stay below 128 characters: the count is the full length even when the text
// is cut, so a longer result would fail the check.
template <typename... Args>
std::string format(const char* text, Args... args) {
    char buffer[128];
    int count = shell_snprintf(buffer, sizeof buffer, text, args...);
    EXPECT_EQ(count, static_cast<int>(std::string(buffer).size())) << text;
    return buffer;
}

// Values are cut to 16 bits before conversion: 0x18000 becomes 0x8000, printed as -32768, and
// 70000 becomes 70000 - 65536 = 4464. Width counts the group commas, so 1000 zero-filled to ten
// columns gives 00,001,000. At four columns 100 would start with a comma, which is why a blank
// stands there.
TEST(Format, IntegerConversions) {
    struct row {
        const char* format;
        int value;
        const char* expected;
    } rows[] = {
        {"%d", 42, "42"},
        {"%d", 0xFFFF, "-1"},  // only the low 16 bits count
        {"%d", 0x18000, "-32768"},
        {"%o", 0xFFFF, "177777"},  // zero-extended
        {"%o", 8, "10"},
        {"%02d", 5, "05"},
        {"%05d", -42, "-0042"},
        {"%'010d", 1000, "00,001,000"},
        {"%-7d|", 42, "42     |"},
        {"%-05d|", 42, "00042|"},  // zero fill wins over left-justify
        {"%.0d", 0, ""},
        {"%5.0d", 0, "     "},
        {"%'d", 999, "999"},
        {"%'d", 1000, "1,000"},
        {"%'d", -1000, "-1,000"},
        {"%'04d", 100, " 100"},  // a leading group comma becomes a blank
        {"%5d", -3, "   -3"},
        {"%.3d", 7, "007"},
        {"%6.3d", 7, "   007"},
        {"%d", -32768, "-32768"},
        {"%id", 70000, "4464"},  // i is a 16-bit size
        {"%c", 'A' | 0x100, "A"},
        {"%5c", 'B', "B"},  // width ignored
        {"%x", 1, "x"},     // unsupported letters print themselves
        {"100%%", 0, "100%"},
    };
    for (const row& r : rows) EXPECT_EQ(format(r.format, r.value), r.expected) << r.format;
}

// The same value survives whole here: 100000 is not cut, and -1 in octal shows all 32 bits as
// 37777777777. INT32_MIN is included because its magnitude does not fit in a signed 32-bit
// integer.
TEST(Format, LongConversions) {
    struct row {
        const char* format;
        std::int32_t value;
        const char* expected;
    } rows[] = {
        {"%'13qd", 1000, "        1,000"},
        {"%ld", 100000, "100000"},
        {"%ld", INT32_MIN, "-2147483648"},
        {"%'ld", INT32_MIN, "-2,147,483,648"},
        {"%'15qd bytes", 1234567890, "  1,234,567,890 bytes"},
        {"%lo", -1, "37777777777"},
        {"%qd", 0, "0"},
    };
    for (const row& r : rows) EXPECT_EQ(format(r.format, r.value), r.expected) << r.format;
}

TEST(Format, StarWidthAndPrecision) {
    // A star takes its int from the argument list ahead of the value it applies to: 4 is the
    // width, 7 the number.
    EXPECT_EQ(format("%*d|", 4, 7), "   7|");
    EXPECT_EQ(format("%.*s|", 2, "abc"), "ab|");
    EXPECT_EQ(format("%.*d|", -1, 0), "|");  // negative precision after . is 0
    EXPECT_EQ(format("%-16.16s%s", "xtrace", "off"), "xtrace          off");
}

TEST(Format, Strings) {
    // The cast makes the template pass a char pointer rather than a nullptr_t. Width 5 only pads,
    // so the six characters of "(null)" are not cut.
    EXPECT_EQ(format("%5s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(format("%15.15s|", "abc"), "            abc|");
    EXPECT_EQ(format("%15.15s|", "0123456789abcdefghij"), "0123456789abcde|");
    EXPECT_EQ(format("%-4s|", "ab"), "ab  |");
    EXPECT_EQ(format("%k: %K: %a", "cmd", "FILE", "word"), "cmd: FILE: word");
    // The third byte starts a double-byte character: it goes as one blank.
    EXPECT_EQ(format("%.3s|",
                     "ab\x83\x5C"
                     "c"),
              "ab |");
    // Precision counts bytes, so 4 admits both halves of the character. The literal is split
    // because the hex escape would otherwise take in the c that follows.
    EXPECT_EQ(format("%.4s|",
                     "ab\x83\x5C"
                     "c"),
              "ab\x83\x5C|");
}

TEST(Format, BufferLimits) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The return value is the length the whole text would need, 6, although just three characters
    // and the terminator fit.
    EXPECT_EQ(shell_snprintf(buffer, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
    // A double-byte character that does not fit whole becomes one blank.
    EXPECT_EQ(shell_snprintf(buffer, 4, "%s", "ab\x83\x5C"), 3);
    EXPECT_STREQ(buffer, "ab ");
    EXPECT_EQ(shell_snprintf(buffer, -1, "x"), -1);
    // Size 0 only measures and writes nothing, not even a terminator; size 1 below has room for
    // the terminator alone. A negative size is refused with -1.
    EXPECT_EQ(shell_snprintf(buffer, 0, "abc"), 3);
    EXPECT_STREQ(buffer, "ab ");  // untouched
    EXPECT_EQ(shell_snprintf(buffer, 1, "abc"), 3);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
