// Ctrl-C while copy or dtype read the console ends the command with
// status 1 and no count line.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class AcceptConsole : public harness::terminal_test {};

TEST_F(AcceptConsole, InterruptedCommandsReturnOne) {
    for (const char* command : {"copy con part.txt", "dtype con"}) {
        session.send(std::string(command) + "\n");
        session.send("text\n");
        // dtype shows the line; copy reads it silently into the target it
        // has made.
        if (std::string(command) == "dtype con")
            EXPECT_TRUE(session.wait_for("text\n")) << command << ": " << harness::visible(session.unread());
        else
            for (int i = 0; i < 1000 && !drive.exists("part.txt"); ++i) usleep(10000);
        session.send("\x03");
        EXPECT_TRUE(session.wait_for("$ ")) << command << ": " << harness::visible(session.unread());
        session.send("echo \"status $?\"\n");
        EXPECT_TRUE(session.wait_for("status 1\r\n$ ")) << command << ": " << harness::visible(session.unread());
    }
    EXPECT_FALSE(drive.exists("part.txt"));
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace
