// Ctrl-C while a builtin waits for input at the terminal, and the exit trap
// at the end of input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class AcceptInterrupt : public harness::terminal_test {};

// The interrupted read fails and the rest of the list is dropped; the
// variable keeps its old state and the shell reads on.
TEST_F(AcceptInterrupt, CtrlCDuringReadStopsTheList) {
    session.send("read v; echo not reached\n");
    usleep(300 * 1000);
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    run("echo \"[${v-unset}]\"", "[unset]\r\n");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
    // The typed line shows on the terminal; its output would start a line.
    EXPECT_EQ(session.output().find("\nnot reached"), std::string::npos);
}

TEST_F(AcceptInterrupt, ExitTrapRunsAtEndOfInput) {
    run("trap 'echo bye' 0", "");
    run("nosuch 2>NUL", "");
    session.send("\x04");
    EXPECT_TRUE(session.wait_for("bye\r\n")) << harness::visible(session.unread());
    EXPECT_EQ(session.finish(), 127);
}

}  // namespace
