// Find first and find next: wildcards with long-name rules, "." and ".."
// first below a root, the attribute mask and exact names.
#include <algorithm>
#include <string>
#include <vector>

#include "platform_fixture.h"

using find = platform_fixture;

namespace {

// Every name the search delivers, in order; "error N" when find first fails.
std::vector<std::string> search(const char* pattern, unsigned mask = 0x37) {
    // The default mask 0x37 is the sum of read-only (0x01), hidden (0x02), system (0x04),
    // directory (0x10) and archive (0x20).
    std::vector<std::string> names;
    dos_find_record record;
    if (dos_find_first(pattern, mask, &record) < 0) return {"error " + std::to_string(dos_errno)};
    // dos_find_first has already filled the record, so its name is taken before the first
    // dos_find_next.
    do names.push_back(record.name);
    while (dos_find_next(&record) == 0);
    EXPECT_EQ(dos_errno, 0);  // no more files
    dos_find_close(&record);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    // The host lists a directory in no fixed order. Sorting goes by bytes, so upper-case names
    // come before lower-case ones in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(find, wildcard_patterns) {
    for (const char* name : {"README", "Notes.TXT", "a.b.c", "x.txt", "LONGNAME.HTML"})
        write_file(std::string("c/") + name, "x");
    struct row {
        const char* pattern;
        std::vector<std::string> names;
    };
    // "*.*" also matches names without a dot, and "*." matches only those. "?.*" takes a.b.c
    // because one character stands before its first dot. An unmounted drive gives 18, while an
    // empty result or a missing directory gives 2.
    const row rows[] = {
        {"*.*", {"LONGNAME.HTML", "Notes.TXT", "README", "a.b.c", "x.txt"}},
        {"*", {"LONGNAME.HTML", "Notes.TXT", "README", "a.b.c", "x.txt"}},
        {"*.TXT", {"Notes.TXT", "x.txt"}},
        {"?.*", {"a.b.c", "x.txt"}},
        {"read*", {"README"}},
        {"readme.*", {"README"}},
        {"*.", {"README"}},
        {"*.htm*", {"LONGNAME.HTML"}},
        {"a*c", {"a.b.c"}},
        {"N?tes.t?t", {"Notes.TXT"}},
        {"*.zip", {"error 2"}},
        {"nodir\\*.*", {"error 2"}},
        {"Q:\\*.*", {"error 18"}},
    };
    for (const row& r : rows) EXPECT_EQ(sorted(search(r.pattern)), r.names) << r.pattern;
}

// Names only: every entry (hidden, system and directories alike), the
// directory bit from the listing (a link to a directory counts as one),
// nothing else filled in.
TEST_F(find, names_only) {
    make_dir("c/SUB");
    make_dir("c/SUB/DEEP");
    write_file("c/SUB/.hidden", "x");
    write_file("c/SUB/file.txt", "text");
    // Hidden and system would normally keep the file out of a search with a zero mask. Here it
    // must be listed, and with no attribute bits.
    ASSERT_TRUE(set_dosattrib("c/SUB/file.txt", "0x06"));
    // The target is relative to the link's own directory, so it leads to c/SUB/DEEP.
    ASSERT_EQ(symlink("DEEP", host("c/SUB/link").c_str()), 0);
    dos_find_record record;
    ASSERT_EQ(dos_find_first("sub\\*.*", DOS_FIND_NAMES_ONLY, &record), 0);
    std::vector<std::string> found;
    do {
        // A trailing backslash marks the entries with the directory bit, so names and bits are
        // compared together.
        found.push_back(std::string(record.name) + (record.attribute == DOS_ATTR_DIRECTORY ? "\\" : ""));
        EXPECT_EQ(record.attribute & ~DOS_ATTR_DIRECTORY, 0u) << record.name;
        EXPECT_EQ(record.size, 0u) << record.name;
    } while (dos_find_next(&record) == 0);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + 2),
              (std::vector<std::string>{".\\", "..\\"}));
    // Only the two dot entries have a fixed place; the rest follow in host order and are sorted
    // first.
    EXPECT_EQ(sorted(std::vector<std::string>(found.begin() + 2, found.end())),
              (std::vector<std::string>{".hidden", "DEEP\\", "file.txt", "link\\"}));
    EXPECT_EQ(search("sub\\*.txt", DOS_FIND_NAMES_ONLY), (std::vector<std::string>{"file.txt"}));
}

TEST_F(find, dot_entries_come_first_below_a_root) {
    make_dir("c/SUB");
    write_file("c/SUB/F1", "x");
    make_dir("c/SUB/INNER");
    std::vector<std::string> names = search("sub\\*.*");
    // Stops the test here on a wrong count, since the lines below index four names.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    EXPECT_EQ(sorted({names[2], names[3]}), (std::vector<std::string>{"F1", "INNER"}));
    // A root has neither; without the directory bit they are left out too.
    EXPECT_EQ(search("*.*"), (std::vector<std::string>{"SUB"}));
    EXPECT_EQ(search("SUB\\*.*", 0), (std::vector<std::string>{"F1"}));
    // The root holds only SUB. Without the directory bit nothing is left, and the first call
    // already fails.
    EXPECT_EQ(search("\\*", 0), (std::vector<std::string>{"error 2"}));
}

TEST_F(find, attribute_mask) {
    write_file("c/PLAIN", "x");
    write_file("c/RO", "x", 0444);
    write_file("c/.hid", "x");
    make_dir("c/DIR");
    struct row {
        unsigned mask;
        std::vector<std::string> names;
    };
    // The mask adds kinds of entries and does not filter by them: read-only files appear even with
    // 0x00, while hidden files need 0x02 and directories 0x10.
    const row rows[] = {
        {0x00, {"PLAIN", "RO"}},
        {0x01, {"PLAIN", "RO"}},
        {0x02, {".hid", "PLAIN", "RO"}},
        {0x10, {"DIR", "PLAIN", "RO"}},
        {0x37, {".hid", "DIR", "PLAIN", "RO"}},
    };
    for (const row& r : rows) EXPECT_EQ(sorted(search("*.*", r.mask)), r.names) << r.mask;
    EXPECT_EQ(search("*.*", 0x08), (std::vector<std::string>{"error 2"}));  // no volume label

    dos_find_record record;
    ASSERT_EQ(dos_find_first("RO", 0, &record), 0);
    EXPECT_EQ(record.attribute, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
    EXPECT_EQ(record.size, 1u);
    dos_find_close(&record);
}

TEST_F(find, exact_names) {
    make_dir("c/Sub");
    write_file("c/Sub/Data.Txt", "12345");
    struct row {
        const char* path;
        const char* name;
    };
    // The record gives the spelling on disk, but a device name comes back as typed, without its
    // directory. The root, a bare drive, "." and ".." at the root and a path ending in a backslash
    // name no entry to find.
    const row rows[] = {
        {"SUB\\DATA.TXT", "Data.Txt"},
        {"sub/data.txt", "Data.Txt"},
        {"sub", "Sub"},
        {"SUB\\.", "."},
        {"SUB\\..", ".."},
        {"c:\\sub\\..\\SUB", "Sub"},
        {"CON", "CON"},
        {"sub\\nul.txt", "nul.txt"},
        {"\\", "error 2"},
        {"C:", "error 2"},
        {"..", "error 2"},
        {".", "error 2"},
        {"SUB\\", "error 2"},
        {"missing", "error 2"},
        {"missing\\x", "error 2"},
    };
    for (const row& r : rows) {
        std::vector<std::string> names = search(r.path);
        // A failed search also returns one string, "error 2", so the count is 1 in every row.
        EXPECT_EQ(names.size(), 1u) << r.path;
        EXPECT_EQ(names.front(), r.name) << r.path;
    }
    dos_find_record record;
    ASSERT_EQ(dos_find_first("sub\\data.txt", 0, &record), 0);
    EXPECT_EQ(record.size, 5u);
    // The search of an exact name ends after it.
    EXPECT_EQ(dos_find_next(&record), -1);
    dos_find_close(&record);
    // A directory needs the directory bit.
    EXPECT_EQ(search("sub", 0), (std::vector<std::string>{"error 2"}));
}

TEST_F(find, a_record_can_start_a_new_search_and_ends_released) {
    write_file("c/A1", "x");
    write_file("c/A2", "x");
    dos_find_record record;
    ASSERT_EQ(dos_find_first("A*", 0, &record), 0);
    // The record still holds the unfinished search for A*. Starting another one on it must release
    // the first.
    ASSERT_EQ(dos_find_first("A1", 0, &record), 0);
    EXPECT_STREQ(record.name, "A1");
    dos_find_close(&record);
    // Closing a record twice is allowed; the second call finds nothing left to release.
    dos_find_close(&record);
    // Run to its end, a search needs no closing (the leak check would tell).
    ASSERT_EQ(dos_find_first("A*", 0, &record), 0);
    while (dos_find_next(&record) == 0) {
    }
    // The end of the search has released its state by itself, and the null pointer shows it.
    EXPECT_EQ(record.search, nullptr);
}
