// The loop's policies run in-process: run_string and source_script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness/connected_shell.h"
#include "exec/run.h"
#include "shell/loop.h"
#include "core/options.h"
#include "core/state.h"
#include "harness/output_capture.h"
#include "vars/environment.h"
#include "shell/reset.h"

namespace {

// Runs the shell's reading loop inside the test program and checks statuses and messages. The
// options, shell and positional_params globals are shared by all tests, so the fixture resets them
// before and after each one, then marks the shell interactive and sets $0 to "dossh". Scripts
// reach source_script through a pipe made by input, whose read end the caller must close.
class Loop : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shell_state();
        options.interactive = 1;  // errors must not end the test program
        shell.prompting = 1;
        positional_params = {"dossh"};
    }
    void TearDown() override { reset_shell_state(); }
    // A descriptor reading `text`, then end of file.
    static int input(const std::string& text) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        // Nothing reads yet, so the text must fit in the pipe's buffer or this write would block.
        EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // Without this close the reader would never see end of file.
        close(ends[1]);
        return ends[0];
    }
};

TEST_F(Loop, RunStringStatuses) {
    EXPECT_EQ(run_string(nullptr), 0);
    EXPECT_EQ(run_string("f() { return 4; }; f"), 4);
    stderr_capture capture;
    EXPECT_EQ(run_string("fi"), 2);
    EXPECT_EQ(capture.text(), "fi: unexpected token\n");
    options.noexec = 1;
    // The same string gave 4 above; with noexec it is not executed, so the status is 0.
    EXPECT_EQ(run_string("f() { return 4; }; f"), 0);
}

TEST_F(Loop, SourceScriptCountsAndReportsLines) {
    int fd = input("x=1\nnosuch\nx=2\n");
    stderr_capture capture;
    EXPECT_EQ(source_script(fd, "S.BAT", 1), 1);
    close(fd);
    // prompting is off while the script runs, so $0 prefixes the message.
    EXPECT_EQ(capture.text(), "dossh: nosuch: command not found\nS.BAT:2: nosuch\n");
    EXPECT_EQ(shell.exit_status, 1);
    // The caller's prompting flag is back once the script has ended.
    EXPECT_EQ(shell.prompting, 1);
}

TEST_F(Loop, SourceScriptEndsWithAnOpenConstruct) {
    int fd = input("for i in a\n");
    stderr_capture capture;
    source_script(fd, "S.BAT", 0);
    close(fd);
    EXPECT_EQ(capture.text(), "dossh: syntax error: unexpected end of file\n");
    EXPECT_EQ(shell.exit_status, 2);
}

TEST_F(Loop, SourceScriptReadFailure) {
    stderr_capture capture;
    EXPECT_EQ(source_script(-1, "S.BAT", 0), 1);
    EXPECT_EQ(shell.exit_status, 1);
    EXPECT_EQ(capture.text(), "dossh: S.BAT: Bad file number\n");
}

TEST_F(Loop, InputThatCannotBeReadEndsTheLoopAsAFailure) {
    const std::int16_t saved_input = shell.input_fd;
    shell.input_fd = -1;
    stderr_capture capture;
    read_execute_loop();
    // Restored before the checks, as input_fd is global and later tests share it.
    shell.input_fd = saved_input;
    EXPECT_EQ(capture.text(), "dossh: stdin: Bad file number\n");
    EXPECT_EQ(shell.exit_status, 1);
}

}  // namespace
