// Completion from the shell's own sources: the drives, the builtin and
// function tables and the programs along PATH.
#include <gtest/gtest.h>

#include <unistd.h>

#include "edit/completion.h"
#include "shell/builtin_table.h"
#include "exec/function.h"
#include "harness/harness.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "vars/vars.h"

namespace {

// Builds the sources that completion draws on: files on C: and D:, programs in a PATH directory,
// one shell function and the builtin names. The variables and the function table are global, so
// what a test adds there has to be removed again.
class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        drive.write_file("README.TXT", "");
        drive.write_file("READ.ME", "");
        drive.write_file("SUB\\INNER.TXT", "");
        drive.write_file("My Dir\\NOTE.TXT", "");
        drive.write_file("100%.TXT", "");
        drive.write_file(".hidden", "");
        drive.write_file("SUB\\\x83\x60KANA.TXT", "");  // a trail byte that is a backquote
        drive.write_file("D:\\DATA.TXT", "");
        drive.make_dir("D:\\DOCS");
        drive.write_file("BIN\\TOOL.EXE", "");
        // TOOL exists as both EXE and COM, to show that the command name is offered once.
        drive.write_file("BIN\\TOOL.COM", "");
        drive.write_file("BIN\\OTHER.BAT", "");
        drive.write_file("BIN\\TOOLS.TXT", "");
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[256];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;
        ASSERT_EQ(dos_chdir("C:\\"), 0);
        // The colon both separates entries and follows a drive letter, so this is two directories,
        // the second of which does not exist.
        set_var_value("PATH", "C:\\BIN:D:\\NONE", 0);
        store_function("tidy", new_node(nullptr));
        builtin_name_hook = builtin_name;
    }
    void TearDown() override {
        function_table.clear();
        // Leaves the scratch directory before the `drive` member is destroyed, which happens after
        // TearDown.
        ASSERT_EQ(chdir("/"), 0);
    }

    // The line after Tab with the cursor at its end.
    std::string completed(const std::string& line) {
        completion_set set;
        find_completions(line, line.size(), set);
        // Everything from `set.start` on is replaced by the completion. With several candidates
        // that is only their common part: "rea" matches READ.ME and README.TXT and becomes READ.
        // With none the line stays as typed.
        return line.substr(0, set.start) +
               (set.candidates.empty() ? line.substr(set.start) : completion_text(set));
    }
    std::vector<std::string> shown(const std::string& line) {
        completion_set set;
        find_completions(line, line.size(), set);
        std::vector<std::string> names;
        for (const completion_candidate& c : set.candidates) names.push_back(c.shown);
        return names;
    }

    harness::temp_drive drive;
};

TEST_F(Completion, FileAndDirectoryNames) {
    struct completion_case {
        const char* line;
        const char* expected;
    };
    // A finished file name gets a space after it, a directory a backslash so that typing can go on
    // inside it. Names with a blank are quoted, reusing a quote already typed, and a percent sign
    // is doubled because it escapes the next character, as in my% D. The last two cases differ
    // only in the opening backquote: the 0x60 inside the two-byte character must not count as one.
    const completion_case cases[] = {
        {"dtype rea", "dtype READ"},
        {"dtype README", "dtype README.TXT "},
        {"cd su", "cd SUB\\"},
        {"dtype sub\\in", "dtype sub\\INNER.TXT "},
        {"dtype D:da", "dtype D:DATA.TXT "},
        {"dtype d:\\DO", "dtype d:\\DOCS\\"},
        {"cd my", "cd \"My Dir\"\\"},
        {"cd \"my", "cd \"My Dir\"\\"},
        {"dtype \"My Dir\"\\n", "dtype \"My Dir\\NOTE.TXT\" "},
        {"dtype my% D", "dtype \"My Dir\"\\"},
        {"dtype 'my", "dtype 'My Dir'\\"},
        {"dtype m", "dtype \"My Dir\"\\"},
        {"dtype 100", "dtype \"100%%.TXT\" "},
        {"dtype nothing", "dtype nothing"},
        {"echo $HOM", "echo $HOM"},
        {"dtype x >rea", "dtype x >READ"},
        {"dtype .h", "dtype .hidden "},
        {"dtype sub\\\x83\x60", "dtype sub\\\x83\x60KANA.TXT "},
        {"dtype `sub\\\x83\x60", "dtype `sub\\\x83\x60"},
    };
    for (const completion_case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(completed(c.line), c.expected);
    }
    // With nothing typed, .hidden is left out, although typing .h finds it.
    EXPECT_EQ(shown("dtype "),
              (std::vector<std::string>{"100%.TXT", "BIN\\", "My Dir\\", "READ.ME", "README.TXT", "SUB\\"}));
}

TEST_F(Completion, CommandsAtTheStartOfACommand) {
    struct completion_case {
        const char* line;
        const char* expected;
    };
    // The word after a semicolon, `if` or an assignment is still a command, so programs from PATH
    // match there, without their extension. As an argument of echo the same word finds nothing,
    // and with a directory in front it completes as a file, extension included.
    const completion_case cases[] = {
        {"ech", "echo "},
        {"DTY", "dtype "},
        {"tid", "tidy "},
        {"oth", "OTHER "},
        {"x; oth", "x; OTHER "},
        {"if oth", "if OTHER "},
        {"A=1 oth", "A=1 OTHER "},
        {"echo oth", "echo oth"},
        {"bin\\oth", "bin\\OTHER.BAT "},
    };
    for (const completion_case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(completed(c.line), c.expected);
    }
    // A program found twice, as COM and as EXE, is one name; TOOLS.TXT is none.
    EXPECT_EQ(shown("too"), (std::vector<std::string>{"TOOL"}));
    // Files of the current directory are offered beside the commands, and the order ignores case:
    // READ.ME sorts between read and readonly.
    EXPECT_EQ(
        shown("r"),
        (std::vector<std::string>{
            "rd", "read", "READ.ME", "README.TXT", "readonly", "rem", "ren", "rename", "return", "rmdir"}));
}

TEST_F(Completion, VariableNamesAfterADollar) {
    set_var_value("TOOLBOX", "1", 0);
    set_var_value("TOOLKIT", "2", 0);
    struct completion_case {
        const char* line;
        const char* expected;
    };
    // The ending depends on the context: a space after a plain name, a closing brace after `${`,
    // nothing inside an open double quote. An escaped dollar and a digit are not completed. $TO
    // stops at TOOL, the part TOOLBOX and TOOLKIT share.
    const completion_case cases[] = {
        {"echo $PA", "echo $PATH "},
        {"echo $pa", "echo $PATH "},
        {"echo x$PA", "echo x$PATH "},
        {"echo ${PA", "echo ${PATH}"},
        {"echo \"$PA", "echo \"$PATH"},
        {"echo \"a $TOOLB", "echo \"a $TOOLBOX"},
        {"echo $TO", "echo $TOOL"},
        {"$TOOLK", "$TOOLKIT "},
        {"echo %$PA", "echo %$PA"},
        {"echo $1", "echo $1"},
        {"echo $NOSUCHNAME", "echo $NOSUCHNAME"},
    };
    for (const completion_case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(completed(c.line), c.expected);
    }
    EXPECT_EQ(shown("echo $TOOL"), (std::vector<std::string>{"$TOOLBOX", "$TOOLKIT"}));
    // TearDown does not remove these two. The checks above are EXPECTs, so a failure there still
    // reaches this cleanup.
    unset_var("TOOLBOX", 7);
    unset_var("TOOLKIT", 7);
}

}  // namespace
