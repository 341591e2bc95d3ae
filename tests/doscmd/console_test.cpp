// copy and dtype reading the console: Ctrl-Z ends the text, Ctrl-C ends
// the command without a misleading message and without a partial file.
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class ConsoleCommands : public harness::terminal_test {
protected:
    void TearDown() override {
        session.send("exit 0\n");
        EXPECT_EQ(session.finish(), 0);
    }
};

TEST_F(ConsoleCommands, CopyConStopsAtControlZ) {
    session.send("copy con new.txt\n");
    session.send("first line\n");
    session.send("second\x1a ignored\n");
    EXPECT_TRUE(session.wait_for("        1 file(s) copied\r\n")) << harness::visible(session.unread());
    EXPECT_TRUE(session.wait_for("$ "));
    EXPECT_EQ(drive.read_file("new.txt"), "first line\nsecond");
}

TEST_F(ConsoleCommands, ControlCDuringCopyLeavesNoPartialFile) {
    session.send("copy con part.txt\n");
    session.send("some text\n");
    // The target is created before the console is read: once it is there,
    // the Ctrl-C reaches copy and not the prompt.
    for (int i = 0; i < 500 && !drive.exists("part.txt"); ++i) usleep(10000);
    ASSERT_TRUE(drive.exists("part.txt"));
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    std::string out = session.output();
    EXPECT_EQ(out.find("copied onto itself"), std::string::npos) << harness::visible(out);
    EXPECT_EQ(out.find("Error 0"), std::string::npos) << harness::visible(out);
    EXPECT_EQ(out.find("file(s) copied"), std::string::npos) << harness::visible(out);
    EXPECT_FALSE(drive.exists("part.txt"));
    session.send("echo status $?\n");
    EXPECT_TRUE(session.wait_for("status 1\r\n")) << harness::visible(session.unread());
}

TEST_F(ConsoleCommands, ControlCDuringDtypeSaysNothing) {
    session.send("dtype con\n");
    session.send("echoed\n");
    EXPECT_TRUE(session.wait_for("echoed\n")) << harness::visible(session.unread());
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    EXPECT_EQ(session.output().find("Error 0"), std::string::npos) << harness::visible(session.output());
    session.send("echo status $?\n");
    EXPECT_TRUE(session.wait_for("status 1\r\n")) << harness::visible(session.unread());
}

}  // namespace
