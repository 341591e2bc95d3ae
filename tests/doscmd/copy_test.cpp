#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/fdio.h"
#include "command_fixture.h"
#include "core/state.h"
#include "doscmd/doscmd.h"
#include "support/strings.h"
#include "vars/vars.h"

namespace {


class CopyCommand : public doscmd_test::command_test {
protected:
    void SetUp() override {
        command_test::SetUp();
        drive.write_file("A.TXT", "alpha\n");
        drive.write_file("B.TXT", "beta\n");
        drive.make_dir("SUB");
    }
    void TearDown() override {
        interrupt_pending = 0;
        command_test::TearDown();
    }
    std::string contents(const std::string& name) { return drive.read_file(name); }
    time_t host_mtime(const std::string& name) {
        struct stat st;
        return stat(drive.host_path(name).c_str(), &st) == 0 ? st.st_mtime : -1;
    }
};

TEST_F(CopyCommand, OneFileKeepsBytesAndTimeStamp) {
    drive.write_file("BIN.DAT", std::string("x\x1Ay\0z", 5));
    timeval old_time[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(drive.host_path("BIN.DAT").c_str(), old_time), 0);
    EXPECT_EQ(run(copy, "copy bin.dat new.dat"), 0);
    EXPECT_EQ(last.out, "        1 file(s) copied\n");
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(contents("new.dat"), std::string("x\x1Ay\0z", 5));
    EXPECT_EQ(host_mtime("new.dat"), 1000000000);
}

TEST_F(CopyCommand, IntoADirectoryAndWildcardsEchoNames) {
    EXPECT_EQ(run(copy, "copy a.txt sub"), 0);
    EXPECT_EQ(last.out, "        1 file(s) copied\n");
    EXPECT_EQ(contents("SUB\\a.txt"), "alpha\n");

    EXPECT_EQ(run(copy, "copy *.txt c:\\sub\\", "y\r"), 0);
    EXPECT_EQ(last.err, "Overwrite c:\\sub\\A.TXT (Yes/No/All)?y\b\n");
    EXPECT_EQ(last.out, "B.TXT\n        2 file(s) copied\n");
    EXPECT_EQ(contents("SUB\\B.TXT"), "beta\n");
}

TEST_F(CopyCommand, WildcardsIntoAnEmptyDirectory) {
    EXPECT_EQ(run(copy, "copy *.txt sub"), 0);
    EXPECT_EQ(last.out, "A.TXT\nB.TXT\n        2 file(s) copied\n");
    EXPECT_EQ(contents("SUB\\A.TXT"), "alpha\n");
    EXPECT_EQ(contents("SUB\\B.TXT"), "beta\n");
}

TEST_F(CopyCommand, ConcatenationAsciiStopsAtControlZ) {
    drive.write_file("X", "one\x1Agone\nkept?\n");
    drive.write_file("Y", "two");
    EXPECT_EQ(run(copy, "copy x+y z"), 0);
    EXPECT_EQ(last.out, "        1 file(s) copied\n");
    EXPECT_EQ(contents("z"), "onetwo\x1A");

    EXPECT_EQ(run(copy, "copy /b x+y w"), 0);
    EXPECT_EQ(contents("w"), "one\x1Agone\nkept?\ntwo");
}

TEST_F(CopyCommand, PartAndTargetSwitches) {
    drive.write_file("X", "a\x1A" "b");
    // The binary switch of the first part carries to the second; the target is ASCII.
    EXPECT_EQ(run(copy, "copy x/b+x z/a"), 0);
    EXPECT_EQ(contents("z"), "a\x1A" "ba\x1A" "b\x1A");
}

TEST_F(CopyCommand, WildcardsIntoOneFileConcatenate) {
    EXPECT_EQ(run(copy, "copy *.txt all.dat"), 0);
    EXPECT_EQ(last.out, "        1 file(s) copied\n");
    EXPECT_EQ(contents("all.dat"), "alpha\nbeta\n\x1A");
}

TEST_F(CopyCommand, NamePatternTargets) {
    EXPECT_EQ(run(copy, "copy *.txt *.bak"), 0);
    EXPECT_EQ(last.out, "A.TXT\nB.TXT\n        2 file(s) copied\n");
    EXPECT_EQ(contents("A.bak"), "alpha\n");
    EXPECT_EQ(contents("B.bak"), "beta\n");
    EXPECT_EQ(run(copy, "copy a.txt sub\\*.old"), 0);
    EXPECT_EQ(contents("SUB\\a.old"), "alpha\n");
}

TEST_F(CopyCommand, OverwriteQuestionBySingleKeys) {
    drive.write_file("C.TXT", "old\n");
    // y, then n, then Enter: the pending answer is No.
    EXPECT_EQ(run(copy, "copy a.txt c.txt", "yn\r"), 0);
    EXPECT_EQ(last.err, "Overwrite c.txt (Yes/No/All)?y\bn\b\n");
    EXPECT_EQ(last.out, "        0 file(s) copied\n");
    EXPECT_EQ(contents("C.TXT"), "old\n");

    // Other keys are ignored; Enter without an answer does nothing.
    EXPECT_EQ(run(copy, "copy a.txt c.txt", "\rqY\n"), 0);
    EXPECT_EQ(last.err, "Overwrite c.txt (Yes/No/All)?Y\b\n");
    EXPECT_EQ(contents("C.TXT"), "alpha\n");
}

TEST_F(CopyCommand, AllAnswersForTheRestOfTheCommand) {
    EXPECT_EQ(run(copy, "copy *.txt sub"), 0);
    drive.write_file("SUB\\A.TXT", "x");
    drive.write_file("SUB\\B.TXT", "x");
    EXPECT_EQ(run(copy, "copy *.txt sub", "a\r"), 0);
    EXPECT_EQ(last.err, "Overwrite sub\\A.TXT (Yes/No/All)?a\b\n");
    EXPECT_EQ(last.out, "B.TXT\n        2 file(s) copied\n");
    EXPECT_EQ(contents("SUB\\A.TXT"), "alpha\n");
    EXPECT_EQ(contents("SUB\\B.TXT"), "beta\n");
}

TEST_F(CopyCommand, ControlCAtTheQuestionAborts) {
    drive.write_file("C.TXT", "old\n");
    EXPECT_EQ(run(copy, "copy a.txt c.txt", "y\x03"), 1);
    EXPECT_EQ(last.out, "^C\n");
    EXPECT_EQ(contents("C.TXT"), "old\n");
}

TEST_F(CopyCommand, OverwriteSwitchAndCopycmd) {
    drive.write_file("C.TXT", "old\n");
    ASSERT_EQ(assign_var("COPYCMD=/Y"), 0);
    EXPECT_EQ(run(copy, "copy a.txt c.txt"), 0);
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(contents("C.TXT"), "alpha\n");

    EXPECT_EQ(run(copy, "copy /-y b.txt c.txt", "n\r"), 0);
    EXPECT_EQ(last.err, "Overwrite c.txt (Yes/No/All)?n\b\n");
    EXPECT_EQ(contents("C.TXT"), "alpha\n");

    ASSERT_EQ(unset_var("COPYCMD", 7), 0);
    EXPECT_EQ(run(copy, "copy /y b.txt c.txt"), 0);
    EXPECT_EQ(contents("C.TXT"), "beta\n");
}

TEST_F(CopyCommand, RefusalsAndErrors) {
    drive.write_file("SUB\\D.TXT", "d");
    struct error_case {
        const char* line;
        const char* out;
        const char* err;
    };
    const error_case cases[] = {
        {"copy", "", "Required parameter missing\n"},
        {"copy /xyz a.txt b", "", "/XYZ\nInvalid switch\n"},
        {"copy a.txt", "", "a.txt\nFile cannot be copied onto itself\n"},
        {"copy sub\\d.txt", "", "sub\\d.txt\nFile cannot be copied onto itself\n"},
        {"copy a.txt+", "", "a.txt\nFile cannot be copied onto itself\n"},
        {"copy /y a.txt a.txt", "        0 file(s) copied\n", "a.txt\nFile cannot be copied onto itself\n"},
        {"copy a.txt \\A.TXT", "        0 file(s) copied\n", "a.txt\nFile cannot be copied onto itself\n"},
        {"copy *.zzz sub", "        0 file(s) copied\n", "*.zzz\nFile not found\n"},
        {"copy nothing.txt x", "        0 file(s) copied\n", "nothing.txt\nFile not found\n"},
    };
    for (const error_case& c : cases) {
        EXPECT_EQ(run(copy, c.line), 1) << c.line;
        EXPECT_EQ(last.out, c.out) << c.line;
        EXPECT_EQ(last.err, c.err) << c.line;
    }
    EXPECT_EQ(contents("A.TXT"), "alpha\n");
    EXPECT_FALSE(drive.exists("X"));
}

TEST_F(CopyCommand, ConcatenationOntoOneOfItsSourcesIsRefused) {
    EXPECT_EQ(run(copy, "copy b.txt+a.txt a.txt"), 1);
    EXPECT_EQ(last.err, "a.txt\nFile cannot be copied onto itself\n");
    EXPECT_EQ(contents("A.TXT"), "alpha\n");

    drive.write_file("ALL.TXT", "all\n");
    EXPECT_EQ(run(copy, "copy /y *.txt all.txt"), 1);
    EXPECT_EQ(last.err, "ALL.TXT\nFile cannot be copied onto itself\n");
    EXPECT_EQ(contents("ALL.TXT"), "all\n");
}

TEST_F(CopyCommand, ControlCDuringTheCopyRemovesThePartialTarget) {
    drive.write_file("BIG", std::string(5000, 'b'));
    interrupt_pending = 1;
    EXPECT_EQ(run(copy, "copy big new"), 1);
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(last.out, "");
    EXPECT_FALSE(drive.exists("new"));

    EXPECT_EQ(run(copy, "copy a.txt+b.txt joined"), 1);
    EXPECT_EQ(last.err, "");
    EXPECT_FALSE(drive.exists("joined"));
}

TEST_F(CopyCommand, VerifiedCopy) {
    EXPECT_EQ(run(copy, "copy /v a.txt v.txt"), 0);
    EXPECT_EQ(contents("v.txt"), "alpha\n");
}

}  // namespace
