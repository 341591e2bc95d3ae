/*
 * Runs the descriptor helpers, the interruptible reads and writes, shell output and the
 * out-of-memory handler inside the test's own process. File cases go through a scratch_file, which
 * maps C: to a temporary host directory and changes into it, so that F.TXT names the same file for
 * dos_open and for the host's open. Descriptor numbers, dos_errno and interrupt_pending are shared
 * by the whole process. A case therefore has to close what it opened and clear the flag, or later
 * cases would run in a changed state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/state.h"
#include "harness/harness.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/memory.h"

namespace {

// A scratch file F.TXT on a temporary drive C:, which is also the
// working directory while the object lives.
class scratch_file {
public:
    scratch_file() {
        // Given a null buffer, getcwd allocates the string itself; the destructor needs it to go
        // back and then frees it.
        original_ = getcwd(nullptr, 0);
        std::string dir = drive_.host_dir('C');
        EXPECT_EQ(chdir(dir.c_str()), 0);
        char message[256];
        EXPECT_EQ(dos_init_drives(("C=" + dir).c_str(), message, sizeof message), 0) << message;
        drive_.write_file("F.TXT", "");
    }
    // This body runs before drive_ is destroyed, so the process has already left the temporary
    // directory by then.
    ~scratch_file() {
        EXPECT_EQ(chdir(original_), 0);
        free(original_);
    }
    const char* path() const { return "F.TXT"; }
    void write(const std::string& text) { drive_.write_file("F.TXT", text); }
    std::string contents() { return drive_.read_file("F.TXT"); }

private:
    harness::temp_drive drive_;
    char* original_;
};

TEST(Fdio, CloseHelpersSpareTheStandardDescriptors) {
    close_unless_standard(1);
    close_unless_standard(-1);
    // Zero means open here: descriptor 1 survived, while the closed duplicate below must give a
    // nonzero answer.
    EXPECT_EQ(is_descriptor_open(1), 0);
    int fd = dup(1);
    // The 13 is a marker: a successful close must leave an earlier error code as it was.
    dos_errno = 13;
    close_unless_standard(fd);
    EXPECT_EQ(dos_errno, 13);
    EXPECT_NE(is_descriptor_open(fd), 0);
}

TEST(Fdio, MoveDescriptorHigh) {
    EXPECT_EQ(move_descriptor_high(2), 2);
    EXPECT_EQ(move_descriptor_high(-1), -1);
    // Keep 19 free and check that a low descriptor moves there.
    int was_open = fcntl(19, F_GETFD) != -1;
    if (was_open) GTEST_SKIP() << "descriptor 19 is in use";
    int fd = dup(0);
    ASSERT_GT(fd, 2);
    ASSERT_LT(fd, 19);
    EXPECT_EQ(move_descriptor_high(fd), 19);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // the old number is closed
    close(19);

    // With every number above it taken, the descriptor stays.
    int low = dup(0);
    // Holds just the numbers filled here, so that the cleanup does not close a descriptor that
    // somebody else had open.
    std::vector<int> taken;
    for (int n = low + 1; n < 20; ++n) {
        if (fcntl(n, F_GETFD) == -1) {
            dup2(0, n);
            taken.push_back(n);
        }
    }
    EXPECT_EQ(move_descriptor_high(low), low);
    for (int n : taken) close(n);
    close(low);
}

TEST(Fdio, DuplicatesKeepTheMode) {
    scratch_file file;
    int fd = dos_open(file.path(), DOS_O_WRONLY | DOS_O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_all(fd, "ab", 2), 0);
    int copy = dup_keep_mode(fd);
    ASSERT_GE(copy, 0);
    // Back at offset 0, a copy that had lost append mode would overwrite "ab" and leave "cd"
    // instead of "abcd".
    dos_lseek(copy, 0, DOS_SEEK_SET);
    EXPECT_EQ(write_all(copy, "cd", 2), 0);  // still appends
    char byte;
    EXPECT_LT(dos_read(copy, &byte, 1), 0);  // still write-only
    EXPECT_EQ(dup2_keep_mode(copy, copy), copy);
    dos_close(copy);
    dos_close(fd);
    EXPECT_EQ(file.contents(), "abcd");
}

TEST(Fdio, WritesAndReadsStopAtAnInterrupt) {
    scratch_file file;
    int fd = dos_open(file.path(), DOS_O_RDWR);
    ASSERT_GE(fd, 0);
    interrupt_pending = 1;
    // Starts from a nonzero code, so the 0 checked afterwards proves that the interrupted call
    // cleared it. A real failure, as on the closed descriptor at the end, leaves it nonzero.
    dos_errno = 5;
    EXPECT_EQ(write_all(fd, "x", 1), -1);
    EXPECT_EQ(dos_errno, 0);
    char buffer[4];
    dos_errno = 5;
    EXPECT_EQ(read_interruptible(fd, buffer, sizeof buffer), -1);
    EXPECT_EQ(dos_errno, 0);
    interrupt_pending = 0;
    EXPECT_EQ(write_all(fd, "xyz", 3), 0);
    dos_lseek(fd, 0, DOS_SEEK_SET);
    EXPECT_EQ(read_interruptible(fd, buffer, sizeof buffer), 3);
    EXPECT_EQ(read_interruptible(fd, buffer, sizeof buffer), 0);
    dos_close(fd);
    EXPECT_EQ(write_all(fd, "x", 1), -1);
    EXPECT_NE(dos_errno, 0);
}

// A last line without a newline still counts as a line; false comes only once nothing is left to
// read.
TEST(Fdio, ReadLineFd) {
    scratch_file file;
    file.write("one\r\n\ntail");
    int fd = dos_open(file.path(), DOS_O_RDONLY);
    std::string line;
    ASSERT_TRUE(read_line_fd(fd, line));
    EXPECT_EQ(line, "one\r");  // the carriage return stays here
    ASSERT_TRUE(read_line_fd(fd, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(read_line_fd(fd, line));
    EXPECT_EQ(line, "tail");
    EXPECT_FALSE(read_line_fd(fd, line));
    dos_close(fd);
}

TEST(Fdio, StreamOutput) {
    scratch_file file;
    // Text still buffered must go out before descriptor 1 is redirected, or it would end up in
    // F.TXT.
    fflush(stdout);
    stream_flush(dos_stdout);
    int saved = dup(1);
    int fd = open(file.path(), O_WRONLY | O_TRUNC);
    dup2(fd, 1);
    close(fd);
    put_stdout("a");
    put_stdout(nullptr);
    put_char_stdout('b');
    put_char_stdout(0);
    EXPECT_EQ(shell_printf("%s%d", "c", 7), 2);
    EXPECT_EQ(newline_stdout(), 0);
    dup2(saved, 1);
    close(saved);
    // Nothing is flushed explicitly before this read, so the text must have reached the file by
    // the time newline_stdout returned. The null string and the zero character added nothing.
    EXPECT_EQ(file.contents(), "abc7\r\n");  // a text stream
}

TEST(Memory, ExhaustionEndsTheShell) {
    // The new-handler that operator new calls when the heap is exhausted.
    EXPECT_EXIT(
        {
            install_alloc_failure_handler();
            std::get_new_handler()();
        },
        ::testing::ExitedWithCode(2),
        "malloc\\(\\): memory allocation error");
}

}  // namespace
