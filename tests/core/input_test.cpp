/*
 * Exercises read_line, read_byte and read_all on real descriptors. Pipes filled in advance give
 * bytes followed by end of file, and a temporary file serves where the position can be checked
 * with lseek. The tests fix what is stripped from a line, how much input a call consumes, and how
 * end of file, errors and interrupts are told apart.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/fdio.h"
#include "core/input.h"
#include "core/state.h"
#include "platform/dos.h"

namespace {

// A descriptor that reads the given bytes and then end of file.
class fixture_fd {
public:
    // The bytes are written before anything reads, so they must fit in the pipe's buffer or the
    // write would block. Closing the write end is what lets the reader see end of file.
    explicit fixture_fd(const std::string& bytes) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        fd_ = ends[0];
    }
    ~fixture_fd() { close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

TEST(Input, ReadLineCases) {
    struct row {
        const char* bytes;
        // Given apart from the bytes because one row holds a NUL, where strlen would stop at 1
        // instead of 6.
        std::size_t length;
        std::vector<std::string> lines;  // then READ_EOF
    } rows[] = {
        {"abc\n", 4, {"abc"}},
        {"\n", 1, {""}},        // an empty line is not the end of input
        {"last", 4, {"last"}},  // no newline at the end
        {"abc\r\n", 5, {"abc"}},
        {"abc\r\r\n", 6, {"abc\r"}},  // only one carriage return goes
        {"ab\r", 3, {"ab\r"}},        // no newline: the CR stays
        {"a\0b\nc\n", 6, {std::string("a\0b", 3), "c"}},
        {"", 0, {}},
    };
    for (const row& r : rows) {
        fixture_fd input(std::string(r.bytes, r.length));
        std::string line;
        for (const std::string& expected : r.lines) {
            ASSERT_EQ(read_line(input.fd(), line), READ_LINE);
            EXPECT_EQ(line, expected);
        }
        // Asked twice, since end of file must stay the answer once it has been reached.
        EXPECT_EQ(read_line(input.fd(), line), READ_EOF);
        EXPECT_EQ(read_line(input.fd(), line), READ_EOF);
    }
}

TEST(Input, ReadLineTakesOnlyItsLine) {
    fixture_fd input("one\ntwo\n");
    std::string line;
    ASSERT_EQ(read_line(input.fd(), line), READ_LINE);
    char rest[8] = {};
    // Bytes taken from a pipe cannot be put back, so reading past the first newline would leave
    // fewer than the four bytes of the second line.
    EXPECT_EQ(read(input.fd(), rest, sizeof rest), 4);
    EXPECT_STREQ(rest, "two\n");
}

// A file is read ahead, but its position is back after the line before
// read_line returns, whatever the lengths of the lines.
TEST(Input, ReadLineOnAFileLeavesThePositionAfterTheLine) {
    char name[] = "/tmp/dossh-input-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // The open descriptor keeps the file usable, and no name is left behind if an assertion ends
    // the test early.
    unlink(name);
    const std::string long_line(700, 'x');
    const std::string text = "one\r\n" + long_line + "\nlast";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    std::string line;
    ASSERT_EQ(read_line(fd, line), READ_LINE);
    EXPECT_EQ(line, "one");
    // The position counts the stripped bytes too: three letters, the carriage return and the
    // newline make 5.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
    ASSERT_EQ(read_line(fd, line), READ_LINE);
    EXPECT_EQ(line, long_line);
    // 5 + 700 + 1 for the newline.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 706);
    ASSERT_EQ(read_line(fd, line), READ_LINE);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(read_line(fd, line), READ_EOF);
    close(fd);
}

TEST(Input, ReadByteAndInterrupts) {
    fixture_fd input("\xFF");
    // The byte must come back as 255, not sign-extended to a negative value, which means failure;
    // 256 stands for end of file.
    EXPECT_EQ(read_byte(input.fd()), 0xFF);
    EXPECT_EQ(read_byte(input.fd()), 256);

    fixture_fd pending("x\n");
    interrupt_pending = 1;
    std::string line;
    EXPECT_EQ(read_line(pending.fd(), line), READ_FAILED);
    // A zero error code sets an interrupt apart from a real read error.
    EXPECT_EQ(dos_errno, 0);
    interrupt_pending = 0;
    EXPECT_EQ(read_line(pending.fd(), line), READ_LINE);  // nothing was taken

    EXPECT_LT(read_byte(-1), 0);
    EXPECT_NE(dos_errno, 0);
    EXPECT_EQ(read_line(-1, line), READ_FAILED);
}

TEST(Input, ReadAll) {
    std::string text;
    fixture_fd input("a\r\nb\rc\r\n\r\n");
    ASSERT_TRUE(read_all(input.fd(), text));
    // A carriage return goes when a newline follows it; the one between b and c stays.
    EXPECT_EQ(text, "a\nb\rc\n\n");
    fixture_fd empty("");
    // The string still holds the previous text, so this also checks that old contents are dropped.
    ASSERT_TRUE(read_all(empty.fd(), text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(read_all(-1, text));
}

}  // namespace
