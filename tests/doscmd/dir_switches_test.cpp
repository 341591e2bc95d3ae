/*
 * Checks how dir parses its switches, filters entries by attribute and puts them in order.
 * dir_state joins the first and the last: the parser stores display mode, flags, attributes and
 * sort keys there, and compare_dir_entries takes its keys from it, so the tests that use it call
 * reset_dir_settings first. The attribute filter works on its two arguments alone. For the order,
 * sorted_names sorts a fixed set of entries by the given keys and returns their names as one
 * string.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "doscmd/dir.h"
#include "fs/fs.h"

namespace {

using doscmd_test::captured_streams;
using doscmd_test::words_of;

struct switch_case {
    const char* line;
    int result;  // index of the first non-switch word, or -1
    // /b outranks /w in either order, and /-w does not undo it; /-b goes back to the long form.
    int display_mode;
    // Starts as "-H-S", which keeps hidden and system entries out. A plain /a empties it, so that
    // everything passes, and /-a brings the default back.
    const char* attributes;
    // Keys in the order given, each with its own minus. In "/onsn--d" the second n is dropped as a
    // repeat and the double minus counts as one, which leaves "NS-D"; a plain /o means N.
    const char* sort_keys;
    // The message shows the upper-case rest of the word from the point where parsing failed:
    // "/oxn" gives XN, while an unknown switch keeps its slash, as in /X.
    const char* error;  // standard error
};

// The result counts words, not switches: "/w/o:-s/a:-d" holds three switches but is one word, so
// the result is 2. A single colon may follow /a or /o, but not /w or /-o.
TEST(DirSwitches, Table) {
    const switch_case cases[] = {
        {"dir /w", 2, DIR_WIDE, "-H-S", "", ""},
        {"dir /W /-w", 3, DIR_LONG, "-H-S", "", ""},
        {"dir /b /w", 3, DIR_BARE, "-H-S", "", ""},
        {"dir /w /b", 3, DIR_BARE, "-H-S", "", ""},
        {"dir /b /-b", 3, DIR_LONG, "-H-S", "", ""},
        {"dir /b /-w", 3, DIR_BARE, "-H-S", "", ""},
        {"dir /o", 2, DIR_LONG, "-H-S", "N", ""},
        {"dir /o-s", 2, DIR_LONG, "-H-S", "-S", ""},
        {"dir /OEN", 2, DIR_LONG, "-H-S", "EN", ""},
        {"dir /onsn--d", 2, DIR_LONG, "-H-S", "NS-D", ""},
        {"dir /o /-o", 3, DIR_LONG, "-H-S", "", ""},
        {"dir /a", 2, DIR_LONG, "", "", ""},
        {"dir /a-d", 2, DIR_LONG, "-D", "", ""},
        {"dir /ah", 2, DIR_LONG, "H", "", ""},
        {"dir /a /-a", 3, DIR_LONG, "-H-S", "", ""},
        {"dir /w x /b", 2, DIR_WIDE, "-H-S", "", ""},
        {"dir /oxn", -1, DIR_LONG, "-H-S", "", "XN\nInvalid switch\n"},
        {"dir /o-", -1, DIR_LONG, "-H-S", "", "-\nInvalid switch\n"},
        {"dir /pw", -1, DIR_LONG, "-H-S", "", "W\nInvalid switch\n"},
        {"dir /-ox", -1, DIR_LONG, "-H-S", "", "X\nInvalid switch\n"},
        {"dir /x", -1, DIR_LONG, "-H-S", "", "/X\nInvalid switch\n"},
        {"dir /", -1, DIR_LONG, "-H-S", "", "/\nInvalid switch\n"},
        {"dir /az", -1, DIR_LONG, "-H-S", "", "Z\nInvalid switch\n"},
        // The colon form of /A and /O, and switches written together.
        {"dir /O:N", 2, DIR_LONG, "-H-S", "N", ""},
        {"dir /o:-d", 2, DIR_LONG, "-H-S", "-D", ""},
        {"dir /A:H", 2, DIR_LONG, "H", "", ""},
        {"dir /a:", 2, DIR_LONG, "", "", ""},
        {"dir /o:", 2, DIR_LONG, "-H-S", "N", ""},
        {"dir /w/o", 2, DIR_WIDE, "-H-S", "N", ""},
        {"dir /w/o:-s/a:-d", 2, DIR_WIDE, "-D", "-S", ""},
        {"dir /w/b /-b/o:e", 3, DIR_LONG, "-H-S", "E", ""},
        {"dir /o::n", -1, DIR_LONG, "-H-S", "", ":N\nInvalid switch\n"},
        {"dir /-o:n", -1, DIR_LONG, "-H-S", "", ":N\nInvalid switch\n"},
        {"dir /w:", -1, DIR_LONG, "-H-S", "", ":\nInvalid switch\n"},
        {"dir /w/x", -1, DIR_LONG, "-H-S", "", "/X\nInvalid switch\n"},
        {"dir /w/", -1, DIR_LONG, "-H-S", "", "/\nInvalid switch\n"},
        {"dir /w//o", -1, DIR_LONG, "-H-S", "", "/\nInvalid switch\n"},
    };
    for (const switch_case& c : cases) {
        // Every row starts from the defaults, or switches from the row before would still be in
        // force.
        reset_dir_settings();
        string_vector words = words_of(c.line);
        captured_streams streams("");
        int result = dir_parse_switches(static_cast<int>(words.size()), words);
        std::string error = streams.finish().err;
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
        // After a bad switch just the result and the message matter; the settings columns of such
        // a row are not compared.
        if (c.result < 0) continue;
        EXPECT_EQ(dir_state.display_mode, c.display_mode) << c.line;
        EXPECT_STREQ(dir_state.attributes, c.attributes) << c.line;
        EXPECT_STREQ(dir_state.sort_keys, c.sort_keys) << c.line;
    }
}

TEST(DirSwitches, FlagsAndTheirUndo) {
    reset_dir_settings();
    string_vector words = words_of("dir /l /p /s /-p");
    // All the words are switches, so the index is one past the last word, 5. /-p takes back just
    // the paging flag and leaves the other two.
    EXPECT_EQ(dir_parse_switches(static_cast<int>(words.size()), words), 5);
    EXPECT_EQ(dir_state.flags, DIR_LOWER | DIR_SUBDIRS);
}

struct filter_case {
    const char* filter;
    std::uint16_t mode;
    // All the letters of a filter must hold at once: "DH" rejects a plain directory because it is
    // not hidden, and "-H-S" asks for neither attribute. An empty filter has nothing to fail, so
    // even a hidden file passes.
    bool passes;
};

TEST(DirAttributeFilter, Table) {
    const std::uint16_t plain = MODE_REGULAR | 0x1B6 | MODE_ARCHIVE;  // read, write, archive
    // 0x092 is octal 222, write permission alone; the lack of read permission is what makes H
    // match.
    const std::uint16_t hidden = MODE_REGULAR | 0x092;                // no read bit
    // 0x124 is octal 444: readable with no write bit, which is what R looks for.
    const std::uint16_t read_only = MODE_REGULAR | 0x124;
    const std::uint16_t system = MODE_SYSTEM | 0x1B6;
    const std::uint16_t directory = MODE_DIRECTORY | 0x1FF;
    const filter_case cases[] = {
        {"", hidden, true},
        {"-H-S", plain, true},
        {"-H-S", hidden, false},
        {"-H-S", system, false},
        {"H", hidden, true},
        {"H", plain, false},
        {"D", directory, true},
        {"-D", directory, false},
        {"-D", plain, true},
        {"R", read_only, true},
        {"R", plain, false},
        {"A", plain, true},
        {"-A", plain, false},
        {"S", system, true},
        {"S", directory, false},
        {"-H-S", directory, true},
        {"DH", directory, false},
    };
    for (const filter_case& c : cases) {
        EXPECT_EQ(passes_attribute_filter(c.filter, c.mode), c.passes) << c.filter << " " << c.mode;
    }
}

dir_entry entry(const char* name, std::int32_t size, std::int32_t time, bool directory = false) {
    dir_entry e;
    e.name = name;
    e.size = size;
    e.modification_time = time;
    // Both times are equal, so keys D and A must give the same order for these entries.
    e.access_time = time;
    e.mode = directory ? MODE_DIRECTORY : MODE_REGULAR;
    return e;
}

std::string sorted_names(const char* keys) {
    reset_dir_settings();
    std::strcpy(dir_state.sort_keys, keys);
    // Sizes and times all differ, so S, D and A never meet a tie and the expected order does not
    // depend on how the sort treats equal entries.
    std::vector<dir_entry> entries = {
        entry("b.txt", 30, 300),
        entry("A.DOC", 10, 200),
        entry("c", 20, 100),
        entry("SUB", 0, 400, true),
        entry("a.txt", 40, 50),
    };
    std::sort(entries.begin(), entries.end(), [](dir_entry& a, dir_entry& b) {
        // std::sort needs a yes or no: a negative comparison means that a goes first, and equal
        // entries give false both ways.
        return compare_dir_entries(&a, &b) < 0;
    });
    std::string names;
    // Each name is followed by a blank, hence the blank at the end of every expected string.
    for (const dir_entry& e : entries) names += e.name + " ";
    return names;
}

TEST(DirSortOrder, EachKeyAndItsReverse) {
    // Letter case does not count: otherwise SUB would come before a.txt.
    EXPECT_EQ(sorted_names("N"), "A.DOC a.txt b.txt c SUB ");
    EXPECT_EQ(sorted_names("-N"), "SUB c b.txt a.txt A.DOC ");
    EXPECT_EQ(sorted_names("S"), "SUB A.DOC c b.txt a.txt ");
    EXPECT_EQ(sorted_names("-S"), "a.txt b.txt c A.DOC SUB ");
    EXPECT_EQ(sorted_names("D"), "a.txt c A.DOC b.txt SUB ");
    EXPECT_EQ(sorted_names("-D"), "SUB b.txt A.DOC c a.txt ");
    EXPECT_EQ(sorted_names("A"), "a.txt c A.DOC b.txt SUB ");
    // G puts directories first, and N then orders the files among themselves.
    EXPECT_EQ(sorted_names("GN"), "SUB A.DOC a.txt b.txt c ");
    // The minus belongs to G alone: the directory moves to the end while the names still rise.
    EXPECT_EQ(sorted_names("-GN"), "A.DOC a.txt b.txt c SUB ");
    // Names without an extension first; with E, N compares the stems.
    EXPECT_EQ(sorted_names("EN"), "c SUB A.DOC a.txt b.txt ");
    // Again only the key with the minus is reversed: txt, then DOC, then no extension, with a.txt
    // still before b.txt.
    EXPECT_EQ(sorted_names("-EN"), "a.txt b.txt A.DOC c SUB ");
}

TEST(DirSortOrder, ExtensionCutIsUndone) {
    reset_dir_settings();
    std::strcpy(dir_state.sort_keys, "E");
    dir_entry a = entry("x.y.z", 1, 1);
    dir_entry b = entry("x.y.z", 1, 1);
    // Both sides are the same entry here, so the name cut for one side is also the name read for
    // the other; it must still compare equal and come back whole.
    EXPECT_EQ(compare_dir_entries(&a, &a), 0);
    EXPECT_EQ(compare_dir_entries(&a, &b), 0);
    // Comparing as a std::string also covers the length, so a null character left at the cut would
    // show.
    EXPECT_EQ(a.name, "x.y.z");
    EXPECT_STREQ(a.name.c_str(), "x.y.z");
}

}  // namespace
