/*
 * Checks three parts of copy on their own: building a target name from a pattern, parsing the
 * leading switches, and reading a source in chunks. The first two are tables run in a loop. The
 * chunk tests write a file to a temporary drive and read it through read_all, which calls
 * read_copy_chunk until it returns 0 or less. copy_settings links the last two parts: the parser
 * stores the switches there, and the reader takes its mode from there when it is called with mode
 * 0.
 */
#include <string>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "doscmd/copy.h"
#include "platform/dos.h"

namespace {

using doscmd_test::captured_streams;
using doscmd_test::words_of;

struct pattern_case {
    const char* target_pattern;
    const char* name;
    // The pattern that found the name; it decides what a * in the target stands for. With "A*.TXT"
    // the name AB.TXT leaves B for the star, so "X*.TXT" gives XB.TXT.
    const char* source_pattern;
    const char* expected;
};

TEST(ApplyNamePattern, Table) {
    const pattern_case cases[] = {
        {"*.BAK", "FOO.TXT", "*.TXT", "FOO.BAK"},
        {"*.BAK", "README", "*", "README.BAK"},
        {"*.BAK", "foo.txt", "*.TXT", "foo.BAK"},  // tails agree letter case aside
        {"*.bak", "a.txt", "sub\\*.txt", "a.bak"},
        {"*", "FOO.TXT", "*", "FOO.TXT"},
        {"X*.TXT", "AB.TXT", "A*.TXT", "XB.TXT"},
        {"?X?.*", "ABC.TXT", "*.*", "AXC.TXT"},
        {"???", "ABCDE", "*", "ABC"},
        {"NEW.TXT", "OLD.TXT", "*.TXT", "NEW.TXT"},
        // A source without wildcards: * takes the stem or the whole rest.
        {"*.BAK", "A.TXT", "A.TXT", "A.BAK"},
        {"NEW.*", "OLD.TXT", "OLD.TXT", "NEW.TXT"},
        {"*", "OLD.TXT", "OLD.TXT", "OLD.TXT"},
        // The stem and the extension are walked separately.
        {"NEW.*", "C.DOC", "*.DOC", "NEW.DOC"},
        {"new.*", "C.DOC", "C.DOC", "new.DOC"},
        {"A?C.*", "XY.Z", "*.*", "AYC.Z"},
        {"????.*", "AB.C", "*.*", "AB.C"},
        {"X.?", "LONGER.TXT", "*", "X.T"},
        {"*.*", "FOO.TXT", "*.*", "FOO.TXT"},
        {"*.BAK", "X.TXT", "*", "X.BAK"},
        // A name without a dot keeps its stem out of the extension, and no
        // name ends in a dot.
        {"OLD.*", "README", "README.*", "OLD"},
        {"?.*", "README", "*.*", "R"},
        {"AB.X*", "README", "*", "AB.X"},
        {"*.", "FOO.TXT", "*.TXT", "FOO"},
        // A double-byte character is one character: its trail byte 0x5C is no separator.
        {"?.BAK", "\x95\x5C.TXT", "*.TXT", "\x95\x5C.BAK"},
    };
    for (const pattern_case& c : cases) {
        char destination[260];
        apply_name_pattern(destination, c.name, c.target_pattern, c.source_pattern);
        EXPECT_STREQ(destination, c.expected) << c.target_pattern << " " << c.name << " " << c.source_pattern;
    }
}

struct copy_switch_case {
    const char* line;
    std::uint8_t before;
    // Index of the first word that is not a switch, or -1 for a bad one. Parsing stops at that
    // word, so "copy a /y" gives 1 and the /y has no effect.
    int result;
    // /a and /b exclude each other and the later one wins: "/b /a" leaves COPY_ASCII alone, and /b
    // takes away an ASCII setting made before.
    std::uint8_t after;
    const char* error;
};

TEST(CopySwitches, Table) {
    const copy_switch_case cases[] = {
        {"copy /y a", 0, 2, COPY_OVERWRITE, ""},
        {"copy /-Y a", COPY_OVERWRITE, 2, 0, ""},
        {"copy /v /b a", COPY_ASCII, 3, COPY_VERIFY | COPY_BINARY, ""},
        {"copy /b /a a", 0, 3, COPY_ASCII, ""},
        {"copy /q /yx a", 0, 3, COPY_OVERWRITE, ""},  // unknown letters pass; only the second counts
        {"copy a /y", 0, 1, 0, ""},
        {"copy /-v a", 0, -1, 0, "/-V\nInvalid switch\n"},
        {"copy /yes a", 0, -1, 0, "/YES\nInvalid switch\n"},
        {"copy / a", 0, -1, 0, "/\nInvalid switch\n"},
    };
    for (const copy_switch_case& c : cases) {
        copy_settings = c.before;
        string_vector words = words_of(c.line);
        captured_streams streams("");
        int result = copy_parse_switches(static_cast<int>(words.size()), words);
        // finish() also restores the streams, so the text of a failed check is not swallowed by
        // the capture.
        EXPECT_EQ(streams.finish().err, c.error) << c.line;
        EXPECT_EQ(result, c.result) << c.line;
        if (result >= 0) {
            EXPECT_EQ(copy_settings, c.after) << c.line;
        }
    }
}

class ReadCopyChunk : public doscmd_test::command_test {
protected:
    int open_fixture(const std::string& contents) {
        drive.write_file("IN.TXT", contents);
        return dos_open("C:\\IN.TXT", DOS_O_RDONLY);
    }
    // The caller sets expected_size first. size may not exceed COPY_BUFFER_SIZE, the length of the
    // local buffer.
    std::string read_all(int fd, int mode, copy_progress& progress, int size = COPY_BUFFER_SIZE) {
        std::string text;
        char buffer[COPY_BUFFER_SIZE];
        for (;;) {
            long n = read_copy_chunk(fd, buffer, size, mode, &progress);
            if (n <= 0) {
                // Keeps the last return value, so a test can tell a normal end, 0, from a failure,
                // -1.
                last_result = n;
                break;
            }
            // Advanced between calls, so that the next call knows how much of the expected size
            // has been read.
            progress.bytes_read += static_cast<std::int32_t>(n);
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    long last_result = 0;
};

TEST_F(ReadCopyChunk, AsciiStopsAtControlZAndDropsTheRestOfThatLine) {
    int fd = open_fixture("one\ntwo\x1Atail\nthree\n");
    copy_progress progress;
    progress.expected_size = 20;
    // Chunks of 4 put the end mark in a later read than the first line. Just 7 bytes come back,
    // fewer than expected_size, yet the end is a normal one because the mark completes the text.
    EXPECT_EQ(read_all(fd, COPY_ASCII, progress, 4), "one\ntwo");
    EXPECT_EQ(last_result, 0);
    EXPECT_TRUE(progress.complete);
    // The rest of the line went with the end mark; the next line is left.
    char c;
    EXPECT_EQ(dos_read(fd, &c, 1), 1);
    EXPECT_EQ(c, 't');
    dos_close(fd);
}

TEST_F(ReadCopyChunk, BinaryKeepsControlZ) {
    // The literal is split because b is a hex digit and would otherwise become part of the \x1A
    // escape.
    int fd = open_fixture(
        "a\x1A"
        "b");
    copy_progress progress;
    progress.expected_size = 3;
    EXPECT_EQ(read_all(fd, COPY_BINARY, progress),
              std::string("a\x1A"
                          "b"));
    dos_close(fd);
}

TEST_F(ReadCopyChunk, ModeZeroTakesTheSettings) {
    int fd = open_fixture(
        "a\x1A"
        "b");
    // The same bytes that the binary mode returns whole now end at the Ctrl-Z, since mode 0 picks
    // up this setting.
    copy_settings = COPY_ASCII;
    copy_progress progress;
    progress.expected_size = 3;
    EXPECT_EQ(read_all(fd, 0, progress), "a");
    copy_settings = 0;
    dos_close(fd);
}

TEST_F(ReadCopyChunk, ShorterThanItsSizeIsNoSuchDevice) {
    for (int mode : {COPY_BINARY, COPY_ASCII}) {
        int fd = open_fixture("abc");
        copy_progress progress;
        // The file holds 3 bytes. They are delivered first, and only the next read fails because 7
        // are still due; without an end mark, ASCII mode fails in the same way.
        progress.expected_size = 10;
        EXPECT_EQ(read_all(fd, mode, progress), "abc");
        EXPECT_EQ(last_result, -1);
        EXPECT_EQ(dos_errno, DOS_ENODEV);
        dos_close(fd);
    }
}

TEST_F(ReadCopyChunk, StopsAtTheExpectedSize) {
    int fd = open_fixture("abcdef");
    copy_progress progress;
    progress.expected_size = 6;
    // Six bytes do not fit one chunk of 4, so the count has to carry over from one call to the
    // next.
    EXPECT_EQ(read_all(fd, COPY_BINARY, progress, 4), "abcdef");
    EXPECT_EQ(last_result, 0);
    dos_close(fd);
}

}  // namespace
