// Ctrl-C and the exit trap in an interactive shell on a pseudo-terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class Interactive : public harness::terminal_test {
protected:
    bool prompt() { return session.wait_for("$ "); }
    // The text between the line as the terminal shows it and the prompt
    // that follows.
    std::string output_of(const std::string& line) {
        std::size_t start = session.output().size() - session.unread().size();
        session.send(line + "\n");
        if (!prompt()) return "(no prompt after: " + line + ")";
        std::string text = session.output().substr(start);
        text = harness::from_crlf(text.substr(0, text.size() - 2));
        if (text.rfind(line + "\n", 0) != 0) return "(not shown: " + line + ") " + text;
        return text.substr(line.size() + 1);
    }

    // The loop below leaves a mark on every round; a break sent before it
    // runs would only abandon the line.
    void wait_for_loop() {
        for (int i = 0; i < 1000 && !drive.exists("mark"); ++i) usleep(10000);
    }
};

TEST_F(Interactive, CtrlCAtThePromptAbandonsTheLine) {
    session.send("echo never");
    session.send("\x03");
    // The cursor stood after the typed text: a newline, then the prompt.
    ASSERT_TRUE(session.wait_for("\r\n$ "));
    EXPECT_EQ(output_of("echo still here"), "still here\n");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(harness::from_crlf(session.output()).find("\nnever"), std::string::npos);
}

TEST_F(Interactive, TrappedCtrlCAtThePromptRunsTheActionAtOnce) {
    EXPECT_EQ(output_of("trap 'echo hit' 2"), "");
    session.send("echo never");
    session.send("\x03");
    ASSERT_TRUE(session.wait_for("hit"));
    ASSERT_TRUE(session.wait_for("\r\n$ "));
    EXPECT_EQ(output_of("trap"), "2: echo hit\n");
}

TEST_F(Interactive, CtrlCStopsARunningLoop) {
    session.send("while :; do : >mark; done; echo not reached\n");
    wait_for_loop();
    session.send("\x03");
    ASSERT_TRUE(prompt());
    EXPECT_EQ(output_of("echo $?"), "130\n");
}

TEST_F(Interactive, IgnoringCtrlCStillStopsTheList) {
    EXPECT_EQ(output_of("trap '' 2"), "");
    session.send("while :; do : >mark; done; echo not reached\n");
    wait_for_loop();
    session.send("\x03");
    ASSERT_TRUE(prompt());
    EXPECT_EQ(output_of("echo $?"), "130\n");
}

TEST_F(Interactive, ExitTrapRunsOnceWhenItsActionExits) {
    EXPECT_EQ(output_of("trap 'echo bye; exit 5' 0"), "");
    session.send("exit 1\n");
    EXPECT_EQ(session.finish(), 5);
    std::string all = harness::from_crlf(session.output());
    std::size_t first = all.find("\nbye");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(all.find("\nbye", first + 1), std::string::npos);
}

TEST_F(Interactive, UntrappedAlarmEndsTheShell) {
    drive.write_program("ALARM.COM", "kill -ALRM $PPID\nsleep 1\n");
    EXPECT_EQ(output_of("trap 'echo bye' 0"), "");
    session.send("alarm; echo not reached\n");
    ASSERT_TRUE(session.wait_for("Alarm call"));
    session.finish();
    std::string rest = harness::from_crlf(session.unread());
    EXPECT_NE(rest.find("bye"), std::string::npos);
    EXPECT_EQ(rest.find("not reached"), std::string::npos);
}

}  // namespace

// ---- Ctrl-C while a builtin reads, and the exit trap ----
// Ctrl-C while a builtin waits for input at the terminal, and the exit trap
// at the end of input.

namespace {

class InterruptAtTheTerminal : public harness::terminal_test {};

// The interrupted read fails and the rest of the list is dropped; the
// variable keeps its old state and the shell reads on.
TEST_F(InterruptAtTheTerminal, CtrlCDuringReadStopsTheList) {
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

TEST_F(InterruptAtTheTerminal, ExitTrapRunsAtEndOfInput) {
    run("trap 'echo bye' 0", "");
    run("nosuch 2>NUL", "");
    session.send("\x04");
    EXPECT_TRUE(session.wait_for("bye\r\n")) << harness::visible(session.unread());
    EXPECT_EQ(session.finish(), 127);
}

}  // namespace
