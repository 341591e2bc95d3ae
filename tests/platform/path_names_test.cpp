// The lexical side of DOS paths that both back ends share: the form a
// path takes before any kernel sees it, and the device names of every
// directory.
#include <gtest/gtest.h>

#include <string>

#include "platform/path_names.h"

namespace {

struct lexical_case {
    const char* path;
    const char* current;  // null: the path is taken from the root
    bool keep_last;
    const char* expected;
};

}  // namespace

TEST(PathNames, LexicalFormOfAPath) {
    const lexical_case cases[] = {
        {"NEW\\", "", false, "C:\\NEW"},
        {"SUB\\\\", "", false, "C:\\SUB"},
        {"\\A\\\\B\\\\\\", nullptr, false, "C:\\A\\B"},
        {"A/B/", "DIR", false, "C:\\DIR\\A\\B"},
        {"..", "", false, "C:\\"},
        {"..\\..\\X", "SUB", false, "C:\\X"},
        {"\\..\\..", nullptr, false, "C:\\"},
        {".\\X\\.\\Y\\..", "D1\\D2", false, "C:\\D1\\D2\\X"},
        {"C:", "D1", false, "C:\\D1"},
        {"C:\\", nullptr, false, "C:\\"},
        // A search keeps its last component as written.
        {"SUB\\\\*.*", "", true, "C:\\SUB\\*.*"},
        {"SUB\\..", "", true, "C:\\SUB\\.."},
        {"SUB\\", "", true, "C:\\SUB\\"},
        {"*.TXT", "", true, "C:\\*.TXT"},
        {"..\\*.*", "", true, "C:\\*.*"},
    };
    for (const lexical_case& c : cases) {
        char out[260];
        ASSERT_TRUE(lexical_dos_path(c.path, 2, c.current, c.keep_last, out, sizeof out)) << c.path;
        EXPECT_EQ(std::string(out), c.expected) << c.path << " in " << (c.current ? c.current : "(root)");
    }
}

TEST(PathNames, ADoubleByteTrailBackslashIsNoSeparator) {
    // 0x95 0x5C is one character whose second byte is a backslash.
    char out[260];
    ASSERT_TRUE(lexical_dos_path("\x95\x5C\\", 2, "", false, out, sizeof out));
    EXPECT_EQ(std::string(out), "C:\\\x95\x5C");
    EXPECT_EQ(std::string(last_path_component("A\\\x95\x5C")), "\x95\x5C");
}

TEST(PathNames, APathTooLongForTheBufferIsRefused) {
    char out[12];
    EXPECT_TRUE(lexical_dos_path("ABCDEFGH", 2, "", false, out, sizeof out));
    EXPECT_FALSE(lexical_dos_path("ABCDEFGHI", 2, "", false, out, sizeof out));
    EXPECT_FALSE(lexical_dos_path("X", 2, "ABCDEFGH", false, out, sizeof out));
}

TEST(PathNames, DeviceNamesWithAndWithoutExtension) {
    const struct {
        const char* name;
        int row;
    } cases[] = {
        {"CON", 0},
        {"con", 0},
        {"NUL", 1},
        {"nul.txt", 1},
        {"Aux", 2},
        {"PRN.", 3},
        {"COM1", 4},
        {"com4.dat", 7},
        {"LPT3", 10},
        {"COM5", -1},
        {"LPT", -1},
        {"NULL", -1},
        {"NU", -1},
        {"CONFIG.SYS", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device_name_row(c.name, std::string(c.name).size()), c.row) << c.name;
    }
}
