// Continuation and syntax errors as a user at the terminal sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class ContinuedLines : public harness::terminal_test {};

// Every open construct asks for the next line with PS2 and runs once it
// is complete; the output must follow the last line directly.
TEST_F(ContinuedLines, OpenLinesPromptWithPs2) {
    struct {
        std::vector<std::string> lines;
        std::string output;
    } cases[] = {
        {{"echo \"a", "b\""}, "a\r\nb\r\n"},
        {{"echo ab%", "cd"}, "abcd\r\n"},
        {{"echo one &&", "echo two"}, "one\r\ntwo\r\n"},
        {{"echo one ||", "echo two"}, "one\r\n"},
        {{"echo one |", "echo two"}, "two\r\n"},
        {{"if :", "then echo in", "fi"}, "in\r\n"},
        {{"read v <<EOF", "body", "EOF", "echo \"[$v]\""}, "[body]\r\n"},
        {{"case x in", "x) echo x;;", "esac"}, "x\r\n"},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) {
            session.send(c.lines[i] + "\n");
            // The last case's `echo` runs after the here-document's command.
            if (c.lines[i] == "EOF") {
                EXPECT_TRUE(session.wait_for("$ "))
                    << c.lines[i] << ": " << harness::visible(session.unread());
                continue;
            }
            EXPECT_TRUE(session.wait_for("> ")) << c.lines[i] << ": " << harness::visible(session.unread());
            EXPECT_EQ(session.unread(), "") << c.lines[i];
        }
        run(c.lines.back(), c.output);
    }
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

// A syntax error at the terminal is reported without a script name, sets
// $? to 2 and the shell reads on with a fresh tree.
TEST_F(ContinuedLines, SyntaxErrorsLeaveTheShellRunning) {
    struct {
        std::string line, message;
    } cases[] = {
        {"echo a | | b", "|: unexpected token\r\n"},
        {"if then fi", "syntax error: unexpected token\r\n"},
        {"if ; then :; fi", "syntax error: unexpected newline or `;'\r\n"},
        {"echo a <> b", ">: unexpected token\r\n"},
        {"case x in (a) ;; esac", "(a): unexpected token\r\n"},
        {"fi", "fi: unexpected token\r\n"},
        {"if :; then :; fi x", "x: unexpected token\r\n"},
        {"for i in a b; c; do :; done", ";: unexpected token\r\n"},
        {"echo a ;; b", ";;: unexpected token\r\n"},
        {"echo >", "syntax error: unexpected token\r\n"},
        {"echo > 2>x", ">x: unexpected token\r\n"},
        {"foo bar () { :; }", "(): unexpected token\r\n"},
        {"echo > (a)", "(a): unexpected token\r\n"},
        {"f( x ) y", "): unexpected token\r\n"},
        {"( )", "): unexpected token\r\n"},
        {"case x in a&) ;; esac", "&): unexpected token\r\n"},
        {"case x in a b) ;; esac", "syntax error: unexpected token\r\n"},
        {"case x in a; esac", ";: unexpected token\r\n"},
        {"case x in a", "syntax error: unexpected newline or `;'\r\n"},
        {"for i in; do :; done", "syntax error: unexpected newline or `;'\r\n"},
    };
    for (const auto& c : cases) {
        run(c.line, c.message);
        run("echo $?", "2\r\n");
    }
    // A construct left open by an error line does not swallow the next one.
    session.send("for i in\n");
    EXPECT_TRUE(session.wait_for("syntax error: unexpected newline or `;'\r\n$ "))
        << harness::visible(session.unread());
    run("echo next", "next\r\n");
    // End of input inside a construct is the last error the shell reports.
    session.send("if :\n");
    EXPECT_TRUE(session.wait_for("> ")) << harness::visible(session.unread());
    session.send("\x04");
    EXPECT_TRUE(session.wait_for("syntax error: unexpected end of file\r\n"))
        << harness::visible(session.unread());
    session.finish();
}

}  // namespace
