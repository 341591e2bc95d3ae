/*
 * Checks the error reports: the text they write to standard error, the state they change, and when
 * they end the process. The fixture resets the shared shell state and sets up an interactive,
 * prompting shell; tests then change single fields, such as shell.prompting, before they call a
 * report function under a capture. The fatal cases use exit assertions, so the exit happens in a
 * child and the test process goes on. The error text table and the number parser are checked
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/connected_shell.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "platform/dos.h"
#include "harness/output_capture.h"
#include "vars/environment.h"
#include "shell/reset.h"

namespace {

// Interactive, at top level, with no error pending: the reports only print.
class Report : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that the reset cannot undo the values set below.
        reset_shell_state();
        shell.prompting = 1;
        options.interactive = 1;
        dos_errno = 0;
        shell.name = "dossh";
        // Word 0 is the name put before a message when the shell is not prompting.
        positional_params = {"script.sh"};
    }
    // Leaves no changed shell state behind for later tests in the same process.
    void TearDown() override { reset_shell_state(); }
};

TEST_F(Report, ErrorPrefixesAndMessages) {
    struct row {
        // With 0 the script name leads the message, as in "script.sh: nosuch: command not found";
        // with 1 it is left out.
        int prompt;
        const char* command;
        // A null command or subject drops out together with its colon, so a row with neither
        // prints just "restricted".
        const char* subject;
        int code;
        const char* expected;
    } rows[] = {
        {1, "cd", "nodir", ERR_BAD_DIRECTORY, "cd: nodir: bad directory\n"},
        {0, nullptr, "nosuch", ERR_COMMAND_NOT_FOUND, "script.sh: nosuch: command not found\n"},
        {1, nullptr, nullptr, ERR_RESTRICTED, "restricted\n"},
        {1, "x", nullptr, 20, ""},  // a code without a message
        {1, "x", "y", 0, ""},       // never reported
        {1, "x", "y", 30, ""},
        {1, nullptr, "a", ERR_INVALID_DRIVE, "a: invalid drive specification\n"},
    };
    for (const row& r : rows) {
        shell.prompting = static_cast<std::int16_t>(r.prompt);
        stderr_capture capture;
        report_error(r.command, r.subject, r.code, report_level::prints);
        EXPECT_EQ(capture.text(), r.expected);
    }
}

TEST_F(Report, ErrorLevelsLeaveLoops) {
    execution.loop_depth = 3;
    stderr_capture capture;
    report_error(nullptr, nullptr, ERR_BAD_NUMBER, report_level::prints);
    // The lowest level prints and records the code but leaves the loops running.
    EXPECT_EQ(execution.break_count, 0);
    EXPECT_EQ(shell.last_error_code, ERR_BAD_NUMBER);
    report_error(nullptr, nullptr, ERR_NOT_FOUND, report_level::leaves_loops);
    // The break count takes the whole loop depth, 3, so that all the enclosing loops end and not
    // just the innermost.
    EXPECT_EQ(execution.break_count, 3);
}

TEST_F(Report, BadSubstitutionAfterReadOnlyIsSilent) {
    stderr_capture capture;
    // A read-only or unset-parameter error has already been reported for the same failure; a bad
    // substitution on top of it must print nothing.
    shell.last_error_code = ERR_READ_ONLY;
    report_error(nullptr, "$x", ERR_BAD_SUBSTITUTION, report_level::ends_special);
    shell.last_error_code = ERR_PARAMETER_NOT_SET;
    report_error(nullptr, "$x", ERR_BAD_SUBSTITUTION, report_level::ends_special);
    EXPECT_EQ(capture.text(), "");
    // The silent report must also keep the earlier code and not store its own.
    EXPECT_EQ(shell.last_error_code, ERR_PARAMETER_NOT_SET);
}

TEST_F(Report, ErrorsKeepTheErrorNumber) {
    stderr_capture capture;
    // A value other than 0, so that a report that cleared or replaced it would be noticed.
    // report_errno is the one that does clear it.
    dos_errno = DOS_EACCES;
    report_error("x", nullptr, ERR_NOT_FOUND, report_level::prints);
    report_syntax_error(SYNTAX_UNEXPECTED_TOKEN, "fi");
    EXPECT_EQ(dos_errno, DOS_EACCES);
}

TEST_F(Report, SyntaxErrors) {
    struct row {
        int prompt;
        int code;
        // Only some messages use it: the newline row passes "x" and its text does not show it.
        const char* subject;
        const char* expected;
    } rows[] = {
        {1, SYNTAX_UNEXPECTED_TOKEN, "fi", "fi: unexpected token\n"},
        {1, SYNTAX_UNEXPECTED_NEWLINE, "x", "syntax error: unexpected newline or `;'\n"},
        {1, SYNTAX_UNEXPECTED_EOF, "", "syntax error: unexpected end of file\n"},
        {1, SYNTAX_UNEXPECTED_TOKEN, nullptr, "unexpected token\n"},
        {1, 4, "x", ""},
        {0, SYNTAX_UNEXPECTED_TOKEN, ")", "script.sh: ): unexpected token\n"},
    };
    for (const row& r : rows) {
        shell.prompting = static_cast<std::int16_t>(r.prompt);
        // Cleared for each row, or the 2 left by an earlier row would hide a report that sets no
        // status.
        shell.exit_status = 0;
        stderr_capture capture;
        report_syntax_error(r.code, r.subject);
        EXPECT_EQ(capture.text(), r.expected);
        // The codes that have a message set status 2; code 4 prints nothing and leaves the 0
        // stored above.
        EXPECT_EQ(shell.exit_status, r.code <= 3 ? 2 : 0);
    }
}

TEST_F(Report, ErrnoTexts) {
    struct row {
        int number;
        // Replaces the script name when given, as in "cp: Permission denied". When it is null the
        // script name is printed even though the fixture's shell is prompting, unlike in
        // report_error.
        const char* prefix;
        const char* subject;
        const char* expected;
    } rows[] = {
        {DOS_ENOENT, nullptr, "stdin", "script.sh: stdin: No such file or directory\n"},
        {DOS_EACCES, "cp", nullptr, "cp: Permission denied\n"},
        {0, nullptr, nullptr, "script.sh: Error 0\n"},
        {1, nullptr, nullptr, "script.sh: \n"},
        {35, nullptr, nullptr, "script.sh: Unknown error\n"},
        {-1, nullptr, nullptr, ""},  // reported already
    };
    for (const row& r : rows) {
        dos_errno = r.number;
        stderr_capture capture;
        report_errno(r.prefix, r.subject);
        EXPECT_EQ(capture.text(), r.expected);
        // Reporting uses up the number and leaves 0; the negative mark stays as it is.
        EXPECT_EQ(dos_errno, r.number < 0 ? r.number : 0);
    }
    // Without a word 0 the prefix falls back to shell.name.
    positional_params.clear();
    dos_errno = DOS_EBADF;
    stderr_capture capture;
    report_errno(nullptr, nullptr);
    EXPECT_EQ(capture.text(), "dossh: Bad file number\n");
}

TEST(ReportText, PlatformErrorTexts) {
    EXPECT_STREQ(platform_error_text(2), "No such file or directory");
    EXPECT_STREQ(platform_error_text(12), "Not enough core");
    EXPECT_STREQ(platform_error_text(34), "Result too large");
    // A number inside the table may have an empty text, which differs from one past its end, such
    // as 99, that gets "Unknown error".
    EXPECT_STREQ(platform_error_text(3), "");
    EXPECT_STREQ(platform_error_text(99), "Unknown error");
}

TEST(ReportNumber, ParseNumber) {
    struct row {
        const char* text;
        // The whole text must be digits with a value up to 32767, the largest signed 16-bit
        // number. No negative number is accepted, so -1 can only mean failure.
        int value;
    } rows[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"32767", 32767},
        {"32768", -1},
        {"99999999999", -1},
        {"-1", -1},
        {"12a", -1},
        {" 1", -1},
        {"", -1},
    };
    for (const row& r : rows) EXPECT_EQ(parse_number(r.text), r.value) << r.text;
}

// Fatal levels end a shell that is not interactive (in a child process).
TEST_F(Report, FatalLevelsEndANonInteractiveShell) {
    options.interactive = 0;
    shell.prompting = 0;
    // The child starts with a copy of the state set here, and whatever it changes is lost with it.
    // The last argument is a pattern searched for in the child's standard error.
    EXPECT_EXIT(report_error(nullptr, nullptr, ERR_BAD_TRAP, report_level::ends_script),
                ::testing::ExitedWithCode(1),
                "bad trap");
    // ends_special is fatal only while a special command runs; the same call further down, with
    // this flag at 0, returns.
    execution.special_command = 1;
    EXPECT_EXIT(report_error(nullptr, nullptr, ERR_BAD_NUMBER, report_level::ends_special),
                ::testing::ExitedWithCode(1),
                "bad number");
    dos_errno = DOS_ENOENT;
    EXPECT_EXIT(report_errno(nullptr, nullptr), ::testing::ExitedWithCode(1), "No such file");
    EXPECT_EXIT(
        report_syntax_error(SYNTAX_UNEXPECTED_TOKEN, "x"), ::testing::ExitedWithCode(1), "unexpected token");
    // The latch changes the exit status of the same syntax error from 1 to 2.
    shell.errexit_latch = 1;
    EXPECT_EXIT(
        report_syntax_error(SYNTAX_UNEXPECTED_TOKEN, "x"), ::testing::ExitedWithCode(2), "unexpected token");
    shell.errexit_latch = 0;

    // Level 0 without a special command, level 1, and inside a subshell: go on.
    execution.special_command = 0;
    stderr_capture capture;
    report_error(nullptr, nullptr, ERR_BAD_NUMBER, report_level::ends_special);
    report_error(nullptr, nullptr, ERR_COMMAND_NOT_FOUND, report_level::leaves_loops);
    execution.special_command = 1;
    // Inside a subshell even ends_script returns to its caller.
    execution.subshell_depth = 1;
    report_error(nullptr, nullptr, ERR_BAD_NUMBER, report_level::ends_script);
    execution.subshell_depth = 0;
    execution.special_command = 0;
    // Three lines show that each of the three calls printed and came back.
    EXPECT_EQ(capture.text(), "script.sh: bad number\nscript.sh: command not found\nscript.sh: bad number\n");
}

}  // namespace
