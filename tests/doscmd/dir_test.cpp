/*
 * Runs the `dir` command against a scratch drive holding a few known files and compares the text
 * it prints, spacing included. The fixture writes the files and gives them all one timestamp, so
 * the date column can be spelled out in the expected text. Most tests go through `listing`, which
 * demands status 0 and an empty error stream and masks the free-space figure, since that differs
 * between machines. The error and paging tests call `run` themselves, because they check a failing
 * status or feed keys to the command.
 */
#include <sys/time.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "doscmd/doscmd.h"
#include "platform/dos.h"
#include "support/format.h"

namespace {

// 2024-03-05 14:07 local time, whatever TZ says.
std::int32_t fixture_time() {
    dos_local_time local;
    local.year = 2024;
    local.month = 3;
    local.day = 5;
    local.hour = 14;
    local.minute = 7;
    return dos_mktime(&local);
}

// Must agree with the moment built in `fixture_time`; change both together.
const char* const DATE = "24-03-05  14:07";

// Replaces only the first {date}, 6 being the length of that mark, so the expected texts call this
// once per row.
std::string dated(std::string line) {
    std::size_t at = line.find("{date}");
    if (at != std::string::npos) line.replace(at, 6, DATE);
    return line;
}

// Everything up to the free-space figure of the last line.
std::string without_free_space(const std::string& out) {
    // `last` is the space before "free", so the search back from `last - 1` finds the break that
    // ends the previous line.
    std::size_t last = out.rfind(" free\n");
    if (last == std::string::npos) return out;
    std::size_t line_start = out.rfind('\n', last - 1);
    std::size_t cut = line_start == std::string::npos ? 0 : line_start + 1;
    // The 18 characters kept are a count in 10 columns plus " dir(s) ", so the directory count is
    // still compared.
    return out.substr(0, cut) + out.substr(cut, 18) + "<free>";
}

class DirCommand : public doscmd_test::command_test {
protected:
    void SetUp() override {
        command_test::SetUp();
        // The visible files add up to 5 + 1234 + 0 = 1,239 bytes, the total in the summaries;
        // .HIDDEN and SUB\C.TXT stay out of it.
        add("A.TXT", "hello");
        add("LONGNAME.DOC", std::string(1234, 'x'));
        add("b.txt", "");
        add(".HIDDEN", "h");
        add("SUB\\C.TXT", "12");
        // Comes after C.TXT is written, because creating a file in SUB changes the modification
        // time of SUB itself.
        stamp("SUB");
    }
    void add(const std::string& name, const std::string& contents) {
        drive.write_file(name, contents);
        stamp(name);
    }
    void stamp(const std::string& name) {
        timeval times[2] = {{fixture_time(), 0}, {fixture_time(), 0}};
        ASSERT_EQ(utimes(drive.host_path(name).c_str(), times), 0);
    }
    std::string listing(const std::string& line) {
        EXPECT_EQ(run(dir, line), 0) << last.err;
        EXPECT_EQ(last.err, "");
        return without_free_space(last.out);
    }
};

TEST_F(DirCommand, LongLayoutSortedByName) {
    EXPECT_EQ(listing("dir /on"),
              "\n"
              " Directory of C:\\\n"
              "\n" +
                  dated("A        TXT             5  {date} A.TXT\n") +
                  dated("B        TXT             0  {date} b.txt\n") +
                  dated("LONGNAME DOC         1,234  {date} LONGNAME.DOC\n") +
                  dated("SUB            <DIR>        {date} SUB\n") +
                  "         3 file(s)          1,239 bytes\n"
                  "         1 dir(s) <free>");
}

TEST_F(DirCommand, LowerCaseAndReverseSize) {
    // /L lowers the name and extension columns only; the long name at the end of the row stays as
    // stored.
    EXPECT_EQ(listing("dir /L /O-S"),
              "\n"
              " Directory of C:\\\n"
              "\n" +
                  dated("longname doc         1,234  {date} LONGNAME.DOC\n") +
                  dated("a        txt             5  {date} A.TXT\n") +
                  dated("b        txt             0  {date} b.txt\n") +
                  dated("sub            <DIR>        {date} SUB\n") +
                  "         3 file(s)          1,239 bytes\n"
                  "         1 dir(s) <free>");
}

TEST_F(DirCommand, WideCellsAndBrackets) {
    // The new files are empty, so the file count rises from 3 to 6 while the total stays at 1,239
    // bytes. Seven entries at five to a row make rows of 5 and 2.
    for (int i = 0; i < 3; ++i) add("W" + std::to_string(i) + ".X", "");
    EXPECT_EQ(listing("dir /w /on"),
              "\n"
              " Directory of C:\\\n"
              "\n"
              "A.TXT       \tB.TXT       \tLONGNAME.DOC\t[SUB]         \tW0.X        \n"
              "W1.X        \tW2.X        \n"
              "         6 file(s)          1,239 bytes\n"
              "         1 dir(s) <free>");
}

TEST_F(DirCommand, BareNamesAsStoredAndWithPaths) {
    EXPECT_EQ(listing("dir /b /on"), "A.TXT\nb.txt\nLONGNAME.DOC\nSUB\n");
    EXPECT_EQ(listing("dir /b /s /l /on *.txt"), "c:\\a.txt\nc:\\b.txt\nc:\\sub\\c.txt\n");
}

TEST_F(DirCommand, SubdirectoriesWithSummaries) {
    // SUB does not match *.txt, so it is searched but not counted: 0 dir(s). The closing total
    // sums the two summaries, 2 + 1 files and 5 + 2 bytes.
    EXPECT_EQ(listing("dir /s /on *.txt"),
              "\n"
              "\n"
              "Directory of C:\\\n"
              "\n" +
                  dated("A        TXT             5  {date} A.TXT\n") +
                  dated("B        TXT             0  {date} b.txt\n") +
                  "         2 file(s)              5 bytes\n"
                  "\n"
                  "Directory of C:\\SUB\n"
                  "\n" +
                  dated("C        TXT             2  {date} C.TXT\n") +
                  "         1 file(s)              2 bytes\n"
                  "\n"
                  "Total files listed:\n"
                  "         3 file(s)              7 bytes\n"
                  "         0 dir(s) <free>");
}

TEST_F(DirCommand, HiddenDirectoriesAreStillEntered) {
    add(".HIDE\\D.TXT", "1234");
    EXPECT_EQ(listing("dir /s /b /on d.txt"), "C:\\.HIDE\\D.TXT\n");
}

TEST_F(DirCommand, AttributeFilters) {
    EXPECT_EQ(listing("dir /b /on /ah"), ".HIDDEN\n");
    // Excluding directories with /a-d also brings in the hidden file, which a plain listing leaves
    // out.
    EXPECT_EQ(listing("dir /b /on /a-d"), ".HIDDEN\nA.TXT\nb.txt\nLONGNAME.DOC\n");
    EXPECT_EQ(listing("dir /b /on /ad"), "SUB\n");
    // /-a undoes the /a before it, so .HIDDEN is gone again.
    EXPECT_EQ(listing("dir /b /on /a /-a"), "A.TXT\nb.txt\nLONGNAME.DOC\nSUB\n");
}

TEST_F(DirCommand, SystemFilesHaveNoSize) {
    if (!harness::xattrs_supported()) GTEST_SKIP() << "no user xattrs";
    add("SYS.BIN", "system bytes");
    // This attribute is what /as selects. The 12 bytes written must show neither in the size
    // column nor in the total.
    ASSERT_TRUE(drive.set_attributes("SYS.BIN", 0x04));
    EXPECT_EQ(listing("dir /as"),
              "\n"
              " Directory of C:\\\n"
              "\n" +
                  dated("SYS      BIN                {date} SYS.BIN\n") +
                  "         1 file(s)              0 bytes\n"
                  "         0 dir(s) <free>");
}

TEST_F(DirCommand, PatternsAndDirectories) {
    EXPECT_EQ(listing("dir /b sub"), "C.TXT\n");
    EXPECT_EQ(listing("dir /b sub\\*.txt"), "C.TXT\n");
    // Without a backslash after the drive, the pattern applies to the current directory of C:.
    EXPECT_EQ(listing("dir /b /on C:*.TXT"), "A.TXT\nb.txt\n");
    EXPECT_EQ(listing("dir /b \\sub\\c*"), "C.TXT\n");
    EXPECT_EQ(listing("dir /b /s /on \\sub"), "C:\\SUB\\C.TXT\n");
}

TEST_F(DirCommand, NothingListed) {
    // Finding nothing is no error, as `listing` still demands status 0. The count is replaced by
    // 18 blanks, the width `without_free_space` keeps.
    EXPECT_EQ(listing("dir *.zzz"),
              "\n"
              " Directory of C:\\\n"
              "\n"
              "File not found\n"
              "                  <free>");
    EXPECT_EQ(listing("dir /b *.zzz"), "");
}

TEST_F(DirCommand, Errors) {
    struct error_case {
        const char* line;
        const char* err;
    };
    // The error text names the offending part: the first surplus word, even if it looks like a
    // switch, or the switch letters from the rejected one on, in upper case (/oxn gives XN).
    const error_case cases[] = {
        {"dir *.txt /w", "/w\nToo many parameters\n"},
        {"dir a b c", "b\nToo many parameters\n"},
        {"dir /oxn", "XN\nInvalid switch\n"},
        {"dir nodir\\*.txt", "nodir\nNo such file or directory\n"},
    };
    for (const error_case& c : cases) {
        EXPECT_EQ(run(dir, c.line), 1) << c.line;
        EXPECT_EQ(last.err, c.err) << c.line;
        EXPECT_EQ(last.out, "") << c.line;
    }
}

// Listing a folder of another drive enters it to learn its full name; that
// drive's current directory is put back too.
TEST_F(DirCommand, OtherDrivesKeepTheirCurrentDirectory) {
    drive.make_dir("D:\\X");
    // Repeats the setup now that D: has a directory; the files on C: are written again with the
    // same contents and stamps.
    SetUp();
    EXPECT_EQ(listing("dir /b d:\\x"), "");
    char current[260];
    // Drives count from 1 in this call, so 4 is D:, but from 0 in `dos_current_drive`, where 2 is
    // C:.
    EXPECT_EQ(dos_get_current_dir(4, current), 0);
    EXPECT_STREQ(current, "");
    EXPECT_EQ(dos_current_drive(), 2);
}

class DirPaging : public DirCommand {
protected:
    void SetUp() override {
        DirCommand::SetUp();
        // Thirty files overflow one page, and two-digit numbers keep name order equal to numeric
        // order.
        for (int i = 10; i < 40; ++i) add("F" + std::to_string(i), "");
    }
};

TEST_F(DirPaging, ControlCEndsTheListing) {
    // Ctrl-C at the pause cuts the listing short, yet the status is 0. The page holds 2 + 19 = 21
    // names, F10 to F28 after the first two.
    EXPECT_EQ(run(dir, "dir /p /b /on", "\x03"), 0);
    std::string expected;
    const char* first[] = {"A.TXT", "b.txt"};
    for (const char* name : first) expected += std::string(name) + "\n";
    for (int i = 10; i < 29; ++i) expected += "F" + std::to_string(i) + "\n";
    expected += "Press any key to continue . . .\n^C\n";
    EXPECT_EQ(last.out, expected);
}

TEST_F(DirPaging, AnyKeyContinues) {
    EXPECT_EQ(run(dir, "dir /p /on", " "), 0);
    // 3 header lines, then 19 entries before the pause.
    std::size_t pause = last.out.find("Press any key to continue . . .\n\n(continuing C:\\)\n");
    // Has to stop the test on failure, since `pause` is used as an offset into the output next.
    ASSERT_NE(pause, std::string::npos) << last.out;
    EXPECT_EQ(std::count(last.out.begin(), last.out.begin() + static_cast<long>(pause), '\n'), 22);
    EXPECT_NE(last.out.find(" free\n"), std::string::npos);
}

}  // namespace
