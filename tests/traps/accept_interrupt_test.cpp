// Ctrl-C while a builtin waits for input at the terminal, and the exit trap
// at the end of input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness/case_file.h"
#include "harness/harness.h"

namespace {

class AcceptInterrupt : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.start(drive, options));
        ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.output());
    }
    void run(const std::string& line, const std::string& expected) {
        session.send(line + "\n");
        EXPECT_TRUE(session.wait_for(expected + "$ ")) << line << ": " << harness::visible(session.unread());
    }

    harness::temp_drive drive;
    harness::run_options options;
    harness::pty_session session;
};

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
    EXPECT_EQ(session.output().find("not reached"), std::string::npos);
}

TEST_F(AcceptInterrupt, ExitTrapRunsAtEndOfInput) {
    run("trap 'echo bye' 0", "");
    run("nosuch 2>NUL", "");
    session.send("\x04");
    EXPECT_TRUE(session.wait_for("bye\r\n")) << harness::visible(session.unread());
    EXPECT_EQ(session.finish(), 127);
}

}  // namespace
