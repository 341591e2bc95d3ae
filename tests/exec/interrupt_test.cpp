// Ctrl-C stops the running list and every loop; the command gets 130.
#include <gtest/gtest.h>

#include <unistd.h>

#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class Interrupt : public harness::terminal_test {};

TEST_F(Interrupt, EndsEveryLoopAndTheListWithStatus130) {
    // The loop's mark tells that it runs: a break sent before would only
    // abandon the line.
    session.send("for i in 1 2; do while :; do : >mark; done; echo inner $i; done; echo rest\n");
    for (int i = 0; i < 1000 && !drive.exists("mark"); ++i) usleep(10000);
    session.send("\x03");
    ASSERT_TRUE(session.wait_for("$ "));
    session.send("echo status $?\n");
    ASSERT_TRUE(session.wait_for("status 130\r\n"));
    // The typed line shows on the terminal; its output would start a line.
    EXPECT_EQ(session.output().find("\ninner"), std::string::npos);
    EXPECT_EQ(session.output().find("\nrest"), std::string::npos);
    session.send("exit\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace
