// Ctrl-C stops the running list and every loop; the command gets 130.
#include <gtest/gtest.h>

#include <unistd.h>

#include "harness/harness.h"

namespace {

TEST(Interrupt, EndsEveryLoopAndTheListWithStatus130) {
    harness::temp_drive drive;
    harness::pty_session shell;
    ASSERT_TRUE(shell.start(drive, {}));
    ASSERT_TRUE(shell.wait_for("$ "));
    // The loop's mark tells that it runs: a break sent before would only
    // abandon the line.
    shell.send("for i in 1 2; do while :; do : >mark; done; echo inner $i; done; echo rest\n");
    for (int i = 0; i < 1000 && !drive.exists("mark"); ++i) usleep(10000);
    shell.send("\x03");
    ASSERT_TRUE(shell.wait_for("$ "));
    shell.send("echo status $?\n");
    ASSERT_TRUE(shell.wait_for("status 130\r\n"));
    // The typed line shows on the terminal; its output would start a line.
    EXPECT_EQ(shell.output().find("\ninner"), std::string::npos);
    EXPECT_EQ(shell.output().find("\nrest"), std::string::npos);
    shell.send("exit\n");
    EXPECT_EQ(shell.finish(), 0);
}

}  // namespace
