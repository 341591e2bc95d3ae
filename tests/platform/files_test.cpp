// Descriptors, attributes and the directory and file operations, including
// the DOS rules the host would let its superuser break.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform_fixture.h"

using files = platform_fixture;

namespace {

// Checks descriptors, attributes and file operations by calling the platform and then looking at
// the host files behind it. Many tests walk a table of paths with the expected error, then confirm
// that the refused calls changed nothing. Files made with mode 0444 matter because a host
// superuser could write to them, so the platform has to refuse by itself. The helper returns
// attributes, or 0x1000 plus the error number, which keeps failures apart from attribute bits in
// one comparison.
unsigned attributes_of_path(const char* path) {
    unsigned attributes = 0xFFFF;
    if (dos_get_attributes(path, &attributes) < 0) return 0x1000 + static_cast<unsigned>(dos_errno);
    return attributes;
}

}  // namespace

TEST_F(files, open_create_read_write) {
    int fd = dos_open("New.Txt", DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC, 0666);
    // Numbers 0 to 2 are the standard handles, so a new file starts at 3 or above.
    ASSERT_GE(fd, 3);
    EXPECT_EQ(dos_write(fd, "abc\n", 4), 4);
    EXPECT_EQ(dos_lseek(fd, 0, DOS_SEEK_CUR), 4);
    EXPECT_EQ(dos_close(fd), 0);
    EXPECT_EQ(read_file("c/New.Txt"), "abc\n");  // raw: no CR added

    fd = dos_open("NEW.TXT", DOS_O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[8] = {};
    // Eight bytes are asked for and four exist: a short count first, then 0 at the end of the
    // file.
    EXPECT_EQ(dos_read(fd, buffer, sizeof buffer), 4);
    EXPECT_EQ(dos_read(fd, buffer, sizeof buffer), 0);
    dos_close(fd);

    fd = dos_open("new.txt", DOS_O_WRONLY | DOS_O_APPEND);
    // No seek is needed: append mode puts the byte after the existing four.
    dos_write(fd, "d", 1);
    dos_close(fd);
    EXPECT_EQ(read_file("c/New.Txt"), "abc\nd");
}

TEST_F(files, open_failures) {
    make_dir("c/DIR");
    write_file("c/RO.TXT", "keep", 0444);
    struct row {
        const char* path;
        int flags;
        int error;
    };
    // An unmounted drive gives DOS_EXDEV here, though dos_chdir reports DOS_ENODEV for it. With
    // DOS_O_EXCL the existing name is reported before the read-only attribute.
    const row rows[] = {
        {"MISSING.TXT", DOS_O_RDONLY, DOS_ENOENT},
        {"NODIR\\X.TXT", DOS_O_WRONLY | DOS_O_CREAT, DOS_ENOENT},
        {"DIR", DOS_O_RDONLY, DOS_EACCES},
        {"\\", DOS_O_RDONLY, DOS_EACCES},
        {"RO.TXT", DOS_O_WRONLY, DOS_EACCES},
        {"RO.TXT", DOS_O_RDWR, DOS_EACCES},
        {"ro.txt", DOS_O_RDONLY | DOS_O_TRUNC, DOS_EACCES},
        {"RO.TXT", DOS_O_WRONLY | DOS_O_TRUNC, DOS_EACCES},  // spelled as on disk: checked on the handle
        {"RO.TXT", DOS_O_WRONLY | DOS_O_CREAT | DOS_O_EXCL, DOS_EEXIST},
        {"Q:\\X", DOS_O_RDONLY, DOS_EXDEV},
    };
    for (const row& r : rows) {
        EXPECT_EQ(dos_open(r.path, r.flags, 0666), -1) << r.path;
        EXPECT_EQ(dos_errno, r.error) << r.path;
    }
    // The truncating rows must be refused before the file is emptied, not after.
    EXPECT_EQ(read_file("c/RO.TXT"), "keep");
    int fd = dos_open("RO.TXT", DOS_O_RDONLY);
    EXPECT_GE(fd, 0);
    dos_close(fd);
}

// Temporary files have no name anywhere; a file has a position a pipe has
// not; a high copy takes the highest free number.
TEST_F(files, temporary_files_positions_and_high_copies) {
    const int temp = dos_create_temp();
    ASSERT_GE(temp, 0);
    EXPECT_EQ(dos_write(temp, "abc", 3), 3);
    EXPECT_EQ(dos_tell(temp), 3);
    // The second handle has a position of its own: the first stands at 3, yet this one reads from
    // the start.
    const int again = dos_reopen_temp(temp);
    ASSERT_GE(again, 0);
    char buffer[4] = {};
    EXPECT_EQ(dos_read(again, buffer, 3), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(dos_truncate(temp, 1), 0);
    // Truncating also moves the position, here from 3 back to 1.
    EXPECT_EQ(dos_tell(temp), 1);
    dos_close(again);
    EXPECT_FALSE(exists("c/TM"));

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(dos_tell(ends[0]), -1);
    // The failure leaves dos_errno at 0, so a caller can tell "has no position" from a real error.
    EXPECT_EQ(dos_errno, 0);
    EXPECT_EQ(dos_lseek(ends[0], 0, DOS_SEEK_CUR), 0);  // as DOS answers for a device

    // A number taken behind the platform's back is passed over.
    ASSERT_EQ(dup2(ends[1], DOS_MAX_FD - 1), DOS_MAX_FD - 1);
    const int high = dos_dup_high(temp, 2, true);
    // The top number is occupied by the pipe, so the copy lands one below it.
    EXPECT_EQ(high, DOS_MAX_FD - 2);
    EXPECT_NE(fcntl(high, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(dos_dup_high(DOS_MAX_FD - 3, 2, true), -1);  // not open
    dos_close(high);
    // Closed by the host call because it was made by the host's dup2, not through the platform.
    close(DOS_MAX_FD - 1);
    close(ends[0]);
    close(ends[1]);
    dos_close(temp);
}

TEST_F(files, exclusive_create_and_umask) {
    int fd = dos_create_new("TMP1");
    ASSERT_GE(fd, 0);
    dos_close(fd);
    EXPECT_EQ(dos_create_new("tmp1"), -1);
    EXPECT_EQ(dos_errno, DOS_EEXIST);

    // The mask 0222 removes the write bits: 0666 becomes 0444, which DOS sees as read-only. The
    // old mask is put back straight after the open.
    unsigned old = dos_umask(0222);
    fd = dos_open("LOCKED", DOS_O_WRONLY | DOS_O_CREAT, 0666);
    dos_umask(old);
    ASSERT_GE(fd, 0);
    // The creating handle still writes; the file is read-only afterwards.
    EXPECT_EQ(dos_write(fd, "x", 1), 1);
    dos_close(fd);
    EXPECT_EQ(attributes_of_path("LOCKED"), unsigned{DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE});
    // dos_umask returns the previous mask, so getting old back proves that it was restored.
    EXPECT_EQ(dos_umask(old), old);
}

TEST_F(files, devices_open_by_name) {
    // The test makes no sub directory. The pair "sub\\.." cancels out and leaves the device name.
    int fd = dos_open("sub\\..\\NUL.TXT", DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    // The full count is reported although nothing is stored.
    EXPECT_EQ(dos_write(fd, "gone", 4), 4);
    unsigned info = 0;
    EXPECT_EQ(dos_device_info(fd, &info), 0);
    EXPECT_EQ(info, DOS_DEVICE_CHAR | DOS_DEVICE_NUL);
    EXPECT_EQ(dos_is_char_device(fd), 1);
    dos_close(fd);
    // Even with DOS_O_CREAT a device name leaves no file on the host.
    EXPECT_FALSE(exists("c/NUL.TXT"));
    EXPECT_EQ(attributes_of_path("nul"), unsigned{DOS_ATTR_DEVICE});
}

TEST_F(files, twenty_descriptors_at_most) {
    std::vector<int> opened;
    // Copies handle 0 until the platform refuses, so the test need not know how many numbers are
    // already in use.
    for (;;) {
        int fd = dos_dup(0);
        if (fd < 0) break;
        opened.push_back(fd);
        ASSERT_LT(fd, DOS_MAX_FD);
    }
    EXPECT_EQ(dos_errno, DOS_EMFILE);
    EXPECT_EQ(dos_open("x", DOS_O_WRONLY | DOS_O_CREAT, 0666), -1);
    EXPECT_EQ(dos_errno, DOS_EMFILE);
    // Must come before the checks below, which expect number 19 to be free again.
    for (int fd : opened) dos_close(fd);

    // DOS_MAX_FD is the first number out of range; the highest valid one is one less.
    EXPECT_EQ(dos_dup2(0, DOS_MAX_FD), -1);
    EXPECT_EQ(dos_errno, DOS_EBADF);
    EXPECT_EQ(dos_close(DOS_MAX_FD), -1);
    EXPECT_EQ(dos_device_info(19), -1);
    EXPECT_EQ(dos_errno, DOS_EBADF);
    // The descriptor is checked even when there is nothing to read.
    EXPECT_EQ(dos_read(-1, nullptr, 0), -1);
    EXPECT_EQ(dos_errno, DOS_EBADF);
}

TEST_F(files, private_descriptors_are_not_inherited) {
    int fd = dos_dup(1);
    ASSERT_GE(fd, 0);
    dos_set_private(fd, true);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    // A copy made for a redirection is passed on.
    int copy = dos_dup(fd);
    EXPECT_EQ(fcntl(copy, F_GETFD) & FD_CLOEXEC, 0);
    dos_set_private(fd, false);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    dos_close(copy);
    dos_close(fd);
}

TEST_F(files, seek_on_a_pipe_gives_zero) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The offset 10 is ignored and the answer is still 0, but a wrong origin, as in the next call,
    // is an error even on a pipe.
    EXPECT_EQ(dos_lseek(ends[0], 10, DOS_SEEK_SET), 0);
    EXPECT_EQ(dos_lseek(ends[0], 0, 7), -1);
    EXPECT_EQ(dos_errno, DOS_EINVAL);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(files, attributes_from_permissions_names_and_dosattrib) {
    write_file("c/PLAIN.TXT", "x");
    write_file("c/.hidden", "x");
    write_file("c/RO.TXT", "x", 0444);
    make_dir("c/DIR");
    make_dir("c/.git");
    struct row {
        const char* path;
        unsigned attributes;
    };
    // Plain files carry the archive bit and directories do not. A leading dot means hidden for
    // both.
    const row rows[] = {
        {"plain.txt", DOS_ATTR_ARCHIVE},
        {".HIDDEN", DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE},
        {"RO.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE},
        {"dir", DOS_ATTR_DIRECTORY},
        {".git", DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN},
        {"\\", DOS_ATTR_DIRECTORY},
        {"missing", 0x1000 + DOS_ENOENT},
        {"missing\\x", 0x1000 + DOS_ENOENT},
    };
    for (const row& r : rows) EXPECT_EQ(attributes_of_path(r.path), r.attributes) << r.path;

    // Placed after the table, so the rules that need no extended attributes are checked on every
    // file system.
    if (!xattr_supported()) GTEST_SKIP() << "no user xattrs on this file system";
    write_file("c/SYS.BIN", "x");
    ASSERT_TRUE(set_dosattrib("c/SYS.BIN", "0x06"));
    // 0x06 is hidden (0x02) plus system (0x04). The stored value replaces the default, so the
    // archive bit is gone.
    EXPECT_EQ(attributes_of_path("SYS.BIN"), unsigned{DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM});
    ASSERT_TRUE(set_dosattrib("c/PLAIN.TXT", "0x21"));
    // 0x21 is read-only (0x01) plus archive (0x20), although the host mode still allows writing.
    EXPECT_EQ(attributes_of_path("PLAIN.TXT"), unsigned{DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE});
    ASSERT_TRUE(set_dosattrib("c/DIR", "0x12"));
    EXPECT_EQ(attributes_of_path("DIR"), unsigned{DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN});
    // Not the text form: ignored, the archive bit of a plain file stays.
    ASSERT_TRUE(set_dosattrib("c/SYS.BIN", "junk"));
    EXPECT_EQ(attributes_of_path("SYS.BIN"), unsigned{DOS_ATTR_ARCHIVE});
    // A read-only attribute from DOSATTRIB is enforced like the permission.
    EXPECT_EQ(dos_open("PLAIN.TXT", DOS_O_WRONLY), -1);
    EXPECT_EQ(dos_errno, DOS_EACCES);
    EXPECT_EQ(dos_unlink("PLAIN.TXT"), -1);
}

TEST_F(files, mkdir_and_rmdir) {
    EXPECT_EQ(dos_mkdir("New"), 0);
    EXPECT_TRUE(exists("c/New"));
    EXPECT_EQ(dos_mkdir("NEW"), -1);
    EXPECT_EQ(dos_errno, DOS_EEXIST);
    EXPECT_EQ(dos_mkdir("NOSUCH\\X"), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);

    make_dir("c/FULL");
    write_file("c/FULL/F", "x");
    make_dir("c/HERE");
    make_dir("d/THERE");
    write_file("c/FILE", "x");
    ASSERT_EQ(dos_chdir("HERE"), 0);
    // Gives D: a current directory while C: stays the current drive; the table needs both.
    ASSERT_EQ(dos_chdir("D:THERE"), 0);
    struct row {
        const char* path;
        int error;
    };
    // The current directory of any drive is protected, not just that of the selected one. A file
    // or a device is "not found", because no directory has that name.
    const row rows[] = {
        {"\\FULL", DOS_EACCES},
        {".", DOS_EACCES},
        {"\\HERE", DOS_EACCES},
        {"D:\\THERE", DOS_EACCES},
        {"C:\\", DOS_EACCES},
        {"\\FILE", DOS_ENOENT},
        {"\\MISSING", DOS_ENOENT},
        {"NUL", DOS_ENOENT},
    };
    for (const row& r : rows) {
        EXPECT_EQ(dos_rmdir(r.path), -1) << r.path;
        EXPECT_EQ(dos_errno, r.error) << r.path;
    }
    EXPECT_TRUE(exists("c/FULL/F"));
    // The current directory is still \\HERE, so this names \\New, found in spite of the different
    // case.
    EXPECT_EQ(dos_rmdir("..\\new"), 0);
    EXPECT_FALSE(exists("c/New"));
}

TEST_F(files, unlink) {
    write_file("c/A.TXT", "x");
    write_file("c/RO.TXT", "x", 0444);
    make_dir("c/DIR");
    EXPECT_EQ(dos_unlink("a.txt"), 0);
    EXPECT_FALSE(exists("c/A.TXT"));
    struct row {
        const char* path;
        int error;
    };
    // On the host, deleting needs write permission on the directory and not on the file, so the
    // read-only row depends on the platform's own check.
    const row rows[] = {
        {"A.TXT", DOS_ENOENT},
        {"RO.TXT", DOS_EACCES},
        {"DIR", DOS_EACCES},
        {"NUL", DOS_EACCES},
        {"Q:X", DOS_EXDEV},
    };
    for (const row& r : rows) {
        EXPECT_EQ(dos_unlink(r.path), -1) << r.path;
        EXPECT_EQ(dos_errno, r.error) << r.path;
    }
    EXPECT_TRUE(exists("c/RO.TXT"));
}

TEST_F(files, rename) {
    write_file("c/OLD.TXT", "old");
    write_file("c/OTHER.TXT", "other");
    write_file("c/RO.TXT", "x", 0444);
    make_dir("c/SUB");
    make_dir("c/DIR");

    EXPECT_EQ(dos_rename("old.txt", "SUB\\Moved.txt"), 0);
    EXPECT_EQ(read_file("c/SUB/Moved.txt"), "old");
    // Only the letter case changes: allowed, the new spelling is kept.
    EXPECT_EQ(dos_rename("sub\\moved.txt", "sub\\MOVED.TXT"), 0);
    EXPECT_TRUE(exists("c/SUB/MOVED.TXT"));
    // The old spelling must be gone: this is one file renamed, not a second entry beside it.
    EXPECT_FALSE(exists("c/SUB/Moved.txt"));
    EXPECT_EQ(dos_rename("DIR", "Dir2"), 0);
    EXPECT_TRUE(exists("c/Dir2"));

    struct row {
        const char* from;
        const char* to;
        int error;
    };
    // An existing target is refused even when typed in another case, whereas the host's rename
    // would replace it. Two drives count as separate devices wherever their roots lie.
    const row rows[] = {
        {"SUB\\MOVED.TXT", "other.txt", DOS_EACCES},
        {"RO.TXT", "RW.TXT", DOS_EACCES},
        {"OTHER.TXT", "D:\\OTHER.TXT", DOS_EXDEV},
        {"MISSING", "X", DOS_ENOENT},
        {"OTHER.TXT", "NODIR\\X", DOS_ENOENT},
    };
    for (const row& r : rows) {
        EXPECT_EQ(dos_rename(r.from, r.to), -1) << r.from;
        EXPECT_EQ(dos_errno, r.error) << r.from;
    }
    EXPECT_EQ(read_file("c/OTHER.TXT"), "other");
}

TEST_F(files, set_file_time_keeps_even_seconds) {
    write_file("c/F", "x");
    int fd = dos_open("F", DOS_O_RDONLY);
    ASSERT_GE(fd, 0);
    // The year counts from 1980 in the bits from 9 up, so 44 is 2024; the month starts at bit 5
    // and the day fills the low five bits.
    std::uint16_t date = static_cast<std::uint16_t>((44 << 9) | (2 << 5) | 29);          // 2024-02-29
    // Seconds are stored halved, 58 as 29, so an odd second could not survive the round trip.
    std::uint16_t time = static_cast<std::uint16_t>((13 << 11) | (45 << 5) | (58 / 2));  // 13:45:58
    EXPECT_EQ(dos_set_file_time(fd, date, time), 0);
    EXPECT_EQ(dos_set_file_time(fd, 0, 0), -1);  // month 0 names no day
    EXPECT_EQ(dos_errno, DOS_EINVAL);
    dos_close(fd);

    dos_find_record record;
    // Reading the time back through a search checks that both directions use the same conversion.
    ASSERT_EQ(dos_find_first("F", 0, &record), 0);
    EXPECT_EQ(record.date, date);
    EXPECT_EQ(record.time, time);
    dos_find_close(&record);
}

TEST_F(files, free_space_stays_within_32_bits) {
    dos_free_space space;
    ASSERT_EQ(dos_get_free_space(0, &space), 0);
    EXPECT_GT(space.total_clusters, 0u);
    EXPECT_LE(space.free_clusters, space.total_clusters);
    // The count must also stay positive in a signed 32-bit number, however large the host file
    // system is.
    EXPECT_LE(space.total_clusters, 0x7FFFFFFFu);
    EXPECT_GT(space.sectors_per_cluster * space.bytes_per_sector, 0u);
    ASSERT_EQ(dos_get_free_space(4, &space), 0);  // D:
    // Drives count from 1 here, so 5 is E:, which is not mounted.
    EXPECT_EQ(dos_get_free_space(5, &space), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);

    unsigned flags = 0;
    char name[16];
    ASSERT_EQ(dos_volume_flags("C:\\", &flags, name, sizeof name), 0);
    EXPECT_NE(flags & 0x4000, 0u);
    EXPECT_STREQ(name, "FAT32");
}

TEST_F(files, con_needs_a_controlling_terminal) {
    // Leaving the session cannot be undone, so a child does it and the test process keeps its
    // terminal.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();  // no controlling terminal from here on
        int fd = dos_open("CON", DOS_O_RDWR, 0666);
        dos_stream* stream = stream_open_name("con", "w+b");
        // _exit skips the exit handlers and buffered output inherited from the test process. The
        // status is 0 only if both opens fail and the last error is DOS_ENODEV.
        _exit(fd < 0 && stream == nullptr && dos_errno == DOS_ENODEV ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
