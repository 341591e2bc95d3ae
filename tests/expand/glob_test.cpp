// File-name generation over a temporary drive C:.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "expand/glob.h"
#include "support/strings.h"
#include "harness/harness.h"
#include "platform/dos.h"

namespace {

// Each test matches words against the same small tree on a temporary drive C:, whose root is the
// current directory. The process directory is saved and put back, since it outlives the fixture.
class GlobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null buffer getcwd allocates the string itself, so TearDown has to free it.
        old_cwd_ = getcwd(nullptr, 0);
        // The names mix upper and lower case to test sorting and matching, and include dot names,
        // nested directories and names holding an open bracket.
        for (const char* name : {"B.TXT",
                                 "a.txt",
                                 "NOTES.DOC",
                                 ".hidden.txt",
                                 "x[y",
                                 "a[",
                                 "src\\MAIN.TXT",
                                 "src\\util.c",
                                 "src\\deep\\END.TXT",
                                 "Sub\\.dot\\IN.TXT",
                                 "Sub\\k.txt"}) {
            drive_.write_file(name, "");
        }
        ASSERT_EQ(chdir(drive_.host_dir('C').c_str()), 0);
        char message[200];
        ASSERT_EQ(dos_init_drives(drive_.drives_setting().c_str(), message, sizeof message), 0) << message;
    }
    void TearDown() override {
        // A failure is only recorded here, without returning, so that the free below still runs.
        // The directory is left before drive_ is destroyed.
        if (chdir(old_cwd_) != 0) {
            ADD_FAILURE() << "chdir back";
        }
        free(old_cwd_);
    }

    // Drops the return value of glob_word, so tests that need to see a failed match call glob_word
    // directly. Mode 1 removes quote characters from the results and mode 0 keeps them.
    static string_vector glob(const char* word, int mode = 1) {
        string_vector results;
        glob_word(word, mode, results);
        return results;
    }

    harness::temp_drive drive_;
    char* old_cwd_ = nullptr;
};

TEST_F(GlobTest, SortedWithoutRegardToCaseAndNamesAsListed) {
    // .hidden.txt also ends in .txt but is left out, because a leading wildcard does not match a
    // leading dot.
    EXPECT_EQ(glob("*.txt"), (string_vector{"a.txt", "B.TXT"}));
    EXPECT_EQ(glob("*.TXT"), (string_vector{"a.txt", "B.TXT"}));
    EXPECT_EQ(glob("?.*"), (string_vector{"a.txt", "B.TXT"}));
}

// Long names that agree in their first characters, letters of either case
// against the bytes between the cases, and a Shift-JIS pair whose second
// byte is a letter (compared exactly): the order is compare_nocase's.
TEST_F(GlobTest, SortOrderOfLongAndDoubleByteNames) {
    // Two of the names are written as adjacent literals because a following b or A would otherwise
    // be read as another digit of the hex escape.
    const std::vector<std::string> names = {"LONGNAME_b",
                                            "longname_A",
                                            "LongName_",
                                            "longnamez",
                                            "q\x82\x61",
                                            "q\x82\x41",
                                            "q_",
                                            "QA",
                                            "q\x82\x61"
                                            "b",
                                            "Q\x82\x61"
                                            "A"};
    for (const std::string& name : names) drive_.write_file("ord\\" + name, "");
    string_vector sorted = glob("ord\\*");
    // Has to stop the test on a mismatch, since front() below needs at least one result.
    ASSERT_EQ(sorted.size(), names.size());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(compare_nocase(sorted[i - 1].c_str(), sorted[i].c_str()), 0)
            << sorted[i - 1] << " " << sorted[i];
    // Letters compare as upper case: Z is 0x5A and _ is 0x5F, so longnamez precedes the LONGNAME_
    // names. As lower case, z would be 0x7A and come last of them.
    EXPECT_EQ(sorted.front(), "ord\\longnamez");  // Z comes before _
}

TEST_F(GlobTest, LiteralSegmentsKeepTheWordsSpelling) {
    // The directory is listed as src, but a segment without wildcards is copied from the word,
    // while a wildcard segment takes the name found on the drive.
    EXPECT_EQ(glob("SRC\\*.txt"), (string_vector{"SRC\\MAIN.TXT"}));
    EXPECT_EQ(glob("s*\\*.c"), (string_vector{"src\\util.c"}));
    EXPECT_EQ(glob("\\src\\m*"), (string_vector{"\\src\\MAIN.TXT"}));
    EXPECT_EQ(glob("src\\*\\end.*"), (string_vector{"src\\deep\\END.TXT"}));
}

TEST_F(GlobTest, RecursiveSegment) {
    // The recursive segment also stands for no directory at all, which gives a.txt and B.TXT. It
    // does not enter Sub\.dot, so IN.TXT is missing. Sorting covers the whole path, so src\deep
    // comes before src\MAIN.TXT.
    EXPECT_EQ(glob("**\\*.txt"),
              (string_vector{"a.txt", "B.TXT", "src\\deep\\END.TXT", "src\\MAIN.TXT", "Sub\\k.txt"}));
    EXPECT_EQ(glob("src\\**\\*.TXT"), (string_vector{"src\\deep\\END.TXT", "src\\MAIN.TXT"}));
}

TEST_F(GlobTest, DotNamesNeedAnExplicitDot) {
    EXPECT_EQ(glob(".h*"), (string_vector{".hidden.txt"}));
    // Only .dot is entered: the entries . and .. start with a dot as well but must not match.
    EXPECT_EQ(glob("Sub\\.*\\*"), (string_vector{"Sub\\.dot\\IN.TXT"}));
}

TEST_F(GlobTest, NothingMatches) {
    // One vector serves all four calls, so the last check shows that none of the failures added
    // anything.
    string_vector results;
    EXPECT_FALSE(glob_word("*.zzz", 1, results));
    EXPECT_FALSE(glob_word("nosuch\\*.txt", 1, results));
    EXPECT_FALSE(glob_word("a.txt\\*", 1, results));  // a file is no directory
    EXPECT_FALSE(glob_word("[]*", 1, results));       // malformed
    EXPECT_TRUE(results.empty());
}

TEST_F(GlobTest, BracketsAndLiteralBracket) {
    EXPECT_EQ(glob("[ab].txt"), (string_vector{"a.txt", "B.TXT"}));
    EXPECT_EQ(glob("[!a].txt"), (string_vector{"B.TXT"}));
    EXPECT_EQ(glob("a["), (string_vector{"a["}));
    EXPECT_TRUE(glob("x[y").empty());  // an open set with members is malformed
}

TEST_F(GlobTest, GlobWordsReplacesAndUnquotes) {
    string_vector words = {"echo", "*.txt", "'*.txt'", "\"a\"*.zzz", "%*", "spare"};
    // Only the first five words are processed. *.txt turns into two words, which makes six, and
    // spare moves up behind them unchanged. A word without a match stays, but loses its quotes and
    // escapes.
    EXPECT_EQ(glob_words(5, words, 1), 6);
    EXPECT_EQ(words, (string_vector{"echo", "a.txt", "B.TXT", "*.txt", "a*.zzz", "*", "spare"}));

    // For a DOS program the quote characters stay, escapes still go.
    string_vector program = {"prog", "\"*.txt\"", "%*", "[ab].*"};
    EXPECT_EQ(glob_words(4, program, 0), 5);
    EXPECT_EQ(program, (string_vector{"prog", "\"*.txt\"", "*", "a.txt", "B.TXT"}));
}

TEST_F(GlobTest, QuotedPartsOfAMatchingWord) {
    EXPECT_EQ(glob("\"src\"\\*.c"), (string_vector{"src\\util.c"}));
    EXPECT_EQ(glob("\"src\"\\*.c", 0), (string_vector{"\"src\"\\util.c"}));
    // The quoted a is literal and the star outside the quotes still matches. The dot (0x2E) sorts
    // before the bracket (0x5B).
    EXPECT_EQ(glob("'a'*"), (string_vector{"a.txt", "a["}));
}

}  // namespace
