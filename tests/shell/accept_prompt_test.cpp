// At the terminal: prompts are written as stored, errexit ends the shell,
// only platform errors carry the shell's name, and a login shell starts in HOME.
#include <gtest/gtest.h>

#include <string>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

// The tests talk to a live session: send a line, wait for the text it should cause, then send the
// next. finish() gives the shell's exit status, so it comes last.
class AcceptPrompt : public harness::terminal_test {};

TEST_F(AcceptPrompt, PromptsAreNotExpanded) {
    // Single quotes put the dollar sign into the prompt unexpanded. If prompts were expanded when
    // written, the first one would read "value> ".
    session.send("X=value; PS1='$X> '; PS2='$Y+ '\n");
    ASSERT_TRUE(session.wait_for("$X> ")) << harness::visible(session.unread());
    // The open quote leaves the command incomplete, which brings up the second prompt. The newline
    // typed inside the quotes stays part of the word.
    session.send("echo \"a\n");
    ASSERT_TRUE(session.wait_for("$Y+ ")) << harness::visible(session.unread());
    session.send("b\"\n");
    EXPECT_TRUE(session.wait_for("a\r\nb\r\n$X> ")) << harness::visible(session.unread());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(AcceptPrompt, VerboseEchoesEveryLineAsItIsRead) {
    session.send("set -v\n");
    ASSERT_TRUE(session.wait_for("$ "));
    session.send("for i in 1\n");
    // The loop has no body yet, so the secondary prompt follows the line.
    EXPECT_TRUE(session.wait_for("for i in 1\r\n> ")) << harness::visible(session.unread());
    session.send("do echo $i; done\n");
    EXPECT_TRUE(session.wait_for("do echo $i; done\r\n1\r\n$ ")) << harness::visible(session.unread());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(AcceptPrompt, ErrexitEndsAnInteractiveShell) {
    session.send("set -e\n");
    ASSERT_TRUE(session.wait_for("$ "));
    session.send("nosuch\n");
    EXPECT_TRUE(session.wait_for("nosuch: command not found\r\n")) << harness::visible(session.unread());
    // No exit is sent: the failed command ends the shell, and its status 127 becomes the shell's.
    EXPECT_EQ(session.finish(), 127);
}

// At the terminal report_error has no prefix, report_errno always has one.
TEST_F(AcceptPrompt, OnlyPlatformErrorsCarryThePrefixAtTheTerminal) {
    // Marks where the new output begins. Comparing everything from there on, up to the next
    // prompt, also proves that no prefix stands before "cd:".
    std::size_t start = session.output().size();
    session.send("cd nodir\n");
    ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    EXPECT_EQ(session.output().substr(start), "cd nodir\r\ncd: nodir: bad directory\r\n$ ");
    start = session.output().size();
    // Here the redirection fails in the platform's open, so the message carries "dossh:" and the
    // system's error text.
    session.send("echo x > \\NODIR\\F\n");
    ASSERT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
    EXPECT_EQ(session.output().substr(start), "echo x > \\NODIR\\F\r\ndossh: \\NODIR\\F: No such file or directory\r\n$ ");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace

namespace {

// An interactive login shell starts in HOME, before the profiles run; a
// HOME it cannot enter ends it.
TEST(AcceptLogin, InteractiveLoginChangesToHome) {
    harness::temp_drive drive;
    drive.make_dir("USERS\\ME");
    // The profile prints the current directory, which shows that the change to HOME came before it
    // ran.
    drive.write_file("USERS\\ME\\PROFILE.RC", "echo profile in; pwd\n");
    harness::run_options options;
    // The leading dash in the program name is what makes this a login shell.
    options.argv0 = "-dossh";
    options.env["HOME"] = "C:\\USERS\\ME";
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    EXPECT_TRUE(session.wait_for("profile in\r\nC:\\USERS\\ME\r\n$ ")) << harness::visible(session.output());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST(AcceptLogin, InteractiveLoginWithoutItsHomeEnds) {
    harness::temp_drive drive;
    harness::run_options options;
    options.argv0 = "-dossh";
    options.env["HOME"] = "C:\\NOWHERE";
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    EXPECT_EQ(session.finish(), 1);
    // The whole output is compared, so a prompt or any other text before the end would fail the
    // test.
    EXPECT_EQ(session.output(), "No directory\r\n");
}

}  // namespace
