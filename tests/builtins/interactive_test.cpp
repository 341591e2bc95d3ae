// exec and the command input of an interactive shell.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

TEST(InteractiveExec, RedirectedInputBecomesTheCommandInput) {
    harness::temp_drive drive;
    drive.write_file("S.SH", "echo from script\nexit 3\n");
    harness::pty_session shell;
    ASSERT_TRUE(shell.start(drive, {}));
    ASSERT_TRUE(shell.wait_for("$ "));
    shell.send("exec <S.SH\n");
    ASSERT_TRUE(shell.wait_for("from script"));
    EXPECT_EQ(shell.finish(), 3);
}

TEST(InteractiveEval, SyntaxErrorGivesStatusTwoAndTheShellGoesOn) {
    harness::temp_drive drive;
    harness::pty_session shell;
    ASSERT_TRUE(shell.start(drive, {}));
    ASSERT_TRUE(shell.wait_for("$ "));
    shell.send("eval 'fi'; echo status $?\n");
    ASSERT_TRUE(shell.wait_for("fi: unexpected token\r\n"));
    ASSERT_TRUE(shell.wait_for("status 2\r\n"));
    ASSERT_TRUE(shell.wait_for("$ "));
    shell.send("exit\n");
    EXPECT_EQ(shell.finish(), 0);
}

}  // namespace
