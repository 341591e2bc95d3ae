// Preparing the words of a simple command: what each class does with
// quotes and file-name patterns.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness/connected_shell.h"
#include "core/options.h"
#include "exec/execute.h"
#include "harness/harness.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "shell/reset.h"

namespace {

// Passes word lists to prepare_command over a temporary drive and checks both the class it returns
// and the words it leaves. SetUp resets the shell state first, then creates two files whose names
// differ in case, enters the drive's host directory and sets up the drives, so a pattern such as
// *.c has known matches. Each test goes through prepare(), and the options it changes are global
// to the process.
struct Prepare : ::testing::Test {
    harness::temp_drive drive;

    void SetUp() override {
        reset_shell_state();
        drive.write_file("B.C", "");
        drive.write_file("a.c", "");
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[200];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;
        options.noglob = 0;
    }
    void TearDown() override {
        reset_shell_state();
        // The process must not still stand in the drive's directory when `drive` is destroyed,
        // which happens after TearDown.
        EXPECT_EQ(chdir("/"), 0);
    }

    string_vector prepare(string_vector words, command_class expected) {
        std::int16_t count = static_cast<std::int16_t>(words.size());
        command_reference reference;
        EXPECT_EQ(prepare_command(words, count, 1, &reference), expected);
        // The count went in as the number of words and comes back as the number prepared: {"echo",
        // "*.c"} goes from 2 to 3, a blank word from 1 to 0. The resize drops whatever lies beyond
        // it.
        words.resize(count);
        return words;
    }
};

TEST_F(Prepare, BuiltinsMatchFileNamesUnlessTheyMatchThemselves) {
    // The order a.c, B.C ignores case; by character code B.C would come first.
    EXPECT_EQ(prepare({"echo", "*.c"}, CLASS_BUILTIN), (string_vector{"echo", "a.c", "B.C"}));
    EXPECT_EQ(prepare({"echo", "\"*.c\"", "'x y'"}, CLASS_BUILTIN), (string_vector{"echo", "*.c", "x y"}));
    // DIR gets its pattern unexpanded, yet still loses the quotes.
    EXPECT_EQ(prepare({"DIR", "*.c", "\"q\""}, CLASS_BUILTIN), (string_vector{"DIR", "*.c", "q"}));
    EXPECT_EQ(prepare({"echo", "*.zzz"}, CLASS_BUILTIN), (string_vector{"echo", "*.zzz"}));
    options.noglob = 1;
    EXPECT_EQ(prepare({"echo", "*.c"}, CLASS_BUILTIN), (string_vector{"echo", "*.c"}));
}

TEST_F(Prepare, ProgramsKeepTheQuotesOfTheirArgumentsButNotOfTheirName) {
    const string_vector expected{"prog", "\"a b\"", "'c'", "a.c", "B.C"};
    EXPECT_EQ(prepare({"\"prog\"", "\"a b\"", "'c'", "*.c"}, CLASS_PROGRAM), expected);
    options.noglob = 1;
    // Even with matching off, the % before the semicolon is taken out.
    EXPECT_EQ(prepare({"\"prog\"", "\"a b\"", "'c'", "x%;"}, CLASS_PROGRAM),
              (string_vector{"prog", "\"a b\"", "'c'", "x;"}));
}

TEST_F(Prepare, FieldsAndEmptyCommands) {
    EXPECT_EQ(prepare({"echo", "a  b"}, CLASS_BUILTIN), (string_vector{"echo", "a", "b"}));
    EXPECT_EQ(prepare({"   "}, CLASS_NONE), string_vector{});
    EXPECT_EQ(prepare({"A:"}, CLASS_DRIVE), string_vector{"A:"});
}

}  // namespace
