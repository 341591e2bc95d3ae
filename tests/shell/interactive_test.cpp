// The shell on a terminal: prompts, continuation prompts and Ctrl-C.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class Interactive : public harness::terminal_test {
protected:
    // Waits for `expected`, then for the prompt, wherever it comes after.
    void run(const std::string& line, const std::string& expected) {
        session.send(line + "\n");
        EXPECT_TRUE(session.wait_for(expected)) << line << ": " << harness::visible(session.unread());
        EXPECT_TRUE(session.wait_for("$ ")) << line << ": " << harness::visible(session.unread());
    }
};

TEST_F(Interactive, PromptsOnTheTerminal) {
    run("echo hi", "hi\r\n");
    session.send("for i in a b\n");
    EXPECT_TRUE(session.wait_for("> "));
    session.send("do echo $i; done\n");
    EXPECT_TRUE(session.wait_for("a\r\nb\r\n$ "));
    run("echo \"$- [$PS1] [$PS2]\"", "if [$ ] [> ]\r\n");
    session.send("exit 4\n");
    EXPECT_EQ(session.finish(), 4);
}

TEST_F(Interactive, ErrorsDoNotEndTheShell) {
    run("cd NODIR", "cd: NODIR: bad directory\r\n");
    run("fi", "fi: unexpected token\r\n");
    run("nosuch", "nosuch: command not found\r\n");
    run("echo $?", "127\r\n");
    run("nosuch", "nosuch: command not found\r\n");
    session.send("exit\n");
    EXPECT_EQ(session.finish(), 127);
}

TEST_F(Interactive, CtrlCAtThePromptStartsAfresh) {
    session.send("echo partial");
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("\r\n$ ")) << harness::visible(session.unread());
    run("echo alive", "alive\r\n");

    // An open construct is thrown away too: the next prompt is PS1.
    session.send("for i in a\n");
    EXPECT_TRUE(session.wait_for("> "));
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("\r\n$ ")) << harness::visible(session.unread());
    run("echo after", "after\r\n");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

// A program that Ctrl-C ends takes the loop and the list around it along,
// as a Ctrl-C at the shell does; its status word is no success to exit with.
TEST_F(Interactive, CtrlCThatEndsAProgramEndsItsLoop) {
    drive.write_program("SLOW.EXE", "echo run $*\nexec sleep 5\n");
    session.send("for i in 1 2 3; do SLOW $i; done; echo af''ter\n");
    ASSERT_TRUE(session.wait_for("run 1\n")) << harness::visible(session.unread());
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    run("echo next", "next\r\n");
    EXPECT_EQ(session.output().find("run 2"), std::string::npos);
    EXPECT_EQ(session.output().find("after\r\n"), std::string::npos);

    session.send("SLOW; echo $? > STATUS.TXT\n");
    ASSERT_TRUE(session.wait_for("run\n")) << harness::visible(session.unread());
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    EXPECT_FALSE(drive.exists("STATUS.TXT"));
    run("echo $?", "256\r\n");
    session.send("SLOW\n");
    ASSERT_TRUE(session.wait_for("run\n")) << harness::visible(session.unread());
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    session.send("exit $?\n");
    EXPECT_EQ(session.finish(), 130);
}

TEST_F(Interactive, EndOfInputEndsWithTheLastStatus) {
    run("nosuch", "command not found\r\n");
    session.send("\x04");
    EXPECT_EQ(session.finish(), 127);
}

}  // namespace

namespace {

// The shell with its standard output on a file and its input on the
// terminal: it neither prompts nor counts as interactive.
class TerminalInputOnly : public ::testing::Test {
protected:
    void SetUp() override {
        options.binary = "/bin/sh";
        options.args = {"-c", "exec \"$0\" > OUT.TXT", DOSSH_BINARY};
        ASSERT_TRUE(session.start(drive, options));
    }
    std::string output() { return harness::from_crlf(drive.read_file("OUT.TXT")); }

    harness::temp_drive drive;
    harness::run_options options;
    harness::pty_session session;
};

TEST_F(TerminalInputOnly, NoPrompts) {
    session.send("echo \"$- [${PS1-unset}]\"\n");
    session.send("exit 3\n");
    EXPECT_EQ(session.finish(), 3);
    EXPECT_EQ(session.output(), "");
    EXPECT_EQ(output(), "f [unset]\n");
}

TEST_F(TerminalInputOnly, CtrlCEndsANonInteractiveShell) {
    session.send("echo one\n");
    for (int i = 0; i < 100 && output().empty(); ++i) usleep(10000);
    session.send("\x03");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(output(), "one\n");
}

// Here-document texts need no file on any drive: from drive P:, which lies
// on a file system that takes no new files, a script read by `.` at the
// terminal still feeds its bodies, literal and expanded.
TEST(InteractiveHereDocument, ABodyNeedsNoFileOnTheDrive) {
    harness::temp_drive drive;
    drive.write_file("H.BAT", "read x <<E\nbody $HOME\nE\nread y <<'E'\nkept $HOME\nE\necho got $x $y\n");
    harness::run_options options;
    options.env["DOSSH_DRIVES"] = drive.drives_setting() + ";P=/proc";
    options.env["HOME"] = "home";
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.output());
    session.send("P:\n");
    ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    session.send(". C:\\h.bat\n");
    EXPECT_TRUE(session.wait_for("got body home kept $HOME\r\n$ ")) << harness::visible(session.unread());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace

// ---- Prompts, verbose, errexit and login at the terminal ----
// At the terminal: prompts are written as stored, errexit ends the shell,
// only platform errors carry the shell's name, and a login shell starts in HOME.

namespace {

class Prompting : public harness::terminal_test {};

TEST_F(Prompting, PromptsAreNotExpanded) {
    session.send("X=value; PS1='$X> '; PS2='$Y+ '\n");
    ASSERT_TRUE(session.wait_for("$X> ")) << harness::visible(session.unread());
    session.send("echo \"a\n");
    ASSERT_TRUE(session.wait_for("$Y+ ")) << harness::visible(session.unread());
    session.send("b\"\n");
    EXPECT_TRUE(session.wait_for("a\r\nb\r\n$X> ")) << harness::visible(session.unread());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(Prompting, VerboseEchoesEveryLineAsItIsRead) {
    session.send("set -v\n");
    ASSERT_TRUE(session.wait_for("$ "));
    session.send("for i in 1\n");
    EXPECT_TRUE(session.wait_for("for i in 1\r\n> ")) << harness::visible(session.unread());
    session.send("do echo $i; done\n");
    EXPECT_TRUE(session.wait_for("do echo $i; done\r\n1\r\n$ ")) << harness::visible(session.unread());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(Prompting, ErrexitEndsAnInteractiveShell) {
    session.send("set -e\n");
    ASSERT_TRUE(session.wait_for("$ "));
    session.send("nosuch\n");
    EXPECT_TRUE(session.wait_for("nosuch: command not found\r\n")) << harness::visible(session.unread());
    EXPECT_EQ(session.finish(), 127);
}

// At the terminal report_error has no prefix, report_errno always has one.
TEST_F(Prompting, OnlyPlatformErrorsCarryThePrefixAtTheTerminal) {
    std::size_t start = session.output().size();
    session.send("cd nodir\n");
    ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    EXPECT_EQ(session.output().substr(start), "cd nodir\r\ncd: nodir: bad directory\r\n$ ");
    start = session.output().size();
    session.send("echo x > \\NODIR\\F\n");
    ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    EXPECT_EQ(session.output().substr(start),
              "echo x > \\NODIR\\F\r\ndossh: \\NODIR\\F: No such file or directory\r\n$ ");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace

namespace {

// An interactive login shell starts in HOME, before the profiles run; a
// HOME it cannot enter ends it.
TEST(InteractiveLogin, InteractiveLoginChangesToHome) {
    harness::temp_drive drive;
    drive.make_dir("USERS\\ME");
    drive.write_file("USERS\\ME\\PROFILE.RC", "echo profile in; pwd\n");
    harness::run_options options;
    options.argv0 = "-dossh";
    options.env["HOME"] = "C:\\USERS\\ME";
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    EXPECT_TRUE(session.wait_for("profile in\r\nC:\\USERS\\ME\r\n$ ")) << harness::visible(session.output());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST(InteractiveLogin, InteractiveLoginWithoutItsHomeEnds) {
    harness::temp_drive drive;
    harness::run_options options;
    options.argv0 = "-dossh";
    options.env["HOME"] = "C:\\NOWHERE";
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    EXPECT_EQ(session.finish(), 1);
    EXPECT_EQ(session.output(), "No directory\r\n");
}

}  // namespace
