/*
 * Runs the commands that delete, rename and type files, make and remove directories and clear the
 * screen, each on a drive that starts with A.TXT, B.TXT and C.DOC. A test hands run a command line
 * and, where the command asks something, the answers as input, then checks the status, both output
 * streams and the files left behind. A failing command returns 1 and in general names the
 * offending word on one line and the reason on the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fdio.h"
#include "command_fixture.h"
#include "core/state.h"
#include "doscmd/doscmd.h"

namespace {

class FileCommands : public doscmd_test::command_test {
protected:
    void SetUp() override {
        command_test::SetUp();
        drive.write_file("A.TXT", "a");
        drive.write_file("B.TXT", "b");
        drive.write_file("C.DOC", "c");
    }
    void TearDown() override {
        // The flag is global; one set by a test would interrupt the commands of the next.
        interrupt_pending = 0;
        command_test::TearDown();
    }
    std::vector<std::string> files() { return drive.listing(); }
};

using names = std::vector<std::string>;

// The warning goes to the output and the question to the error stream, so each is checked apart.
// Answering no is not a failure: the status is 0.
TEST_F(FileCommands, DeleteAllAsksFirst) {
    const char* warning = "All files in directory will be deleted!\n";
    EXPECT_EQ(run(delete_files, "del *.*", "no\n"), 0);
    EXPECT_EQ(last.out, std::string(warning) + "\n");
    EXPECT_EQ(last.err, "Are you sure (Y/N)?");
    EXPECT_EQ(files(), (names{"A.TXT", "B.TXT", "C.DOC"}));

    // Anything but yes or no, an empty line included, asks again.
    EXPECT_EQ(run(delete_files, "erase *", "maybe\n\nyes please\n"), 0);
    EXPECT_EQ(last.out, std::string(warning) + "\n" + warning + "\n" + warning + "\n");
    EXPECT_EQ(last.err, "Are you sure (Y/N)?Are you sure (Y/N)?Are you sure (Y/N)?");
    EXPECT_EQ(files(), names{});
}

TEST_F(FileCommands, DeleteAllAtEndOfInputDeletesNothing) {
    EXPECT_EQ(run(delete_files, "del c:\\*.*", ""), 0);
    EXPECT_EQ(files().size(), 3u);
}

TEST_F(FileCommands, DeleteAllInASubdirectoryAsksToo) {
    drive.write_file("SUB\\X.TXT", "x");
    EXPECT_EQ(run(delete_files, "del sub\\*.*", "y\n"), 0);
    EXPECT_EQ(last.err, "Are you sure (Y/N)?");
    // Only files are deleted; the emptied SUB itself stays.
    EXPECT_EQ(files(), (names{"A.TXT", "B.TXT", "C.DOC", "SUB\\"}));
}

TEST_F(FileCommands, DeleteByPatternWithoutAQuestion) {
    EXPECT_EQ(run(delete_files, "del *.txt"), 0);
    EXPECT_EQ(last.out + last.err, "");
    EXPECT_EQ(files(), names{"C.DOC"});
}

TEST_F(FileCommands, DeleteEachAsks) {
    // A key outside y/n asks again; an extended key (0) is not echoed.
    EXPECT_EQ(run(delete_files, "del /p *.*", std::string("n?y\0Y", 5)), 0);
    EXPECT_EQ(last.out,
              "A.TXT,    Delete (Y/N)?n\n"
              "B.TXT,    Delete (Y/N)??\n"
              "B.TXT,    Delete (Y/N)?y\n"
              "C.DOC,    Delete (Y/N)?\n"
              "C.DOC,    Delete (Y/N)?Y\n");
    EXPECT_EQ(files(), names{"A.TXT"});

    // Ctrl-C keeps the file being asked about and ends the command with status 0.
    EXPECT_EQ(run(delete_files, "del /P *", "\x03"), 0);
    EXPECT_EQ(last.out, "A.TXT,    Delete (Y/N)?^C\n");
    EXPECT_EQ(files(), names{"A.TXT"});
}

TEST_F(FileCommands, DeleteErrors) {
    struct error_case {
        const char* line;
        const char* err;
    };
    // A switch after the name counts as a second parameter. Parameters are checked before any file
    // is touched, so "del a.txt /p" leaves A.TXT in place.
    const error_case cases[] = {
        {"del", "Required parameter missing\n"},
        {"del /p", "/p\nRequired parameter missing\n"},
        {"del a b", "b\nToo many parameters\n"},
        {"del a.txt /p", "/p\nToo many parameters\n"},
        {"del /q a.txt", "/q\nInvalid switch\n"},
        {"del /pp a.txt", "/pp\nInvalid switch\n"},
        {"del *.zzz", "*.zzz\nFile not found\n"},
    };
    for (const error_case& c : cases) {
        EXPECT_EQ(run(delete_files, c.line), 1) << c.line;
        EXPECT_EQ(last.err, c.err) << c.line;
    }
    EXPECT_EQ(files().size(), 3u);
}

// The host would let a read-only file be unlinked, since that depends on the directory's mode, so
// the refusal comes from the DOS side. B.TXT matches too but stays, because the command ends at
// A.TXT.
TEST_F(FileCommands, DeleteStopsAtTheFirstFailure) {
    drive.set_mode("A.TXT", 0444);
    EXPECT_EQ(run(delete_files, "del *.txt"), 1);
    EXPECT_EQ(last.err, "A.TXT\nPermission denied\n");
    EXPECT_EQ(files(), (names{"A.TXT", "B.TXT", "C.DOC"}));
}

// The * is filled from the old name. With a wildcard source it has the case of the stored name, as
// in A.bak; with a plain source it has the case typed, so c.doc gives new.doc.
TEST_F(FileCommands, RenameByPattern) {
    EXPECT_EQ(run(rename_files, "ren *.txt *.bak"), 0);
    EXPECT_EQ(last.out + last.err, "");
    EXPECT_EQ(files(), (names{"A.bak", "B.bak", "C.DOC"}));
    EXPECT_EQ(run(rename_files, "rename c.doc new.*"), 0);
    EXPECT_EQ(files(), (names{"A.bak", "B.bak", "new.doc"}));
}

// A new name without a path stays in the directory of the old one.
TEST_F(FileCommands, RenameInItsOwnDirectory) {
    drive.write_file("SUB\\X.TXT", "x");
    EXPECT_EQ(run(rename_files, "ren sub\\x.txt y.txt"), 0);
    EXPECT_TRUE(drive.exists("SUB\\y.txt"));
}

TEST_F(FileCommands, RenameErrors) {
    struct error_case {
        const char* line;
        const char* err;
    };
    // The new name may carry neither a directory nor a drive. An existing name counts as a
    // duplicate whatever its case: b.txt collides with B.TXT.
    const error_case cases[] = {
        {"ren", "Required parameter missing\n"},
        {"ren a.txt", "Required parameter missing\n"},
        {"ren a.txt sub\\b.txt", "sub\\b.txt\nInvalid parameter\n"},
        {"ren a.txt d:b.txt", "d:b.txt\nInvalid parameter\n"},
        {"ren x.txt y.txt", "x.txt\nFile not found\n"},
        {"ren a.txt b.txt", "b.txt\nDuplicate file name or file in use\n"},
        {"ren a.txt C.DOC", "C.DOC\nDuplicate file name or file in use\n"},
    };
    for (const error_case& c : cases) {
        EXPECT_EQ(run(rename_files, c.line), 1) << c.line;
        EXPECT_EQ(last.err, c.err) << c.line;
    }
    drive.write_file("SUB\\X.TXT", "x");
    drive.write_file("SUB\\Y.TXT", "y");
    EXPECT_EQ(run(rename_files, "ren sub\\x.txt y.txt"), 1);
    // The message shows the new name joined to the source's directory, though only y.txt was
    // typed.
    EXPECT_EQ(last.err, "sub\\y.txt\nDuplicate file name or file in use\n");
}

// The steps build on each other: new has to exist for the second md to fail, and the file F has to
// be deleted before rd succeeds. A plain file blocks md in the same way as a directory.
TEST_F(FileCommands, MakeAndRemoveDirectories) {
    EXPECT_EQ(run(md, "md new"), 0);
    EXPECT_EQ(run(md, "mkdir new"), 1);
    EXPECT_EQ(last.err, "new\nFile exists\n");
    EXPECT_EQ(run(md, "md a.txt"), 1);
    EXPECT_EQ(last.err, "a.txt\nFile exists\n");
    drive.write_file("new\\F", "f");
    EXPECT_EQ(run(rd, "rd new"), 1);
    EXPECT_EQ(last.err, "new\nPermission denied\n");
    EXPECT_EQ(run(rd, "rmdir nothere"), 1);
    EXPECT_EQ(last.err, "nothere\nNo such file or directory\n");
    EXPECT_EQ(run(delete_files, "del new\\f"), 0);
    EXPECT_EQ(run(rd, "rd new"), 0);
    EXPECT_EQ(files(), (names{"A.TXT", "B.TXT", "C.DOC"}));
}

TEST_F(FileCommands, OneArgumentOnly) {
    // The first word, x, stands for the command's own name, so "x" alone has no argument. The
    // count is checked before the argument is used, so all three commands answer alike.
    for (doscmd_test::command_fn command : {md, rd, dtype}) {
        EXPECT_EQ(run(command, "x"), 1);
        EXPECT_EQ(last.err, "Required parameter missing\n");
        EXPECT_EQ(run(command, "x a b"), 1);
        EXPECT_EQ(last.err, "b\nToo many parameters\n");
    }
}

// Arguments are ignored. The two sequences move the cursor home and erase the screen.
TEST_F(FileCommands, ClearScreen) {
    EXPECT_EQ(run(cls, "cls whatever"), 0);
    EXPECT_EQ(last.out, "\x1b[;H\x1b[2J");
    EXPECT_EQ(last.err, "\n");
}

TEST_F(FileCommands, TypeStopsAtControlZ) {
    // Ctrl-Z (0x1A) marks the end of a DOS text file, so neither it nor what follows is printed.
    // The space after it also ends the hex escape.
    drive.write_file("T.TXT", "line one\nline two\x1A rest\nmore\n");
    EXPECT_EQ(run(dtype, "dtype t.txt"), 0);
    EXPECT_EQ(last.out, "line one\nline two");
    drive.write_file("LF.TXT", "no newline at end");
    EXPECT_EQ(run(dtype, "dtype lf.txt"), 0);
    EXPECT_EQ(last.out, "no newline at end");
}

TEST_F(FileCommands, TypeErrors) {
    EXPECT_EQ(run(dtype, "dtype none.txt"), 1);
    EXPECT_EQ(last.err, "none.txt\nNo such file or directory\n");
    drive.write_file("LOCKED", "x");
    drive.set_mode("LOCKED", 0);
    // Root may read a file of mode 0, so the refusal can be tested only as another user.
    if (geteuid() != 0) {
        EXPECT_EQ(run(dtype, "dtype locked"), 1);
        EXPECT_EQ(last.err, "locked\nPermission denied\n");
    }
}

TEST_F(FileCommands, TypeInterruptedSaysNothing) {
    // Set before the command starts, so dtype gives up with status 1 and prints neither text nor
    // message.
    interrupt_pending = 1;
    EXPECT_EQ(run(dtype, "dtype a.txt"), 1);
    EXPECT_EQ(last.out + last.err, "");
}

}  // namespace
