// The history's list rules and its file: reading, merging what another
// shell wrote meanwhile, the limit, and a lock left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "edit/history_file.h"
#include "harness/harness.h"
#include "platform/dos.h"

namespace {

TEST(HistoryList, KeepsRepeatsInARowOnceAndAtMostTheLimit) {
    history lines;
    for (const char* line : {"a", "a", "", "  ", "b", "a"}) history_add(lines, line);
    EXPECT_EQ(lines.entries, (std::vector<std::string>{"a", "b", "a"}));
    for (int i = 0; i <= 500; ++i) history_add(lines, "line " + std::to_string(i));
    EXPECT_EQ(lines.entries.size(), HISTORY_LIMIT);
    EXPECT_EQ(lines.entries.front(), "line 1");
    EXPECT_EQ(lines.entries.back(), "line 500");
}

class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on in the
        // wrong directory.
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[256];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;
    }
    // The drive member is destroyed after TearDown, so the process leaves its directory first.
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

    harness::temp_drive drive;
};

TEST_F(HistoryFile, ReadsLinesOfEitherEnding) {
    history lines;
    // A missing file counts as an empty history, not as an error.
    EXPECT_EQ(history_load(lines, "C:\\NONE.TXT"), 0);
    EXPECT_TRUE(lines.entries.empty());
    drive.write_file("HIST.TXT", "dir\r\ncopy a b\nlast");
    EXPECT_EQ(history_load(lines, "C:\\HIST.TXT"), 0);
    EXPECT_EQ(lines.entries, (std::vector<std::string>{"dir", "copy a b", "last"}));
    // Lines read from the file are not counted as added; only lines entered since then are.
    EXPECT_TRUE(lines.added.empty());
}

// Both histories load before either one saves, so the second has never seen "from first" and can
// keep it only by reading the file again when it saves.
TEST_F(HistoryFile, SavingKeepsWhatAnotherShellWroteMeanwhile) {
    drive.write_file("HIST.TXT", "old\r\n");
    history first;
    history second;
    history_load(first, "C:\\HIST.TXT");
    history_load(second, "C:\\HIST.TXT");
    history_add(first, "from first");
    history_add(second, "from second");
    ASSERT_EQ(history_save(first, "C:\\HIST.TXT"), 0);
    ASSERT_EQ(history_save(second, "C:\\HIST.TXT"), 0);
    EXPECT_EQ(drive.read_file("HIST.TXT"), "old\r\nfrom first\r\nfrom second\r\n");
    // Neither a lock nor a temporary file may remain beside the history.
    EXPECT_EQ(drive.listing(), (std::vector<std::string>{"HIST.TXT"}));
}

TEST_F(HistoryFile, TheFileKeepsTheNewestLinesUpToTheLimit) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\r\n";
    drive.write_file("HIST.TXT", text);
    history lines;
    history_add(lines, "newest");
    ASSERT_EQ(history_save(lines, "C:\\HIST.TXT"), 0);
    std::string saved = drive.read_file("HIST.TXT");
    EXPECT_EQ(saved.substr(0, 8), "line 1\r\n");
    EXPECT_EQ(saved.substr(saved.size() - 8), "newest\r\n");
}

TEST_F(HistoryFile, ALockLeftBehindIsBroken) {
    // The lock has the history file's name with the extension $LK. Saving must get past it,
    // succeed and remove it.
    drive.write_file("HIST.$LK", "");
    history lines;
    history_add(lines, "after a crash");
    ASSERT_EQ(history_save(lines, "C:\\HIST.TXT"), 0);
    EXPECT_EQ(drive.read_file("HIST.TXT"), "after a crash\r\n");
    EXPECT_FALSE(drive.exists("HIST.$LK"));
}

// A shell that holds the lock for longer than any wait keeps it while it
// lives: the other waits and then merges, and no line is lost.
TEST_F(HistoryFile, ALiveHolderKeepsTheLockHoweverLong) {
    drive.write_file("HIST.TXT", "old\r\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        int lock = dos_lock("C:\\HIST.$LK");
        (void)!write(ready[1], "x", 1);
        usleep(2500 * 1000);
        std::ofstream(drive.host_path("HIST.TXT"), std::ios::app) << "from the holder\r\n";
        dos_unlock(lock, "C:\\HIST.$LK");
        _exit(lock >= 0 ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    history lines;
    history_add(lines, "from the waiter");
    EXPECT_EQ(history_save(lines, "C:\\HIST.TXT"), 0);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(drive.read_file("HIST.TXT"), "old\r\nfrom the holder\r\nfrom the waiter\r\n");
    EXPECT_EQ(drive.listing(), (std::vector<std::string>{"HIST.TXT"}));
    close(ready[0]);
    close(ready[1]);
}

// Devices and the names the writer makes for itself are no history file;
// nothing is read from them, written to them or removed.
TEST_F(HistoryFile, NeverADeviceNorItsOwnHelperFiles) {
    drive.write_file("KEEP.$TM", "keep\r\n");
    drive.write_file("KEEP.$LK", "keep\r\n");
    for (const char* name : {"CON", "C:\\NUL", "C:\\AUX.TXT", "C:\\KEEP.$TM", "C:\\keep.$lk"}) {
        SCOPED_TRACE(name);
        history lines;
        // (CON may not even open here, with no terminal.)
        EXPECT_EQ(history_load(lines, name), -1);
        EXPECT_NE(dos_errno, 0);
        history_add(lines, "x");
        EXPECT_EQ(history_save(lines, name), -1);
        EXPECT_NE(dos_errno, 0);
    }
    EXPECT_EQ(drive.read_file("KEEP.$TM"), "keep\r\n");
    EXPECT_EQ(drive.read_file("KEEP.$LK"), "keep\r\n");
    EXPECT_EQ(drive.listing(), (std::vector<std::string>{"KEEP.$LK", "KEEP.$TM"}));
}

// A file that cannot be replaced is left as it was, with nothing beside it;
// a link stays a link, its file replaced.
TEST_F(HistoryFile, ReadOnlyFilesAndLinks) {
    drive.write_file("RO.TXT", "old\r\n");
    drive.set_mode("RO.TXT", 0444);
    history lines;
    history_add(lines, "new");
    EXPECT_EQ(history_save(lines, "C:\\RO.TXT"), -1);
    EXPECT_EQ(dos_errno, DOS_EACCES);
    EXPECT_EQ(drive.read_file("RO.TXT"), "old\r\n");
    EXPECT_EQ(drive.listing(), (std::vector<std::string>{"RO.TXT"}));

    drive.make_dir("REAL");
    drive.write_file("REAL\\H.TXT", "old\r\n");
    ASSERT_EQ(symlink("REAL/H.TXT", drive.host_path("LINK.TXT").c_str()), 0);
    EXPECT_EQ(history_save(lines, "C:\\LINK.TXT"), 0);
    struct stat info;
    ASSERT_EQ(lstat(drive.host_path("LINK.TXT").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(drive.read_file("REAL\\H.TXT"), "old\r\nnew\r\n");
}

// Drive P: lies on a file system that takes no new files.
TEST_F(HistoryFile, AFileThatCannotBeWrittenFails) {
    char message[256];
    std::string drives = drive.drives_setting() + ";P=/proc";
    ASSERT_EQ(dos_init_drives(drives.c_str(), message, sizeof message), 0) << message;
    history lines;
    history_add(lines, "x");
    EXPECT_EQ(history_save(lines, "P:\\HIST.TXT"), -1);
    EXPECT_NE(dos_errno, 0);
}

}  // namespace
