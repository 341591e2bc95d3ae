// exec and the command input of an interactive shell.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

// Types lines into a live shell session, waits for the output they should cause and checks the
// status the shell ends with.
class InteractiveExec : public harness::terminal_test {};
class InteractiveEval : public harness::terminal_test {};

TEST_F(InteractiveExec, RedirectedInputBecomesTheCommandInput) {
    drive.write_file("S.SH", "echo from script\nexit 3\n");
    // No exit is typed: the script's own exit 3 must end the shell.
    session.send("exec <S.SH\n");
    ASSERT_TRUE(session.wait_for("from script"));
    EXPECT_EQ(session.finish(), 3);
}

TEST_F(InteractiveEval, SyntaxErrorGivesStatusTwoAndTheShellGoesOn) {
    // The echo shares the failing eval's line, so the rest of that line must still run.
    session.send("eval 'fi'; echo status $?\n");
    ASSERT_TRUE(session.wait_for("fi: unexpected token\r\n"));
    ASSERT_TRUE(session.wait_for("status 2\r\n"));
    ASSERT_TRUE(session.wait_for("$ "));
    session.send("exit\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace
