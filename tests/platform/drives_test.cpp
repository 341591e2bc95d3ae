// The drive table, per-drive current directories and DOS path resolution.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/host/host.h"
#include "platform_fixture.h"

using drives = platform_fixture;

namespace {

// Checks how a setting such as "C=dir;D=dir" becomes mounted drives and how DOS paths are then
// resolved against them. The tests call the platform and compare its answers with the real host
// working directory and with files they create below the drive roots. Helpers turn an answer or
// its error number into one string, so success and failure fit the same comparison. Order matters:
// the host directory at the time of dos_init_drives decides the start drive, and later relative
// paths depend on it.
std::string host_cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

std::string canonical(const char* path) {
    char buffer[DOS_PATH_MAX];
    if (dos_canonical_path(path, buffer) < 0) return "error " + std::to_string(dos_errno);
    return buffer;
}

// The drive number counts from 1 here (3 is C:, 4 is D:) and 0 means the current drive, while
// dos_select_drive and dos_current_drive count from 0 (2 is C:).
std::string current_dir_of(int drive) {
    char buffer[DOS_PATH_MAX];
    if (dos_get_current_dir(drive, buffer) < 0) return "error " + std::to_string(dos_errno);
    return buffer;
}

}  // namespace

TEST_F(drives, malformed_settings_fail_with_one_line) {
    const std::string missing = base + "/nosuch";
    const std::string file = base + "/file";
    write_file("file", "x");
    struct row {
        std::string setting;
        const char* message_part;
    };
    // The first five rows break the form of one letter, "=" and a directory. The last row names
    // one drive twice, since c and C are the same letter.
    const row rows[] = {
        {"C", "malformed"},
        {"C=", "malformed"},
        {"CC=" + c_root, "malformed"},
        {"1=" + c_root, "malformed"},
        {"C:" + c_root, "malformed"},
        {"C=" + missing, "no such directory"},
        {"C=" + file, "no such directory"},
        {"C=" + c_root + ";c=" + d_root, "twice"},
    };
    for (const row& r : rows) {
        // Cleared for each row, so text left by the previous row cannot satisfy the search below.
        char message[256] = {};
        EXPECT_EQ(dos_init_drives(r.setting.c_str(), message, sizeof message), -1) << r.setting;
        EXPECT_NE(std::strstr(message, r.message_part), nullptr) << r.setting << ": " << message;
        EXPECT_EQ(std::strchr(message, '\n'), nullptr);
    }
}

TEST_F(drives, unset_setting_mounts_c_on_the_working_directory) {
    make_dir("c/WORK");
    ASSERT_EQ(chdir(host("c/WORK").c_str()), 0);
    char message[128] = {};
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile. Separators alone count as no setting at all.
    for (const char* setting : {static_cast<const char*>(nullptr), "", ";", ";;"}) {
        ASSERT_EQ(dos_init_drives(setting, message, sizeof message), 0);
        EXPECT_EQ(dos_current_drive(), 2);
        EXPECT_EQ(current_dir_of(0), "");
        // The root of C: is c/WORK itself, so nothing of the host path shows.
        EXPECT_EQ(canonical("."), "C:\\");
        EXPECT_EQ(dos_drive_mounted(3), 0);
    }
}

TEST_F(drives, start_directory_is_found_through_the_longest_root) {
    make_dir("c/SUB");
    make_dir("c/SUB/DEEP");
    // Lower-case letters, empty entries and a trailing separator are all accepted.
    std::string setting = "c=" + c_root + ";E=" + host("c/SUB") + ";;d=" + d_root + ";";
    ASSERT_EQ(chdir(host("c/SUB/DEEP").c_str()), 0);
    char message[128] = {};
    ASSERT_EQ(dos_init_drives(setting.c_str(), message, sizeof message), 0) << message;
    // c/SUB/DEEP lies below both C: and E:. The root of E: is the longer match, so the start is
    // drive 4 with only DEEP left over.
    EXPECT_EQ(dos_current_drive(), 4);
    EXPECT_EQ(current_dir_of(0), "DEEP");
    EXPECT_EQ(current_dir_of(3), "");

    // Outside every drive: the root of the first one.
    ASSERT_EQ(chdir(base.c_str()), 0);
    setting = "D=" + d_root + ";E=" + c_root;
    ASSERT_EQ(dos_init_drives(setting.c_str(), message, sizeof message), 0);
    EXPECT_EQ(dos_current_drive(), 3);
    // The host process is moved as well, so both views of the current directory agree.
    EXPECT_EQ(host_cwd(), d_root);
}

TEST_F(drives, a_start_directory_too_deep_for_a_path_buffer_starts_at_the_root) {
    // 26 levels of ten letters: 285 characters below the root of C:.
    std::string relative = "c";
    for (int level = 0; level < 26; ++level) {
        relative += "/ABCDEFGHIJ";
        make_dir(relative);
    }
    ASSERT_EQ(chdir(host(relative).c_str()), 0);
    std::string setting = "C=" + c_root;
    char message[128] = {};
    // A start directory that does not fit is no error: initialisation succeeds and falls back to
    // the root.
    ASSERT_EQ(dos_init_drives(setting.c_str(), message, sizeof message), 0) << message;
    EXPECT_EQ(current_dir_of(0), "");
    EXPECT_EQ(host_cwd(), c_root);
}

TEST_F(drives, each_drive_keeps_its_directory_and_the_host_follows) {
    make_dir("c/ONE");
    make_dir("d/TWO");
    ASSERT_EQ(dos_chdir("ONE"), 0);
    EXPECT_EQ(host_cwd(), host("c/ONE"));
    // Another drive's directory changes without the current drive.
    ASSERT_EQ(dos_chdir("d:/two"), 0);
    EXPECT_EQ(dos_current_drive(), 2);
    EXPECT_EQ(host_cwd(), host("c/ONE"));
    EXPECT_EQ(current_dir_of(4), "TWO");

    // The return value is the drive count, not a success flag. Only dos_current_drive tells
    // whether the switch happened.
    EXPECT_EQ(dos_select_drive(3), DOS_DRIVE_COUNT);
    EXPECT_EQ(dos_current_drive(), 3);
    EXPECT_EQ(host_cwd(), host("d/TWO"));
    EXPECT_EQ(current_dir_of(3), "ONE");

    // An unmounted letter leaves the current drive alone.
    EXPECT_EQ(dos_select_drive(20), DOS_DRIVE_COUNT);
    EXPECT_EQ(dos_current_drive(), 3);
    // Drive 21 counted from 1 is the same letter as 20 counted from 0 above.
    EXPECT_EQ(current_dir_of(21), "error 19");
}

TEST_F(drives, chdir_failures) {
    write_file("c/FILE.TXT", "x");
    struct row {
        const char* path;
        int error;
    };
    // A missing name, a plain file and a device all give "not found"; only an unmounted letter has
    // its own code.
    const row rows[] = {
        {"NOSUCH", DOS_ENOENT},
        {"FILE.TXT", DOS_ENOENT},
        {"NUL", DOS_ENOENT},
        {"Q:\\", DOS_ENODEV},
    };
    for (const row& r : rows) {
        EXPECT_EQ(dos_chdir(r.path), -1) << r.path;
        EXPECT_EQ(dos_errno, r.error) << r.path;
    }
    EXPECT_EQ(current_dir_of(0), "");
}

TEST_F(drives, canonical_paths) {
    make_dir("c/Sub");
    make_dir("c/Sub/Inner");
    make_dir("d/Data");
    ASSERT_EQ(dos_chdir("SUB"), 0);
    struct row {
        const char* path;
        const char* expected;
    };
    // Existing parts take their spelling on disk, missing ones stay as typed. In the fourth row
    // ".." stops at the root, SUB becomes Sub, "." drops out and inner becomes Inner.
    const row rows[] = {
        {".", "C:\\Sub"},
        {"..", "C:\\"},
        {"..\\..\\..", "C:\\"},
        {"\\..\\SUB\\.\\inner", "C:\\Sub\\Inner"},
        {"inner/../INNER//x.txt", "C:\\Sub\\Inner\\x.txt"},
        {"New\\Name", "C:\\Sub\\New\\Name"},
        {"d:data", "D:\\Data"},
        {"D:\\", "D:\\"},
        {"c:nul", "C:\\Sub\\nul"},
        {"z:\\x", "error 19"},
    };
    for (const row& r : rows) EXPECT_EQ(canonical(r.path), r.expected) << r.path;
}

TEST_F(drives, lookup_prefers_the_exact_name_then_the_smallest_candidate) {
    make_dir("c/readme");
    write_file("c/readme/b", "b");
    write_file("c/readme/B", "B");
    write_file("c/readme/c", "c");
    host_path resolved;
    ASSERT_EQ(resolve_path("README\\B", resolved), 0);
    // Both b and B exist, so the exact spelling decides.
    EXPECT_EQ(resolved.dos, "readme\\B");
    ASSERT_EQ(resolve_path("readme\\C", resolved), 0);
    EXPECT_EQ(resolved.dos, "readme\\c");
    write_file("c/readme/Cc", "x");
    write_file("c/readme/cC", "x");
    ASSERT_EQ(resolve_path("readme\\CC", resolved), 0);
    // Neither candidate is spelled CC. In byte order "C" (0x43) comes before "c" (0x63), so Cc
    // wins over cC.
    EXPECT_EQ(resolved.dos, "readme\\Cc");
    EXPECT_TRUE(resolved.exists);
    // A missing directory on the way is "not found"; a missing last name is
    // kept as written for creation.
    EXPECT_EQ(resolve_path("nosuch\\x", resolved), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);
    ASSERT_EQ(resolve_path("readme\\New", resolved), 0);
    EXPECT_FALSE(resolved.exists);
    EXPECT_EQ(resolved.host, host("c/readme/New"));
}

TEST_F(drives, device_names_exist_in_every_directory) {
    make_dir("c/SUB");
    // Letter case, extension and directory do not matter to a device name.
    for (const char* name : {"NUL", "nul.txt", "SUB\\Con", "aux", "prn.x", "COM1", "com4", "LPT3"}) {
        host_path resolved;
        ASSERT_EQ(resolve_path(name, resolved), 0) << name;
        EXPECT_NE(resolved.device, DEVICE_NONE) << name;
    }
    // Near misses are ordinary names. They resolve without error because a missing last name is
    // allowed.
    for (const char* name : {"NULL", "COM5", "LPT4", "CONX", "XNUL"}) {
        host_path resolved;
        ASSERT_EQ(resolve_path(name, resolved), 0) << name;
        EXPECT_EQ(resolved.device, DEVICE_NONE) << name;
    }
}

TEST_F(drives, double_byte_trail_byte_is_no_separator) {
    // 0x95 0x5C: one Shift-JIS character whose trail byte is a backslash.
    std::string name = "\x95\x5C";
    make_dir("c/" + name);
    // Splitting at the 0x5C byte would look for a directory named by 0x95 alone, and this call
    // would fail.
    ASSERT_EQ(dos_chdir(name.c_str()), 0);
    EXPECT_EQ(current_dir_of(0), name);
}

TEST_F(drives, lookup_sees_entries_added_after_a_settled_directory_was_read) {
    make_dir("c/OLD");
    write_file("c/OLD/name", "x");
    struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    // Set after the file is written, because adding an entry renews the directory's modification
    // time. An old time marks the directory as settled.
    ASSERT_EQ(utimensat(AT_FDCWD, host("c/OLD").c_str(), long_ago, 0), 0);
    host_path resolved;
    ASSERT_EQ(resolve_path("old\\NAME", resolved), 0);
    EXPECT_EQ(resolved.dos, "OLD\\name");
    ASSERT_EQ(resolve_path("old\\NAME", resolved), 0);  // from the kept listing
    EXPECT_EQ(resolved.dos, "OLD\\name");
    // The new entry changes the directory's time, so the earlier listing must not be used again.
    // NaMe sorts before name and becomes the answer.
    write_file("c/OLD/NaMe", "x");
    ASSERT_EQ(resolve_path("old\\NAME", resolved), 0);
    EXPECT_EQ(resolved.dos, "OLD\\NaMe");
    ASSERT_EQ(unlink(host("c/OLD/NaMe").c_str()), 0);
    ASSERT_EQ(resolve_path("old\\NAME", resolved), 0);
    EXPECT_EQ(resolved.dos, "OLD\\name");
}
