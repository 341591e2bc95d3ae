/*
 * Checks how DOS paths are built and taken apart, with emphasis on two rules: a result never
 * passes 259 characters, and a backslash that is the second byte of a double-byte character is not
 * a separator. The joined and terminated helpers run the building functions on a local buffer and
 * verify that the returned pointer stands on the terminator. The remaining cases call the
 * functions directly and compare pointers into the original string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "support/path.h"

namespace {

std::string joined(const char* dir, const char* name) {
    char buffer[DOS_PATH_MAX];
    char* end = join_path(buffer, dir, name);
    EXPECT_EQ(*end, '\0');
    return buffer;
}

// terminate_dir_path edits its argument in place, so the path is first copied into a buffer with
// room for an added separator.
std::string terminated(const std::string& path) {
    char buffer[DOS_PATH_MAX];
    std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
    char* end = terminate_dir_path(buffer);
    EXPECT_EQ(*end, '\0');
    return buffer;
}

// A separator is added only where the directory needs one. After "D:" it would turn a path
// relative to the drive's current directory into one from the root, and after an empty directory
// it would do the same.
TEST(Path, Join) {
    struct row {
        const char* dir;
        const char* name;
        const char* expected;
    } rows[] = {
        {"D:", "X", "D:X"},
        {"D:\\dos\\\\", "X", "D:\\dos\\X"},
        {"dos", nullptr, "dos\\"},
        {"", "X", "X"},
        {"\\", "X", "\\X"},
        {"D:\\", "X", "D:\\X"},
        {"a\\\\b", "c", "a\\\\b\\c"},        // only the trailing run is reduced
        {"a\x83\x5C", "b", "a\x83\x5C\\b"},  // a trail byte `\` is no separator
    };
    for (const row& r : rows) EXPECT_EQ(joined(r.dir, r.name), r.expected) << r.dir;
}

TEST(Path, JoinStopsAt259Characters) {
    std::string dir(258, 'd');
    // The 258 characters plus the separator make 259, so nothing of the name fits; a directory of
    // 259 does not even get the separator.
    EXPECT_EQ(joined(dir.c_str(), "name"), dir + "\\");
    std::string full(259, 'd');
    EXPECT_EQ(joined(full.c_str(), "name"), full);
    std::string longer(300, 'd');
    EXPECT_EQ(joined(longer.c_str(), "name"), std::string(259, 'd'));
    std::string name(300, 'n');
    EXPECT_EQ(joined("d", name.c_str()), "d\\" + std::string(257, 'n'));
    // A double-byte character that would straddle the limit is left out.
    std::string straddle = std::string(258, 'd') + "\x83\x40";
    EXPECT_EQ(joined(straddle.c_str(), nullptr), std::string(258, 'd'));
}

TEST(Path, TerminateDir) {
    struct row {
        const char* path;
        const char* expected;
    } rows[] = {
        {"", ""},
        {"D:", "D:"},
        {"\\", "\\"},
        {"D:\\", "D:\\"},
        {"dos", "dos\\"},
        {"dos\\\\\\", "dos\\"},
        {"C:\\a\\b", "C:\\a\\b\\"},
        {"a\x83\x5C", "a\x83\x5C\\"},
    };
    for (const row& r : rows) EXPECT_EQ(terminated(r.path), r.expected) << r.path;
    // At 259 characters there is no room for a separator and the path stays as it is; 258 is the
    // longest that still gets one.
    EXPECT_EQ(terminated(std::string(259, 'x')), std::string(259, 'x'));
    EXPECT_EQ(terminated(std::string(258, 'x')), std::string(258, 'x') + "\\");
}

TEST(Path, Pieces) {
    const char* path = "C:\\dos\\x.exe";
    EXPECT_EQ(drive_letter_of(path), 'C');
    EXPECT_EQ(drive_letter_of("1:x"), 0);
    int letter = 0, has = 0;
    EXPECT_EQ(drive_prefix_length(path, &letter, &has), 2);
    EXPECT_EQ(letter, 'C');
    EXPECT_EQ(has, 1);
    EXPECT_EQ(drive_prefix_length(nullptr, &letter, &has), 0);
    EXPECT_EQ(has, 0);
    // A nonzero second argument makes the drive colon count as a separator: the answer is then
    // offset 1, otherwise the first backslash at offset 2.
    EXPECT_EQ(first_separator(path, 1), path + 1);
    EXPECT_EQ(first_separator(path, 0), path + 2);
    EXPECT_EQ(last_separator(path, 0), path + 6);
    const char* drive_only = "C:x";
    EXPECT_EQ(last_separator(drive_only, 1), drive_only + 1);
    EXPECT_EQ(last_separator(drive_only, 0), nullptr);
    EXPECT_STREQ(base_name(path), "x.exe");
    EXPECT_STREQ(base_name(drive_only), "x");
    EXPECT_STREQ(base_name("a\x83\x5Cz"), "a\x83\x5Cz");
    // The result starts at the root backslash; "C:dos" has none after the drive, so it is relative
    // and gives null.
    EXPECT_EQ(absolute_part(path), path + 2);
    EXPECT_EQ(absolute_part("C:dos"), nullptr);
    EXPECT_EQ(dot_name_kind("."), 2);
    EXPECT_EQ(dot_name_kind(".."), 1);
    EXPECT_EQ(dot_name_kind("..."), 0);
    EXPECT_EQ(dot_name_kind(".x"), 0);
    EXPECT_TRUE(has_wildcard("SUB\\*.TXT"));
    EXPECT_TRUE(has_wildcard("A?"));
    EXPECT_FALSE(has_wildcard("[AB].TXT"));  // brackets are the shell's, not DOS's

    char buffer[8];
    // The comma expression makes the call first and then hands the buffer to the comparison.
    EXPECT_STREQ((make_drive_prefix(buffer, 'D', '\\'), buffer), "D:\\");
    EXPECT_EQ(make_drive_prefix(buffer, 'E', 0), buffer + 2);
    int prefix = -1;
    const char* root = "D:\\";
    // For a path that is nothing but a drive or root, the result points at its end. The prefix
    // length covers "D:" alone, hence 2 and not 3.
    EXPECT_EQ(bare_drive_or_root(root, &prefix), root + 3);
    EXPECT_EQ(prefix, 2);
    EXPECT_EQ(bare_drive_or_root("D:x"), nullptr);
}

// Unlike join_path, which cuts the name, this function takes all or nothing: 250 + 9 = 259 fits,
// 250 + 10 does not. The refused call must leave the earlier text in place, although it was to
// write over the same offset.
TEST(Path, AppendRefusesToPass259) {
    char buffer[DOS_PATH_MAX];
    std::string start(250, 'a');
    std::snprintf(buffer, sizeof buffer, "%s", start.c_str());
    EXPECT_EQ(append_to_path(buffer, buffer + 250, "123456789"), 9);
    EXPECT_EQ(std::string(buffer).size(), 259u);
    dos_errno = 0;
    EXPECT_EQ(append_to_path(buffer, buffer + 250, "1234567890"), -1);
    EXPECT_EQ(dos_errno, DOS_ERANGE);
    EXPECT_EQ(std::string(buffer).size(), 259u);  // unchanged
}

}  // namespace
