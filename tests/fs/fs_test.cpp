// The file-system layer: status and its mode bits, directory listing, drive
// selection, current directory, directory creation and file times.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "fs/fs.h"
#include "platform/platform_fixture.h"

namespace {

// Adds a fixed time zone to the platform fixture, so that conversions between seconds and DOS date
// and time words give the same numbers on every host. TearDown undoes the steps of SetUp in
// reverse order.
class fs : public platform_fixture {
protected:
    void SetUp() override {
        platform_fixture::SetUp();
        // The value is copied before setenv, which may invalidate the pointer from getenv. had_tz
        // tells an unset TZ from an empty one, so TearDown can restore either.
        const char* tz = std::getenv("TZ");
        saved_tz = tz != nullptr ? tz : "";
        had_tz = tz != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (had_tz) setenv("TZ", saved_tz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        platform_fixture::TearDown();
    }

    // Collects names into a set, so the tests do not depend on directory order. A missing
    // directory must still open, as an empty listing: a null handle is recorded as a failure here.
    std::set<std::string> listing(const char* path) {
        std::set<std::string> names;
        dir_ptr dir(open_dir(path));
        EXPECT_NE(dir, nullptr) << path;
        // EXPECT_NE does not stop the function, so the null handle has to be turned away before
        // read_dir.
        if (dir == nullptr) return names;
        while (const char* name = read_dir(dir.get())) names.insert(name);
        // Reading again after the end must give null once more.
        EXPECT_EQ(read_dir(dir.get()), nullptr);
        return names;
    }

    std::string saved_tz;
    bool had_tz = false;
};

// Folds a failure into the mode, so one table column can hold both outcomes: 0xE000 plus the error
// number, a range none of the expected file modes falls in.
std::uint16_t mode_of(const char* path) {
    file_status status;
    if (stat_path(path, &status) < 0) return static_cast<std::uint16_t>(0xE000 + dos_errno);
    return status.mode;
}

}  // namespace

TEST_F(fs, status_mode_bits) {
    make_dir("d/DOS");
    for (const char* name : {"RUN.BAT", "run.com", "Tool.Exe", "RUN.BA", "RUN.BATX", "RUNBAT", "PLAIN.TXT"}) {
        write_file(std::string("c/") + name, "x");
    }
    // The leading dot makes the file hidden and host mode 0444 makes it read-only, so its expected
    // mode has no permission bits left.
    write_file("c/.secret", "x", 0444);
    write_file("c/RO.TXT", "x", 0444);
    // 0x49 is octal 111, the execute bit for owner, group and others. In the same way 0x1B6 is
    // 666, 0x124 is 444 and 0x1FF is 777.
    constexpr std::uint16_t execute_all = 0x49;
    constexpr std::uint16_t file = MODE_REGULAR | MODE_ARCHIVE | 0x1B6;  // rw- in all three
    struct row {
        const char* path;
        std::uint16_t mode;
    };
    // The extension has to be exactly BAT, COM or EXE, in either case: BA, BATX and a name without
    // a dot gain no execute bits. Roots and wildcard patterns have no status and fail like missing
    // files.
    const row rows[] = {
        {"D:\\DOS", MODE_DIRECTORY | 0x1FF},
        {"PLAIN.TXT", file},
        {"RUN.BAT", file | execute_all},
        {"run.com", file | execute_all},
        {"TOOL.EXE", file | execute_all},
        {"RUN.BA", file},
        {"RUN.BATX", file},
        {"RUNBAT", file},
        {"RO.TXT", MODE_REGULAR | MODE_ARCHIVE | 0x124},
        {".secret", MODE_REGULAR | MODE_ARCHIVE},  // hidden and read-only: neither bit
        {"D:\\", 0xE000 + DOS_ENOENT},
        {"\\", 0xE000 + DOS_ENOENT},
        {"*.*", 0xE000 + DOS_ENOENT},
        {"RUN.B?T", 0xE000 + DOS_ENOENT},
        {"D:\\DOS\\*", 0xE000 + DOS_ENOENT},
        {"MISSING", 0xE000 + DOS_ENOENT},
    };
    for (const row& r : rows) EXPECT_EQ(mode_of(r.path), r.mode) << r.path;

    // "." and ".." are entries of every directory but a root.
    EXPECT_EQ(mode_of("D:\\DOS\\.."), MODE_DIRECTORY | 0x1FF);
    EXPECT_TRUE(is_directory_mode(mode_of("d:\\dos\\.")));
}

TEST_F(fs, mode_from_attribute_bytes) {
    struct row {
        unsigned attributes;
        std::uint16_t mode;
    };
    // Attribute 0x01 removes the write bits: 0x1B6 less 0x092 leaves 0x124. Attribute 0x02 removes
    // the read bits and leaves 0x092, and both together leave none.
    const row rows[] = {
        {0x00, 0x8000 | 0x1B6},
        {0x10 | 0x04, 0x4000 | 0x1FF},  // a directory with the system bit is a directory
        {0x08, 0x1000 | 0x1B6},
        {0x04, 0xC000 | 0x1B6},
        {0x01 | 0x20, 0x8000 | 0x200 | 0x124},
        {0x02, 0x8000 | 0x092},
        {0x03, 0x8000},
    };
    for (const row& r : rows) EXPECT_EQ(mode_from_attributes(r.attributes), r.mode) << r.attributes;
}

TEST_F(fs, status_fields) {
    write_file("c/DATA.BIN", "123456789");
    // The first element is the access time and the second the modification time. DOS times count
    // in steps of two seconds, so 1700000001 is read back as 1700000000.
    struct timespec times[2] = {{1700000001, 0}, {1700000001, 0}};  // an odd second
    ASSERT_EQ(utimensat(AT_FDCWD, host("c/DATA.BIN").c_str(), times, 0), 0);
    file_status status;
    ASSERT_EQ(stat_path("data.bin", &status), 0);
    EXPECT_EQ(status.size, 9);
    EXPECT_EQ(status.modification_time, 1700000000);
    // The access and change times repeat the one modification time.
    EXPECT_EQ(status.access_time, status.modification_time);
    EXPECT_EQ(status.change_time, status.modification_time);
    EXPECT_EQ(status.device, 0);
    EXPECT_EQ(status.inode, 0);
    EXPECT_EQ(status.link_count, 1);
    EXPECT_EQ(status.owner, -1);
    EXPECT_EQ(status.group, -1);

    make_dir("c/DIR");
    // The directory holds a 100-byte file, so the size of 0 below shows that contents are not
    // counted.
    write_file("c/DIR/F", std::string(100, 'x'));
    ASSERT_EQ(stat_path("DIR", &status), 0);
    EXPECT_EQ(status.size, 0);
}

TEST_F(fs, listing_delivers_every_entry) {
    make_dir("c/SUB");
    make_dir("c/SUB/INNER");
    write_file("c/SUB/.hidden", "x");
    write_file("c/SUB/File.txt", "x");
    make_dir("c/EMPTY");
    EXPECT_EQ(listing("SUB"), (std::set<std::string>{".", "..", ".hidden", "File.txt", "INNER"}));
    EXPECT_EQ(listing("sub\\"), listing("SUB"));
    // A root has no . and .. entries, while even an empty subdirectory lists both.
    EXPECT_EQ(listing("C:\\"), (std::set<std::string>{"EMPTY", "SUB"}));
    EXPECT_EQ(listing("EMPTY"), (std::set<std::string>{".", ".."}));
    EXPECT_EQ(listing("NOSUCH"), std::set<std::string>{});
    EXPECT_EQ(listing("NOSUCH\\DEEPER"), std::set<std::string>{});
    ASSERT_EQ(dos_chdir("SUB"), 0);
    // An empty path lists the current directory, and a bare drive letter the current directory of
    // that drive; here both are SUB.
    EXPECT_EQ(listing("").count("File.txt"), 1u);
    EXPECT_EQ(listing("C:").count("INNER"), 1u);
    close_dir(nullptr);
    // No room for the pattern: nothing is listed rather than a cut pattern.
    std::string deep = "\\SUB\\" + std::string(252, 'x');
    EXPECT_EQ(listing(deep.c_str()), std::set<std::string>{});
}

TEST_F(fs, a_listing_keeps_the_error_number) {
    make_dir("c/SUB");
    // Sets a value that a successful listing has no reason to produce, so that an error number
    // left behind by reaching the end of the directory would show.
    dos_errno = DOS_EEXIST;
    listing("SUB");
    EXPECT_EQ(dos_errno, DOS_EEXIST);
    EXPECT_EQ(open_dir("Q:\\"), nullptr);  // a drive that does not exist is an error
}

TEST_F(fs, drive_selection) {
    EXPECT_EQ(current_drive_letter(), 'c');
    EXPECT_EQ(select_drive('d'), 0);
    EXPECT_EQ(current_drive_letter(), 'd');
    EXPECT_EQ(select_drive('C'), 0);
    // Q and z are letters without a drive, 1 is no letter, and @ is the character just before A,
    // which tests the lower bound.
    for (int letter : {'Q', 'z', '1', '@'}) {
        // Cleared on each pass, so that the error number checked below comes from this call and
        // not from the one before.
        dos_errno = 0;
        EXPECT_EQ(select_drive(letter), -1) << static_cast<char>(letter);
        EXPECT_EQ(dos_errno, DOS_EINVAL);
        EXPECT_EQ(current_drive_letter(), 'c');
    }
    // A drive written in the path comes back in the case used there; a path without one gives the
    // current drive, in lower case.
    EXPECT_EQ(path_drive_letter("D:\\X"), 'D');
    EXPECT_EQ(path_drive_letter("d:x"), 'd');
    EXPECT_EQ(path_drive_letter("\\X"), 'c');
}

TEST_F(fs, change_dir_and_current_dir) {
    make_dir("c/Work");
    make_dir("d/Data");
    make_dir("d/Data/Deep");
    char buffer[DOS_PATH_MAX];
    ASSERT_NE(current_dir(buffer), nullptr);
    EXPECT_STREQ(buffer, "C:\\");

    ASSERT_EQ(change_dir("work"), 0);
    // The directory is reported as it is spelled on the drive, not as the caller typed it.
    EXPECT_STREQ(current_dir(buffer), "C:\\Work");
    // Another drive becomes the current one.
    ASSERT_EQ(change_dir("D:\\DATA\\deep"), 0);
    EXPECT_EQ(current_drive_letter(), 'd');
    EXPECT_STREQ(current_dir(buffer), "D:\\Data\\Deep");
    ASSERT_EQ(change_dir("..\\.."), 0);
    EXPECT_STREQ(current_dir(buffer), "D:\\");
    // Each drive keeps its own current directory, so going back to C: without a path returns to
    // C:\Work and not to the root.
    ASSERT_EQ(change_dir("C:"), 0);
    EXPECT_STREQ(current_dir(buffer), "C:\\Work");

    // A failure leaves drive and directory as they were.
    EXPECT_EQ(change_dir("D:\\NOSUCH"), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);
    EXPECT_STREQ(current_dir(buffer), "C:\\Work");
    EXPECT_EQ(change_dir("Q:\\"), -1);
    EXPECT_EQ(dos_errno, DOS_EINVAL);

    // From C:\Work the .. leads to the root. Neither x nor y exists, so the path is resolved by
    // its text and not by looking it up.
    EXPECT_STREQ(canonical_path("..\\x\\y", buffer), "C:\\x\\y");
    EXPECT_EQ(canonical_path("Q:\\x", buffer), nullptr);
    EXPECT_EQ(dos_errno, DOS_ENODEV);
}

TEST_F(fs, make_dir) {
    write_file("c/FILE", "x");
    // The fixture has a make_dir of its own that takes host paths and hides the function under
    // test, hence the leading colons. A plain file of that name also counts as existing.
    EXPECT_EQ(::make_dir("FILE"), -1);
    EXPECT_EQ(dos_errno, DOS_EEXIST);
    EXPECT_EQ(::make_dir("file"), -1);
    EXPECT_EQ(dos_errno, DOS_EEXIST);
    EXPECT_EQ(::make_dir("D:\\New"), 0);
    EXPECT_TRUE(exists("d/New"));
    EXPECT_EQ(::make_dir("d:\\new\\Inner"), 0);
    EXPECT_TRUE(exists("d/New/Inner"));
    // Only the last directory of a path is created; a missing parent is an error.
    EXPECT_EQ(::make_dir("NOSUCH\\X"), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);
}

TEST_F(fs, set_file_time_stamps_the_modification_time) {
    write_file("c/F.TXT", "x", 0444);  // read-only files can be stamped
    file_times times;
    times.access_time = 1;
    // An odd second again, which the stamp rounds down to 1234567890.
    times.modification_time = 1234567891;
    ASSERT_EQ(set_file_time("f.txt", times), 0);
    file_status status;
    ASSERT_EQ(stat_path("F.TXT", &status), 0);
    EXPECT_EQ(status.modification_time, 1234567890);
    EXPECT_EQ(set_file_time("MISSING", times), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);
}

TEST_F(fs, dos_date_and_time_words) {
    struct row {
        std::int32_t seconds;
        std::uint16_t date;
        std::uint16_t time;
        std::int32_t back;
    };
    // The date word is the year since 1980 shifted by 9, the month by 5, then the day, so 0x0021
    // is 1 January 1980. The time word holds hour, minute and half the seconds: 23:59:59 stores
    // 29, and unpacking gives 58, one second less than went in.
    const row rows[] = {
        {315532800, 0x0021, 0x0000, 315532800},  // 1980-01-01 00:00:00
        {315532801, 0x0021, 0x0000, 315532800},  // odd seconds round down
        {951782399, (20 << 9) | (2 << 5) | 28, (23 << 11) | (59 << 5) | 29, 951782398},
        {951782400, (20 << 9) | (2 << 5) | 29, 0x0000, 951782400},  // 2000-02-29
        {0, 0x0021, 0x0000, 315532800},                             // before 1980: the first day
    };
    for (const row& r : rows) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        pack_dos_time(r.seconds, &date, &time);
        EXPECT_EQ(date, r.date) << r.seconds;
        EXPECT_EQ(time, r.time) << r.seconds;
        EXPECT_EQ(unpack_dos_time(date, time), r.back) << r.seconds;
    }
}
