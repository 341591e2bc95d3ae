// The command search: current directory first, then PATH, COM before EXE
// before BAT, and what the hash table remembers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "exec/hash.h"
#include "exec/search.h"
#include "harness/harness.h"
#include "platform/dos.h"
#include "support/strings.h"
#include "shell/reset.h"
#include "vars/vars.h"

namespace {

// Assigns through the one "name=value" string that assign_var takes. ASSERT_EQ returns from this
// helper only, so after a failed assignment the calling test still goes on.
void set_variable(const char* name, const std::string& value) {
    ASSERT_EQ(assign_var(std::string(name) + "=" + value), 0);
}

// Each test starts in C:\WORK on a fresh drive with nothing remembered. It then creates program
// files, sets PATH and checks the result bits and hash entry that find hands back.
struct Search : ::testing::Test {
    harness::temp_drive drive;

    // The order matters: the drives must be set up before dos_chdir can enter C:\WORK.
    // WithoutPathOnlyTheCurrentDirectory also relies on no PATH being left over from an earlier
    // test.
    void SetUp() override {
        reset_shell_state();
        drive.make_dir("WORK");
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[200];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;
        ASSERT_EQ(dos_chdir("C:\\WORK"), 0);
        hash_discard();
    }
    void TearDown() override {
        reset_shell_state();
        // The drive is removed next; the process must not stand inside it.
        EXPECT_EQ(chdir("/"), 0);
    }

    void program(const std::string& name) { drive.write_file(name, "x"); }

    // The entry starts as null, so a search that fills in nothing reports null through found and
    // not a pointer from an earlier call.
    std::uint16_t find(const char* word, hash_entry** found = nullptr) {
        hash_entry* entry = nullptr;
        std::uint16_t bits = find_command(&entry, word, nullptr);
        if (found) *found = entry;
        return bits;
    }
};

TEST_F(Search, CurrentDirectoryComesFirstAndComBeforeExeBeforeBat) {
    program("WORK\\FOO.EXE");
    program("WORK\\FOO.COM");
    program("WORK\\BAR.BAT");
    program("BIN\\BAR.COM");
    set_variable("PATH", "\\BIN");

    hash_entry* e;
    EXPECT_EQ(find("foo", &e), SEARCH_HASHED | SEARCH_RELATIVE | SEARCH_ADDED_EXT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, ".\\foo.COM");
    EXPECT_EQ(e->cost, 0);

    // The directory order outranks the extension order: BAR.BAT in the current directory wins over
    // BAR.COM in \BIN. The path keeps the word's own spelling and gets the added extension in
    // upper case.
    EXPECT_EQ(find("bar", &e), SEARCH_HASHED | SEARCH_RELATIVE | SEARCH_ADDED_EXT | SEARCH_BATCH);
    EXPECT_EQ(e->path, ".\\bar.BAT");
}

TEST_F(Search, ExtensionRule) {
    program("WORK\\FOO.COM");
    program("WORK\\FOO.EXE");
    program("WORK\\FOO.TXT");
    hash_entry* e;
    // A written extension is taken as it stands, so FOO.COM is passed by and SEARCH_ADDED_EXT is
    // absent. FOO.TXT exists too, but its extension is not one of a program.
    EXPECT_EQ(find("foo.exe", &e), SEARCH_HASHED | SEARCH_RELATIVE | SEARCH_EXE);
    EXPECT_EQ(e->path, ".\\foo.exe");
    EXPECT_EQ(find("foo.txt", &e), SEARCH_NOT_FOUND);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(hash_lookup("foo.txt"), nullptr);  // misses are not remembered

    EXPECT_EQ(command_extension("a.b\\c"), nullptr);  // a dot in a directory name
    EXPECT_STREQ(command_extension("a.b\\c.bat"), "bat");
    // A final dot gives an empty extension, which differs from the null given when there is no dot
    // at all.
    EXPECT_STREQ(command_extension("c."), "");
}

TEST_F(Search, ExplicitPathsAreTestedAsWritten) {
    program("MY.DIR\\FOO.EXE");
    drive.make_dir("D.COM");
    program("WORK\\BIN\\X.COM");
    set_variable("PATH", "\\MY.DIR");

    EXPECT_EQ(find("c:\\my.dir\\foo"), SEARCH_EXPLICIT | SEARCH_EXE | SEARCH_ADDED_EXT);
    EXPECT_EQ(find("\\my.dir\\foo.exe"), SEARCH_EXPLICIT | SEARCH_EXE);
    // A backslash anywhere makes the word explicit, and this one is resolved from C:\WORK.
    // Explicit results carry neither SEARCH_HASHED nor SEARCH_RELATIVE.
    EXPECT_EQ(find("bin\\x"), SEARCH_EXPLICIT | SEARCH_ADDED_EXT);
    EXPECT_EQ(find("\\nosuch"), SEARCH_EXPLICIT | SEARCH_NOT_FOUND);
    EXPECT_EQ(find("c:foo"), SEARCH_EXPLICIT | SEARCH_NOT_FOUND);  // never along PATH
    // A directory named like a program counts as found.
    EXPECT_EQ(find("\\d.com"), SEARCH_EXPLICIT);
    // The lookup is reached only when a table exists. With or without one, the explicit find must
    // have left no entry for the word.
    EXPECT_EQ(command_hash == nullptr || hash_lookup("\\d.com") == nullptr, true);
}

TEST_F(Search, PathElementsCostAndRelativeMarks) {
    program("TOOLS\\PROG.EXE");
    program("WORK\\SUB\\REL.COM");
    // The colon after a single drive letter belongs to the element, so this PATH has two elements,
    // not four. The cost counts places tried: current directory 0, C:\NONE 1, c:\tools 2.
    set_variable("PATH", "C:\\NONE:c:\\tools");
    hash_entry* e;
    EXPECT_EQ(find("prog", &e), SEARCH_HASHED | SEARCH_EXE | SEARCH_ADDED_EXT);
    EXPECT_EQ(e->path, "c:\\tools\\prog.EXE");
    EXPECT_EQ(e->cost, 2);

    // Drops the entry for prog, so that the next find has to walk the new PATH.
    hash_discard();
    set_variable("PATH", "sub:\\tools");
    // PROG.EXE lies in \tools, yet the result is marked relative, because the relative element sub
    // was passed on the way to it.
    EXPECT_EQ(find("prog", &e), SEARCH_HASHED | SEARCH_EXE | SEARCH_ADDED_EXT | SEARCH_RELATIVE);
    EXPECT_EQ(e->cost, 2);
    EXPECT_EQ(find("rel", &e), SEARCH_HASHED | SEARCH_ADDED_EXT | SEARCH_RELATIVE);
    EXPECT_EQ(e->path, "sub\\rel.COM");
    EXPECT_EQ(e->cost, 1);
}

TEST_F(Search, PathElementsAreExpandedAtSearchTime) {
    program("HOME\\BIN\\TOOL.COM");
    set_variable("PATH", "$HOME\\bin");
    // HOME is set after PATH, so the program can be found only if $HOME is still unexpanded in
    // PATH when the search runs.
    set_variable("HOME", "C:\\HOME");
    hash_entry* e;
    // The element is judged as written: it does not start with a backslash.
    EXPECT_EQ(find("tool", &e), SEARCH_HASHED | SEARCH_ADDED_EXT | SEARCH_RELATIVE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, "C:\\HOME\\bin\\tool.COM");
}

TEST_F(Search, AnElementTooLongForADosPathIsPassedOver) {
    program("BIN\\PROG.COM");
    // The 300-character element cannot be searched but still counts: \BIN comes out at cost 2, and
    // the relative mark of the skipped element stays.
    set_variable("PATH", std::string(300, 'x') + ":\\BIN");
    hash_entry* e;
    EXPECT_EQ(find("prog", &e), SEARCH_HASHED | SEARCH_ADDED_EXT | SEARCH_RELATIVE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, "\\BIN\\prog.COM");
    EXPECT_EQ(e->cost, 2);
}

TEST_F(Search, WithoutPathOnlyTheCurrentDirectory) {
    program("BIN\\PROG.COM");
    EXPECT_EQ(find("prog"), SEARCH_NOT_FOUND);
    program("WORK\\PROG.COM");
    // The miss just before was not remembered, so the new file is found at once.
    EXPECT_EQ(find("prog"), SEARCH_HASHED | SEARCH_RELATIVE | SEARCH_ADDED_EXT);
}

TEST_F(Search, RememberedLocationsAreReusedUntilStaleOrGone) {
    program("BIN\\PROG.COM");
    set_variable("PATH", "\\BIN");
    hash_entry* first;
    find("prog", &first);
    ASSERT_NE(first, nullptr);
    // The value 4 marks this entry: a reused entry still shows it, while a newly made one starts
    // at 0.
    first->hits = 4;

    // A program of the same name appearing in the current directory is not
    // looked at while the entry stands.
    program("WORK\\PROG.COM");
    hash_entry* again;
    EXPECT_EQ(find("prog", &again), SEARCH_HASHED | SEARCH_ADDED_EXT);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->hits, 4);

    // The file vanished: searched again, found elsewhere, entered anew.
    ASSERT_EQ(dos_unlink("C:\\BIN\\PROG.COM"), 0);
    EXPECT_EQ(find("prog", &again), SEARCH_HASHED | SEARCH_ADDED_EXT | SEARCH_RELATIVE);
    EXPECT_EQ(again->path, ".\\prog.COM");
    EXPECT_EQ(again->hits, 0);

    // Stale after a directory change: searched again from the new directory.
    ASSERT_EQ(dos_chdir("C:\\"), 0);
    find_command(nullptr, "", "");
    // PROG.COM now exists only in WORK, so neither the root nor \BIN can supply it. The failed
    // search must also take the old entry out of the table.
    EXPECT_EQ(find("prog", &again), SEARCH_NOT_FOUND);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(hash_lookup("prog"), nullptr);
}

}  // namespace
