// Redirections and temporary-file captures on the real descriptors of the
// test process, over a temporary drive C:.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/options.h"
#include "exec/capture.h"
#include "exec/redirect.h"
#include "harness/harness.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "shell/reset.h"

namespace {

// Applies redirections and captures to the test process's own descriptors and checks that
// everything is put back. SetUp records which files standard input and output are, and TearDown
// compares them again, so each test has to undo or end what it began. TearDown also expects an
// empty capture list and no temporary files on the drive. While descriptor 1 is redirected, test
// messages would go there too, so many results are kept in variables and checked after the undo.
class RedirectTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shell_state();
        // With a null buffer getcwd allocates the string itself; TearDown frees it after going
        // back.
        old_cwd_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(drive_.host_dir('C').c_str()), 0);
        char message[200];
        ASSERT_EQ(dos_init_drives(drive_.drives_setting().c_str(), message, sizeof message), 0) << message;
        stdout_before_ = identity(1);
        stdin_before_ = identity(0);
    }
    void TearDown() override {
        EXPECT_EQ(identity(1), stdout_before_);
        EXPECT_EQ(identity(0), stdin_before_);
        EXPECT_FALSE(capture_list) << "a capture record was left behind";
        EXPECT_EQ(temp_files(), "");
        if (chdir(old_cwd_) != 0) {
            ADD_FAILURE() << "chdir back";
        }
        free(old_cwd_);
        reset_shell_state();
    }

    // Which file a descriptor reads or writes; "closed" when it is not open.
    static std::string identity(int fd) {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            return "closed";
        }
        // Device and inode together name a file, so a duplicated descriptor gives the same text as
        // its original. Equal texts mean the same file, not the same descriptor number.
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }

    // Names of temporary files left in the root of C:.
    std::string temp_files() {
        std::string found;
        for (const std::string& name : drive_.listing('C')) {
            if (name.size() == 8 && name.compare(0, 2, "TM") == 0) {
                found += name + " ";
            }
        }
        return found;
    }

    static void write_fd(int fd, const std::string& text) {
        // write goes straight to the descriptor without a stream buffer, so the bytes can be read
        // back at once.
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    harness::temp_drive drive_;
    char* old_cwd_ = nullptr;
    std::string stdout_before_;
    std::string stdin_before_;
};

// Builds a list newest first from entries given in source order.
std::unique_ptr<redirection_entry> list_of(
    std::initializer_list<std::tuple<int, const char*, std::uint16_t>> entries) {
    std::unique_ptr<redirection_entry> head;
    for (const auto& [fd, target, kind] : entries) {
        // The list so far is moved in behind the new entry, so the head is the last entry given:
        // for F1, F2 it is F2.
        head = new_redirection(static_cast<std::int16_t>(fd), target, nullptr, kind, std::move(head));
    }
    return head;
}

TEST_F(RedirectTest, TwoTargetsCreateBothAndTheLastWins) {
    auto list = list_of({{1, "F1", REDIR_OUTPUT}, {1, "F2", REDIR_OUTPUT}});
    applied_redirections applied = apply_redirections(list.get());
    ASSERT_EQ(applied.failed(), nullptr);
    write_fd(1, "a\n");
    applied.undo();
    // F1 is created and stays empty, because F2 took over descriptor 1 before anything was
    // written.
    EXPECT_EQ(drive_.read_file("F1"), "");
    EXPECT_EQ(drive_.read_file("F2"), "a\n");
}

TEST_F(RedirectTest, AppendAndInput) {
    drive_.write_file("LOG", "one\n");
    auto list = list_of({{1, "LOG", REDIR_OUTPUT | REDIR_APPEND}, {0, "LOG", REDIR_INPUT}});
    applied_redirections applied = apply_redirections(list.get());
    ASSERT_EQ(applied.failed(), nullptr);
    write_fd(1, "two\n");
    char buffer[16] = {};
    // The two redirections have separate file positions: the append adds 4 bytes at the end, while
    // the input still starts at 0 and reads all 8. The read has to come before the undo, which
    // gives descriptor 0 back to the old input.
    EXPECT_EQ(read(0, buffer, sizeof buffer - 1), 8);
    applied.undo();
    EXPECT_STREQ(buffer, "one\ntwo\n");
}

TEST_F(RedirectTest, DescriptorNotOpenBeforeIsClosedAgain) {
    // The test needs descriptor 7 closed at the start; otherwise the undo would have something to
    // restore instead of closing it.
    ASSERT_EQ(identity(3 + 4), "closed");
    auto list = list_of({{7, "F", REDIR_OUTPUT}});
    applied_redirections applied = apply_redirections(list.get());
    ASSERT_EQ(applied.failed(), nullptr);
    write_fd(7, "x");
    // A program started now would receive descriptor 7.
    EXPECT_EQ(fcntl(7, F_GETFD) & FD_CLOEXEC, 0);
    applied.undo();
    EXPECT_EQ(identity(7), "closed");
    EXPECT_EQ(drive_.read_file("F"), "x");
}

TEST_F(RedirectTest, SavedCopiesArePrivateAndHigh) {
    auto list = list_of({{1, "F", REDIR_OUTPUT}});
    bool open_before[DOS_MAX_FD];
    // Noted beforehand, so that the search below can tell the new copy from a descriptor that was
    // already open on the same file as standard output.
    for (int fd = 0; fd < DOS_MAX_FD; ++fd) open_before[fd] = fcntl(fd, F_GETFD) >= 0;
    applied_redirections applied = apply_redirections(list.get());
    ASSERT_EQ(applied.failed(), nullptr);
    // The saved copy is the new handle on what standard output was.
    int saved = -1;
    for (int fd = 3; fd < DOS_MAX_FD && saved < 0; ++fd)
        if (!open_before[fd] && identity(fd) == stdout_before_) saved = fd;
    // Both flags are read before the undo, which closes the saved copy and replaces descriptor 1.
    const int saved_flags = fcntl(saved, F_GETFD);
    const int redirected_flags = fcntl(1, F_GETFD);
    // The file sits on its descriptor alone: no other handle holds it.
    int handles = 0;
    // Had the file been opened on another descriptor and that one left open after the move to 1,
    // this count would be one higher and the comparison at the end would fail.
    for (int fd = 3; fd < DOS_MAX_FD; ++fd) handles += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    applied.undo();
    EXPECT_GE(saved, 10);
    EXPECT_LT(saved, DOS_MAX_FD);
    // Close-on-exec keeps the saved copy from a started program, while descriptor 1 must stay
    // without it so that the program gets the redirected output.
    EXPECT_NE(saved_flags & FD_CLOEXEC, 0);
    EXPECT_EQ(redirected_flags & FD_CLOEXEC, 0);
    int after = 0;
    for (int fd = 3; fd < DOS_MAX_FD; ++fd) after += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    EXPECT_EQ(handles, after + 1);  // only the saved copy
}

TEST_F(RedirectTest, DuplicatingAClosedDescriptorChangesNothing) {
    auto list = list_of({{0, "15", REDIR_INPUT | REDIR_DUPLICATE}});
    // Twice: the entry must still be a duplicate on its second run.
    for (int run = 0; run < 2; ++run) {
        applied_redirections applied = apply_redirections(list.get());
        ASSERT_EQ(applied.failed(), nullptr);
        EXPECT_EQ(identity(0), stdin_before_);
        applied.undo();
        EXPECT_EQ(list->flags & REDIR_DUPLICATE, REDIR_DUPLICATE);
    }
    // With 15 now open on standard output, the same entry that did nothing before must make
    // descriptor 0 a duplicate of it.
    ASSERT_EQ(dup2(1, 15), 15);
    applied_redirections applied2 = apply_redirections(list.get());
    ASSERT_EQ(applied2.failed(), nullptr);
    const std::string during = identity(0);
    applied2.undo();
    // The test opened 15 itself, so it is not for the undo to close.
    close(15);
    EXPECT_EQ(during, stdout_before_);
}

TEST_F(RedirectTest, CloseFormsCloseForTheCommandOnly) {
    // An empty target and a dash both ask for the descriptor to be closed.
    auto closing = list_of({{1, "", REDIR_OUTPUT | REDIR_DUPLICATE}});
    applied_redirections applied = apply_redirections(closing.get());
    ASSERT_EQ(applied.failed(), nullptr);
    const std::string during = identity(1);
    applied.undo();
    EXPECT_EQ(during, "closed");

    auto dash = list_of({{1, "-", REDIR_OUTPUT | REDIR_DUPLICATE}});
    applied_redirections applied2 = apply_redirections(dash.get());
    ASSERT_EQ(applied2.failed(), nullptr);
    const std::string during_dash = identity(1);
    applied2.undo();
    EXPECT_EQ(during_dash, "closed");
}

TEST_F(RedirectTest, Failures) {
    // The target of a duplicate must be a descriptor number, so "x" fails with a bad-descriptor
    // error.
    auto bad_number = list_of({{0, "x", REDIR_INPUT | REDIR_DUPLICATE}});
    applied_redirections applied = apply_redirections(bad_number.get());
    EXPECT_EQ(applied.failed(), bad_number.get());
    EXPECT_EQ(dos_errno, DOS_EBADF);
    applied.undo();

    auto missing = list_of({{1, "OUT", REDIR_OUTPUT}, {0, "NOSUCH", REDIR_INPUT}});
    applied_redirections applied_missing = apply_redirections(missing.get());
    // The list is newest first, so its head is the NOSUCH entry, the second one applied.
    ASSERT_EQ(applied_missing.failed(), missing.get());
    EXPECT_EQ(dos_errno, DOS_ENOENT);
    // The entry applied before the failure stays until the caller undoes.
    EXPECT_NE(identity(1), stdout_before_);
    applied_missing.undo();

    options.restricted = 1;
    auto restricted = list_of({{1, "R", REDIR_OUTPUT}});
    applied_redirections applied2 = apply_redirections(restricted.get());
    EXPECT_EQ(applied2.failed(), restricted.get());
    // A refusal in restricted mode leaves the error code at 0, so a caller must look at failed()
    // and not at dos_errno alone. The target must not have been created either.
    EXPECT_EQ(dos_errno, 0);
    applied2.undo();
    EXPECT_FALSE(drive_.exists("R"));
}

TEST_F(RedirectTest, KeepLeavesTheDescriptorRedirected) {
    auto list = list_of({{8, "KEPT", REDIR_OUTPUT}});
    applied_redirections applied = apply_redirections(list.get());
    ASSERT_EQ(applied.failed(), nullptr);
    applied.keep();
    // After keep() this undo must leave descriptor 8 alone, so the write below still reaches the
    // file and the test closes 8 itself.
    applied.undo();
    write_fd(8, "still");
    close(8);
    EXPECT_EQ(drive_.read_file("KEPT"), "still");
}

TEST_F(RedirectTest, PipeStageRoundTrip) {
    const int key = pipe_stage_begin();
    ASSERT_GE(key, 0);
    write_fd(1, "piped\n");
    // The switch puts standard output back and makes descriptor 0 read what the stage wrote. It
    // returns the value that pipe_stage_end needs to put standard input back.
    const int reader = pipe_stage_switch(key, 0, -1);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(identity(1), stdout_before_);
    char buffer[16] = {};
    EXPECT_EQ(read(0, buffer, sizeof buffer - 1), 6);
    pipe_stage_end(reader);
    EXPECT_STREQ(buffer, "piped\n");
}

TEST_F(RedirectTest, StageEndedBeforeItsSwitchPutsBackStandardOutput) {
    const int key = pipe_stage_begin();
    ASSERT_GE(key, 0);
    // No switch has happened, so the stage is ended with the key from its beginning.
    pipe_stage_end(key);
    // Checked in TearDown: stdout and stdin as before, no file, no record.
}

TEST_F(RedirectTest, NestedCapturesWithOwnReaders) {
    const int outer = capture_begin(nullptr, 0, 1);
    ASSERT_GE(outer, 0);
    write_fd(1, "outer");
    // Begun while the outer capture still holds descriptor 1, so "inner" must land in a file of
    // its own and not after "outer".
    const int inner = capture_begin(nullptr, 0, 1);
    ASSERT_GE(inner, 0);
    write_fd(1, "inner");
    // The captures are switched innermost first, the reverse of the order they began in. The
    // second argument is a number that capture_end hands back, here 7 and 3.
    const int inner_reader = capture_switch(inner, 7);
    const int outer_reader = capture_switch(outer, 3);
    ASSERT_GE(inner_reader, 0);
    ASSERT_GE(outer_reader, 0);
    char a[8] = {}, b[8] = {};
    EXPECT_EQ(read(inner_reader, a, 7), 5);
    EXPECT_EQ(read(outer_reader, b, 7), 5);
    EXPECT_EQ(capture_end(inner_reader), 7);
    EXPECT_EQ(capture_end(outer_reader), 3);
    // Ending the same reader again finds no capture and gives -1.
    EXPECT_EQ(capture_end(outer_reader), -1);
    EXPECT_STREQ(a, "inner");
    EXPECT_STREQ(b, "outer");
}

TEST_F(RedirectTest, EveryCaptureEndsOnTheWayOut) {
    ASSERT_GE(pipe_stage_begin(), 0);
    const int second = capture_begin(nullptr, 0, 1);
    ASSERT_GE(second, 0);
    // One capture now has its reader and the pipeline stage around it is still writing, so
    // capture_end_all has to deal with both states. TearDown checks the result.
    ASSERT_GE(capture_switch(second, 0), 0);
    capture_end_all();
}

}  // namespace
