// The line editor at the shell's prompt on a pseudo-terminal: the keys as a
// terminal sends them, history across sessions, completion, Ctrl-C, and
// input that is no terminal staying byte by byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"
#include "screen.h"

namespace {

// Keys as a VT100-like terminal sends them.
const std::string left = "\x1b[D", right = "\x1b[C", up = "\x1b[A", down = "\x1b[B";
const std::string home = "\x1bOH", end = "\x1b[4~", insert = "\x1b[2~", del = "\x1b[3~";
const std::string page_up = "\x1b[5~", page_down = "\x1b[6~";
const std::string ctrl_left = "\x1b[1;5D", ctrl_right = "\x1b[1;5C";
const std::string f1 = "\x1bOP", f3 = "\x1bOR", f7 = "\x1b[18~", f8 = "\x1b[19~";
const std::string f2 = "\x1bOQ", f4 = "\x1bOS", f9 = "\x1b[20~", ctrl_l = "\x0c";
const std::string enter = "\r";

class Console : public harness::terminal_test {
protected:
    // Sends keys ending with Enter; the command's output is `expected`.
    void keys(const std::string& input, const std::string& expected) {
        session.send(input + enter);
        EXPECT_TRUE(session.wait_for("\r\n" + expected + "$ "))
            << harness::visible(input) << ": " << harness::visible(session.unread());
    }
};

TEST_F(Console, EditingKeys) {
    struct key_case {
        std::string input;
        std::string output;
    };
    const key_case cases[] = {
        {"echo abc" + left + left + "X", "aXbc\r\n"},
        {"cho ab" + home + "e" + end + "c", "abc\r\n"},
        {"echo abc" + home + ctrl_right + right + "X", "aXbc\r\n"},
        {"cho ab\x01"
         "e\x05"
         "c",
         "abc\r\n"},
        {"echo one two" + ctrl_left + "X", "one Xtwo\r\n"},
        {"echo one two" + home + ctrl_right + ctrl_right + "X", "one Xtwo\r\n"},
        {"echo abcd\x7f" + left + del, "ab\r\n"},
        {"echo abc tail" + ctrl_left + "\x0b", "abc\r\n"},
        {"nothing here\x15"
         "echo fresh",
         "fresh\r\n"},
        {"echo keep drop\x17", "keep\r\n"},
        {"echo abc" + left + left + insert + "XY", "aXY\r\n"},
        {"echo x\x82\xA0y" + left + left + "\x7f", "\x82\xA0y\r\n"},
        // UTF-8 from the terminal: bytes that pair as no Shift-JIS character.
        {"echo \xC3\xA9\xE8\xAA\x9E", "\xC3\xA9\xE8\xAA\x9E\r\n"},
    };
    for (const key_case& c : cases) keys(c.input, c.output);
    // Escape alone (nothing follows it at once) clears the line.
    session.send("echo wrong\x1b");
    usleep(100 * 1000);
    keys("echo right", "right\r\n");
}

// Keys this editor has no use for, and escape sequences it cannot name, are
// ignored: neither the end of input on an empty line nor Enter after a
// half-typed one.
TEST_F(Console, UnknownKeysAreIgnored) {
    const std::string unknown[] = {
        "\x1b[Z",     // Shift-Tab
        "\x1bx",      // Alt-x
        "\x1b[24~",   // F12
        "\x1b[1;2A",  // Shift-Up
        "\x1bOM",     // keypad Enter
        "\x1b[",      // a sequence cut off
        "\x1b"
        "a",                   // Escape and a key arriving together
        std::string(1, '\0'),  // Ctrl-@
    };
    for (const std::string& key : unknown) {
        session.send(key);
        usleep(80 * 1000);
        session.send("echo ab");
        session.send(key);
        usleep(80 * 1000);
        keys("c", "abc\r\n");
    }
}

// A question takes letters only: an extended key (F7's scan code is an `A`)
// neither answers it nor counts as an answer for Enter.
TEST_F(Console, QuestionsIgnoreExtendedKeys) {
    drive.write_file("A.TXT", "new\n");
    drive.write_file("B.TXT", "old\n");
    session.send("copy A.TXT B.TXT" + enter);
    ASSERT_TRUE(session.wait_for("(Yes/No/All)?")) << harness::visible(session.unread());
    session.send(f7 + enter);
    usleep(150 * 1000);
    EXPECT_EQ(drive.read_file("B.TXT"), "old\n");
    session.send("n" + enter);
    EXPECT_TRUE(session.wait_for("0 file(s) copied\r\n$ ")) << harness::visible(session.unread());
    EXPECT_EQ(drive.read_file("B.TXT"), "old\n");
}

TEST_F(Console, HistoryKeys) {
    keys("echo one", "one\r\n");
    keys("echo two", "two\r\n");
    keys("echo three", "three\r\n");
    keys("echo t" + f8 + f8, "two\r\n");
    keys("echo t" + f8, "two\r\n");
    keys(
        "\x12"
        "thr",
        "three\r\n");
    keys(up, "three\r\n");
    keys(up + up, "two\r\n");
    keys(up + up + down, "two\r\n");
    keys(page_up, "one\r\n");
    keys(page_up + page_down, "one\r\n");
    keys(f3, "one\r\n");
    keys(f1 + f1 + f1 + f1 + f1 + "ONE", "ONE\r\n");
    session.send(f7);
    EXPECT_TRUE(session.wait_for("1: echo one\r\n2: echo two\r\n3: echo three\r\n4: echo two\r\n"))
        << harness::visible(session.unread());
    session.send("\x1b");
    usleep(100 * 1000);
    session.send("exit 0" + enter);
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(Console, CtrlCDiscardsTheLineBeingEdited) {
    // Signal 2 is the interrupt, so the word hit shows that Ctrl-C reached the trap.
    keys("trap 'echo hit' 2", "");
    session.send("echo never" + left + left);
    session.send("\x03");
    // The full line stands before ^C although the cursor was two characters from its end.
    EXPECT_TRUE(session.wait_for("echo never\x1b[K^Chit\r\n\r\n$ ")) << harness::visible(session.output());
    keys("echo $?", "0\r\n");
    // The unfinished loop brings up the continuation prompt. Ctrl-C there drops the whole command,
    // not just its second line, and the main prompt returns.
    session.send("for i in a" + enter);
    EXPECT_TRUE(session.wait_for("> "));
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("hit\r\n\r\n$ ")) << harness::visible(session.unread());
    keys("echo after", "after\r\n");
    // A line starting with never would be the output of the discarded echo.
    EXPECT_EQ(session.output().find("\nnever"), std::string::npos);
}

TEST_F(Console, CtrlDOnAnEmptyLineEndsTheInput) {
    keys("nosuch 2>NUL", "");
    session.send(
        "ab\x04"
        "\x01\x04");
    usleep(100 * 1000);
    session.send("\x02\x0b\x04");
    EXPECT_EQ(session.finish(), 127);
}

// A question of the DOS commands and `read` read the terminal as they
// always did: single keys, and a plain line with Tab and escape bytes kept.
TEST_F(Console, QuestionsAndReadStayPlain) {
    drive.write_file("A.TXT", "new\n");
    drive.write_file("B.TXT", "old\n");
    session.send("copy A.TXT B.TXT" + enter);
    EXPECT_TRUE(session.wait_for("(Yes/No/All)?")) << harness::visible(session.unread());
    session.send("y" + enter);
    EXPECT_TRUE(session.wait_for("1 file(s) copied\r\n$ ")) << harness::visible(session.unread());
    EXPECT_EQ(drive.read_file("B.TXT"), "new\n");
    session.send("read v" + enter);
    // Gives read time to take over the terminal. If the editor were still reading, Tab would
    // complete and the escape sequence would move the cursor.
    usleep(100 * 1000);
    session.send("a\tb\x1b[D\n");
    session.send("echo \"[$v]\"" + enter);
    EXPECT_TRUE(session.wait_for("\r\n[a\tb\x1b[D]\r\n$ ")) << harness::visible(session.unread());
}

class ConsoleCompletion : public Console {
protected:
    // The files and PATH are in place before Console::SetUp, so the shell under test sees them
    // from its start.
    void SetUp() override {
        drive.write_file("README.TXT", "the readme\r\n");
        drive.write_file("READ.ME", "");
        drive.make_dir("SUB");
        drive.make_dir("My Dir");
        drive.write_file("D:\\DATA.TXT", "on drive d\r\n");
        drive.write_program("BIN\\TOOL.EXE", "echo tool ran\n");
        options.env["PATH"] = "C:\\BIN";
        Console::SetUp();
    }
};

TEST_F(ConsoleCompletion, FilesDirectoriesCommandsAndDrives) {
    keys("dtype readm\t", "the readme\r\n");
    keys("cd su\t", "");
    keys("pwd", "C:\\SUB\r\n");
    keys("cd \\", "");
    keys("cd my\t", "");
    keys("pwd", "C:\\My Dir\r\n");
    keys("cd \\", "");
    keys("ech\tdone", "done\r\n");
    keys("dtype d:da\t", "on drive d\r\n");
    keys("too\t", "tool ran\n");
    session.send("dtype rea\t\t");
    EXPECT_TRUE(session.wait_for("\r\nREAD.ME     README.TXT\r\n\r$ dtype READ"))
        << harness::visible(session.unread());
    keys("M\t", "the readme\r\n");
}

// The DOS template keys, F9, Ctrl-L and the completion of variable names,
// as a terminal sends them.
TEST_F(Console, DosKeysAndVariableNames) {
    keys("echo abc.def", "abc.def\r\n");
    keys(f2 + ".", "abc\r\n");
    keys("echo xx abc" + home + ctrl_right + f4 + "a", "abc\r\n");
    keys(f9 + "1" + enter, "abc.def\r\n");
    keys("MYVARIABLE=seen", "");
    keys("echo \"$MYV\t\" ${MYVA\t", "seen seen\r\n");
    session.send("echo cl" + ctrl_l);
    EXPECT_TRUE(session.wait_for("\x1b[;H\x1b[2J")) << harness::visible(session.unread());
    EXPECT_TRUE(session.wait_for("$ echo cl")) << harness::visible(session.unread());
    keys("ear", "clear\r\n");
}

// A command typed over several lines is one history entry, joined so that
// it runs as the lines did; recalled, it is edited and run as one line.
TEST_F(Console, AMultiLineCommandIsOneHistoryEntry) {
    const char* typed[] = {
        "for i in a b",
        "do echo $i",
        "done",
        "case x in",
        "x) echo yes;;",
        "esac",
        "f()",
        "{",
        "echo in f",
        "}",
        "echo one |",
        "while read l",
        "do",
        "echo \"[$l]\"",
        "done",
        "echo \"two",
        "lines\"",
        "echo x # note",
        "f",
    };
    for (const char* line : typed) session.send(line + enter);
    session.send("f" + enter);
    ASSERT_TRUE(session.wait_for("\r\nin f\r\n$ ")) << harness::visible(session.unread());
    session.send(f7);
    EXPECT_TRUE(
        session.wait_for("1: for i in a b; do echo $i; done\r\n"
                         "2: case x in x) echo yes;; esac\r\n"
                         "3: f() { echo in f; }\r\n"
                         "4: echo one | while read l; do echo \"[$l]\"; done\r\n"
                         "5: echo \"two\r\n6: lines\"\r\n"
                         "7: echo x # note\r\n8: f\r\n"))
        << harness::visible(session.unread());
    keys(page_up + end + left + left + left + left + left + left + " X", "a X\r\nb X\r\n");
    keys(up + up + up + up + up + up, "[one]\r\n");
}

class Sessions : public ::testing::Test {
protected:
    void SetUp() override { options.env["HISTFILE"] = "C:\\HIST.TXT"; }
    bool start(harness::pty_session& session) {
        return session.start(drive, options) && session.wait_for("$ ");
    }

    harness::temp_drive drive;
    harness::run_options options;
};

TEST_F(Sessions, HistoryIsKeptAcrossSessionsInHISTFILE) {
    {
        harness::pty_session first;
        ASSERT_TRUE(start(first));
        first.send("echo from the first" + enter);
        ASSERT_TRUE(first.wait_for("\r\nfrom the first\r\n$ "));
        first.send("cd \\" + enter + "exit 0" + enter);
        EXPECT_EQ(first.finish(), 0);
    }
    EXPECT_EQ(drive.read_file("HIST.TXT"), "echo from the first\r\ncd \\\r\nexit 0\r\n");
    harness::pty_session second;
    ASSERT_TRUE(start(second));
    second.send(up + up + up + enter);
    EXPECT_TRUE(second.wait_for("\r\nfrom the first\r\n$ ")) << harness::visible(second.unread());
    second.send("exit 0" + enter);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(drive.read_file("HIST.TXT"),
              "echo from the first\r\ncd \\\r\nexit 0\r\necho from the first\r\nexit 0\r\n");
}

TEST_F(Sessions, TwoShellsEndingAtOnceKeepBothLines) {
    harness::pty_session one, two;
    ASSERT_TRUE(start(one));
    ASSERT_TRUE(start(two));
    one.send("echo one" + enter);
    two.send("echo two" + enter);
    ASSERT_TRUE(one.wait_for("\r\none\r\n$ "));
    ASSERT_TRUE(two.wait_for("\r\ntwo\r\n$ "));
    one.send("\x04");
    two.send("\x04");
    EXPECT_EQ(one.finish(), 0);
    EXPECT_EQ(two.finish(), 0);
    std::string saved = drive.read_file("HIST.TXT");
    EXPECT_TRUE(saved == "echo one\r\necho two\r\n" || saved == "echo two\r\necho one\r\n")
        << harness::visible(saved);
    EXPECT_EQ(drive.listing(), (std::vector<std::string>{"HIST.TXT"}));
}

// A HISTFILE that could not be written at the end is told of at the first
// prompt, and only then.
TEST_F(Sessions, AHistoryFileThatCannotBeWrittenIsReportedOnce) {
    drive.make_dir("RO");
    drive.write_file("RO\\HIST.TXT", "");
    drive.set_mode("RO\\HIST.TXT", 0444);
    for (const char* name : {"NODIR\\HIST.TXT", "~/.dossh_history", "RO", "RO\\HIST.TXT"}) {
        SCOPED_TRACE(name);
        options.env["HISTFILE"] = name;
        harness::pty_session session;
        ASSERT_TRUE(session.start(drive, options));
        EXPECT_TRUE(session.wait_for(std::string(name) + ": ")) << harness::visible(session.unread());
        EXPECT_TRUE(session.wait_for("$ ")) << harness::visible(session.unread());
        session.send("echo typed" + enter);
        ASSERT_TRUE(session.wait_for("\r\ntyped\r\n$ "));
        session.send("exit 0" + enter);
        EXPECT_EQ(session.finish(), 0);
        const std::string all = session.output();
        EXPECT_EQ(all.find(name), all.rfind(name)) << harness::visible(all);
    }
    EXPECT_EQ(drive.listing(), (std::vector<std::string>{"RO\\", "RO\\HIST.TXT"}));
}

// The terminal closing (SIGHUP) or a request to end (SIGTERM) at the prompt
// ends the shell by that signal, its history kept.
TEST_F(Sessions, HistoryIsKeptWhenTheShellIsToldToEnd) {
    for (int number : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(number);
        harness::pty_session session;
        ASSERT_TRUE(start(session));
        session.send("echo kept" + enter);
        ASSERT_TRUE(session.wait_for("\r\nkept\r\n$ "));
        session.send("echo half-typed");
        usleep(50 * 1000);
        session.signal(number);
        EXPECT_EQ(session.finish(), 128 + number);
        EXPECT_EQ(drive.read_file("HIST.TXT"), "echo kept\r\n");
        EXPECT_EQ(drive.listing(), (std::vector<std::string>{"HIST.TXT"}));
        std::remove(drive.host_path("HIST.TXT").c_str());
    }
}

// A device, or a name the writer uses for its own files, is no history
// file: the shell says so, prompts and reads keys as ever, and leaves the
// file that has the name alone.
TEST_F(Sessions, HISTFILEThatIsNoPlainFileIsRefused) {
    drive.write_file("KEEP.$TM", "keep\r\n");
    for (const char* name : {"CON", "C:\\PRN.TXT", "C:\\KEEP.$TM", "KEEP.$LK"}) {
        SCOPED_TRACE(name);
        options.env["HISTFILE"] = name;
        harness::pty_session session;
        ASSERT_TRUE(session.start(drive, options));
        EXPECT_TRUE(session.wait_for("Permission denied")) << harness::visible(session.output());
        ASSERT_TRUE(session.wait_for("$ "));
        session.send("echo typed" + enter);
        EXPECT_TRUE(session.wait_for("\r\ntyped\r\n$ ")) << harness::visible(session.unread());
        session.send("exit 0" + enter);
        EXPECT_EQ(session.finish(), 0);
        EXPECT_EQ(drive.read_file("KEEP.$TM"), "keep\r\n");
        EXPECT_EQ(drive.listing(), (std::vector<std::string>{"KEEP.$TM"}));
    }
}

// A paste of 100 KB is typing at the end of the line, key by key: it takes
// time in proportion to its length (the bound is generous; the cost that
// grew with the square of the length took half a minute here).
TEST_F(Console, APasteOf100KB) {
    const std::string text = "x=" + std::string(100 * 1024, 'a') + "b; case $x in a*ab) echo whole;; esac";
    const auto start = std::chrono::steady_clock::now();
    session.send(text + enter);
    EXPECT_TRUE(session.wait_for("\r\nwhole\r\n$ ", 15000))
        << harness::visible(session.unread().substr(0, 200));
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    std::printf("100 KB pasted in %.2f s\n", taken.count());
}

// The screen a terminal that does not rewrap would show.
TEST_F(Console, LongLinesWrapAndFollowTheWindowSize) {
    session.resize(24, 20);
    session.send("x");
    ASSERT_TRUE(session.wait_for("x"));
    session.send(
        "\x7f"
        "echo 0123456789012345678901234567890123456789" +
        home + ctrl_right + "X");
    ASSERT_TRUE(session.wait_for("$ echo X0123")) << harness::visible(session.unread());
    usleep(100 * 1000);
    std::string shown = session.output();
    std::size_t start = shown.find("$ ");
    edit_test::screen view(20);
    view.write(shown.substr(start));
    EXPECT_EQ(view.text(), "$ echo X012345678901\n23456789012345678901\n23456789") << harness::visible(shown);
    session.resize(24, 30);
    ASSERT_TRUE(session.wait_for("$ echo X0123")) << harness::visible(session.unread());
    usleep(100 * 1000);
    view.resize(30);
    view.write(session.output().substr(shown.size()));
    EXPECT_EQ(view.text(), "$ echo X0123456789012345678901\n234567890123456789");
    keys("", "X0123456789012345678901234567890123456789\r\n");
}

// With the error stream on NUL the prompt is never seen: the line is read as
// the terminal gives it, and nothing but the output shows.
TEST(ErrorStreamOnNul, ReadsThePlainLine) {
    harness::temp_drive drive;
    harness::run_options options;
    options.binary = "/bin/sh";
    // The argument after the script becomes $0, so sh replaces itself with the shell, error stream
    // already redirected.
    options.args = {"-c", "exec \"$0\" 2>/dev/null", DOSSH_BINARY};
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    session.send("echo a\tb\n");
    EXPECT_TRUE(session.wait_for("a b\r\n")) << harness::visible(session.output());
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
    // Compares the whole session: neither a prompt nor the typed text may appear, and the Tab
    // merely separated two words.
    EXPECT_EQ(session.output(), "a b\r\n");
}

// Standard input that is a pipe is read a byte at a time as before: a
// program the script starts reads the rest of it, and Tab and escape bytes
// are plain text.
TEST(PipedInput, StaysByteByByte) {
    harness::temp_drive drive;
    drive.write_program("CAT.EXE", "cat\n");
    harness::run_options options;
    options.binary = "/bin/sh";
    // CAT starts a program that copies the rest of the pipe. Had the shell read ahead, the last
    // line would have been run and printed "read by cat"; instead it comes out as it stands, with
    // its echo.
    options.args = {"-c", "printf 'echo a\\tb\\033[D\\nCAT\\necho read by cat\\n' | \"$0\"", DOSSH_BINARY};
    harness::run_result result = harness::run_shell(drive, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(harness::from_crlf(result.out), "a b\x1b[D\necho read by cat\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
