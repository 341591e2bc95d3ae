// The line editor's keys, its drawing on consoles of either row-end
// behaviour, its history keys and Tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "edit/completion.h"
#include "editor_fixture.h"

namespace {

using edit_test::typed;
using keys = std::vector<int>;
using edit_test::SNAPSHOT;
using edit_test::operator+;

// The text helper sends this as two keys, so the editor has to join the bytes itself.
const std::string kanji = "\x82\xA0";  // one double-byte character

class Editing : public edit_test::editor_test {};

TEST_F(Editing, KeysChangeTheLineAsTheySay) {
    struct edit_case {
        const char* name;
        keys input;
        std::string expected;
    };
    const edit_case cases[] = {
        {"left, then typing inserts", typed("abc") + keys{KEY_LEFT, KEY_LEFT} + typed("X"), "aXbc"},
        {"right", typed("abc") + keys{KEY_HOME, KEY_RIGHT} + typed("X"), "aXbc"},
        {"right at the end stays", typed("ab") + keys{KEY_RIGHT} + typed("c"), "abc"},
        {"home and end", typed("bc") + keys{KEY_HOME} + typed("a") + keys{KEY_END} + typed("d"), "abcd"},
        {"ctrl-a and ctrl-e",
         typed("bc") + keys{KEY_CTRL_A} + typed("a") + keys{KEY_CTRL_E} + typed("d"),
         "abcd"},
        {"ctrl-left by words",
         typed("one two  three") + keys{KEY_CTRL_LEFT, KEY_CTRL_LEFT} + typed("X"),
         "one Xtwo  three"},
        {"ctrl-right by words",
         typed("one two three") + keys{KEY_HOME, KEY_CTRL_RIGHT, KEY_CTRL_RIGHT} + typed("X"),
         "one two Xthree"},
        {"backspace", typed("abc") + keys{KEY_LEFT, KEY_BACKSPACE}, "ac"},
        {"backspace at the start", typed("abc") + keys{KEY_HOME, KEY_BACKSPACE}, "abc"},
        {"delete", typed("abc") + keys{KEY_HOME, KEY_DELETE}, "bc"},
        {"delete at the end", typed("abc") + keys{KEY_DELETE}, "abc"},
        {"ctrl-d inside a line deletes", typed("abc") + keys{KEY_HOME, KEY_CTRL_D}, "bc"},
        {"ctrl-k", typed("abcdef") + keys{KEY_LEFT, KEY_LEFT, KEY_CTRL_K}, "abcd"},
        {"ctrl-u", typed("abcdef") + keys{KEY_LEFT, KEY_LEFT, KEY_CTRL_U}, "ef"},
        {"ctrl-w", typed("copy a.txt  b.txt") + keys{KEY_CTRL_W}, "copy a.txt  "},
        {"ctrl-w inside a word", typed("copy a.txt") + keys{KEY_LEFT, KEY_LEFT, KEY_CTRL_W}, "copy xt"},
        {"insert toggles overwrite",
         typed("abcd") + keys{KEY_HOME, KEY_INSERT} + typed("XY") + keys{KEY_INSERT} + typed("Z"),
         "XYZcd"},
        {"overwrite past the end appends", typed("ab") + keys{KEY_LEFT, KEY_INSERT} + typed("XYZ"), "aXYZ"},
        {"escape clears the line", typed("abc") + keys{KEY_ESCAPE} + typed("d"), "d"},
        {"unbound keys do nothing",
         typed("a") + keys{KEY_CTRL_G, KEY_EXTENDED + 0x3F, 0x1F} + typed("b"),
         "ab"},
        {"double-byte: left steps over both bytes",
         typed("a" + kanji + "b") + keys{KEY_LEFT, KEY_LEFT} + typed("X"),
         "aX" + kanji + "b"},
        {"double-byte: backspace takes both", typed("a" + kanji + "b") + keys{KEY_LEFT, KEY_BACKSPACE}, "ab"},
        {"double-byte: delete takes both",
         typed("a" + kanji + "b") + keys{KEY_HOME, KEY_RIGHT, KEY_DELETE},
         "ab"},
        {"double-byte: overwritten by one byte",
         typed(kanji + "b") + keys{KEY_HOME, KEY_INSERT} + typed("X"),
         "Xb"},
        // 0x95 0x5C is one character whose trail byte is a backslash.
        {"double-byte: a trail byte is no character",
         typed("\x95\x5C"
               "x") +
             keys{KEY_LEFT, KEY_LEFT, KEY_DELETE},
         "x"},
        {"a lead byte without its trail byte stays a character", keys{0x82, KEY_LEFT} + typed("z"), "z\x82"},
        // UTF-8 bytes that do not pair as Shift-JIS pass through unchanged.
        {"utf-8 bytes pass through", typed("\xC3\xA9\xE8\xAA\x9E"), "\xC3\xA9\xE8\xAA\x9E"},
        {"a lead byte before a blank", typed("\x9E x"), "\x9E x"},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entered(c.input), c.expected);
    }
}

TEST_F(Editing, HowALineEnds) {
    // Ctrl-D ends the input only on an empty line; inside a line it deletes, as the cases above
    // show.
    EXPECT_EQ(edit(keys{KEY_CTRL_D}), EDIT_END_OF_INPUT);
    // Left puts the cursor between a and b, so a mark written there would cover the b.
    EXPECT_EQ(edit(typed("ab") + keys{KEY_LEFT, KEY_CTRL_C}), EDIT_BREAK);
    // The cursor went to the end before the mark.
    EXPECT_EQ(view.text(view.row()), "$ ab^C");
    EXPECT_EQ(edit(keys{KEY_FAILED}), EDIT_FAILED);
    // End of input after some text gives the text as a line.
    EXPECT_EQ(edit(typed("last")), EDIT_LINE);
    // No Enter was sent: the fixture reports end of input once its keys run out. The text already
    // typed must not be lost.
    EXPECT_EQ(line, "last");
    // A line feed ends a line as Enter does. An empty line is still EDIT_LINE, which is how a
    // caller tells it from the end of input.
    EXPECT_EQ(edit(keys{KEY_LINE_FEED}), EDIT_LINE);
    EXPECT_EQ(line, "");
}

// A paste arrives as keys typed at the end of the line; each costs the
// same, however long the line has grown (the bound is generous, for slow and
// instrumented builds: the quadratic cost this guards against took minutes).
TEST_F(Editing, APasteTakesTimeInProportionToItsLength) {
    std::string text;
    while (text.size() < 100 * 1024) text += "copy a.txt b.txt; ";
    keys input = typed(text);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(entered(input), text);
    std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    std::printf("100 KB typed in %.3f s\n", taken.count());
    EXPECT_LT(taken.count(), 10.0);
}

// Console width 10 with the prompt "$ ": eight characters fill the first row.
class Display : public edit_test::editor_test, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter chooses the row end: true waits at the last column, false moves on at once.
    // The tests expect the same picture from both, so the editor may not rely on either.
    void SetUp() override { view = edit_test::screen(10, GetParam()); }
};

// The prompt and 26 letters take 28 cells, rows of 10, 10 and 8, which puts the cursor at row 2,
// column 8. Inserting X near the front moves a letter across each row end, so all three rows have
// to be drawn again while the cursor returns to column 3.
TEST_P(Display, LongLinesWrapAndEditInPlace) {
    // A snapshot is taken when the editor asks for its next key, so it shows the screen after the
    // key before it was handled.
    edit(typed("abcdefghijklmnopqrstuvwxyz") + keys{SNAPSHOT, KEY_HOME, SNAPSHOT} + typed("X") +
         keys{SNAPSHOT, KEY_CTRL_K, SNAPSHOT});
    // The checks below index the snapshots, so a wrong count has to stop the test here.
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[0].text, "$ abcdefgh\nijklmnopqr\nstuvwxyz");
    EXPECT_EQ(shots[0].row, 2u);
    EXPECT_EQ(shots[0].column, 8);
    EXPECT_EQ(shots[1].row, 0u);
    EXPECT_EQ(shots[1].column, 2);
    EXPECT_EQ(shots[2].text, "$ Xabcdefg\nhijklmnopq\nrstuvwxyz");
    EXPECT_EQ(shots[2].row, 0u);
    EXPECT_EQ(shots[2].column, 3);
    // The rows the line no longer needs are cleared.
    EXPECT_EQ(shots[3].text, "$ X");
}

// Prompt and text fill exactly 10 cells. A waiting screen would report column 10 on row 0 if left
// alone, so the editor itself has to bring the cursor to row 1, column 0.
TEST_P(Display, AFullRowPutsTheCursorOnTheNext) {
    edit(typed("abcdefgh") + keys{SNAPSHOT, KEY_BACKSPACE, SNAPSHOT} + typed("hi") + keys{SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ abcdefgh");
    EXPECT_EQ(shots[0].row, 1u);
    EXPECT_EQ(shots[0].column, 0);
    // Seven letters are left, and 2 + 7 = 9 is a column on the first row again, so the cursor has
    // to climb back.
    EXPECT_EQ(shots[1].row, 0u);
    EXPECT_EQ(shots[1].column, 9);
    EXPECT_EQ(shots[2].text, "$ abcdefgh\ni");
    EXPECT_EQ(shots[2].row, 1u);
    EXPECT_EQ(shots[2].column, 1);
}

// The prompt and seven letters take 9 cells, leaving one. The two-byte character needs two, so it
// moves to the next row whole and the last cell stays blank; the screen's text drops that blank.
TEST_P(Display, ADoubleByteCharacterNeverSplitsAcrossRows) {
    edit(typed("abcdefg" + kanji) + keys{SNAPSHOT, KEY_LEFT, SNAPSHOT, KEY_LEFT, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ abcdefg\n" + kanji);
    EXPECT_EQ(shots[0].row, 1u);
    EXPECT_EQ(shots[0].column, 2);
    // The place before the character is shown where the character is drawn, at row 1, column 0,
    // and not in the blank cell at row 0, column 9.
    EXPECT_EQ(shots[1].row, 1u);
    EXPECT_EQ(shots[1].column, 0);
    EXPECT_EQ(shots[2].row, 0u);
    EXPECT_EQ(shots[2].column, 8);
}

TEST_P(Display, AWindowSizeChangeRedrawsTheLine) {
    // This test starts from a width of 20, so it replaces the screen made in SetUp.
    view = edit_test::screen(20, GetParam());
    // Both calls return the same key; the widths wait in a queue and are taken in the order of
    // these calls. Swapping the two lines would swap the widths, whatever the variables are
    // called.
    int narrower = resize_to(10);
    int wider = resize_to(20);
    edit(typed("0123456789abcdefghijklmnopqrst") + keys{narrower, SNAPSHOT, wider, SNAPSHOT});
    // The 32 cells make rows of 10, 10, 10 and 2. The test screen cuts its rows when it narrows
    // and does not rewrap them, so this text appears only if the editor writes the line anew.
    EXPECT_EQ(shots[0].text, "$ 01234567\n89abcdefgh\nijklmnopqr\nst");
    EXPECT_EQ(shots[0].row, 3u);
    EXPECT_EQ(shots[0].column, 2);
    EXPECT_EQ(shots[1].text, "$ 0123456789abcdefgh\nijklmnopqrst");
    EXPECT_EQ(shots[1].row, 1u);
    EXPECT_EQ(shots[1].column, 12);
}

TEST_P(Display, OnlyThePromptsLastLineIsDrawnAgain) {
    // Inserting at the front forces a redraw, which must start at the "$ " row and not write "top
    // line" a second time.
    edit(typed("ab") + keys{KEY_HOME} + typed("X") + keys{SNAPSHOT}, "top line\n$ ");
    EXPECT_EQ(shots[0].text, "top line\n$ Xab");
    // A prompt wider than the console wraps like the text.
    view = edit_test::screen(10, GetParam());
    // The first ten characters of the prompt fill a row and "DIR> " takes five cells of the next,
    // so Home stops at row 1, column 5. Snapshots add up over the calls in a test, so this one has
    // index 1.
    edit(typed("ab") + keys{KEY_HOME, SNAPSHOT}, "C:\\LONGER\\DIR> ");
    EXPECT_EQ(shots[1].text, "C:\\LONGER\\\nDIR> ab");
    EXPECT_EQ(shots[1].row, 1u);
    EXPECT_EQ(shots[1].column, 5);
}

// A window title in the prompt takes no columns: Home lands after the
// prompt, and what is erased leaves nothing behind.
TEST_P(Display, APromptsTitleSequenceTakesNoColumns) {
    view = edit_test::screen(20, GetParam());
    const std::string prompt = "\x1b]0;title\x07\x1b[1m$\x1b[0m ";
    edit(typed("abcdef") + keys{KEY_HOME, SNAPSHOT, KEY_DELETE, KEY_DELETE, KEY_DELETE, SNAPSHOT}, prompt);
    EXPECT_EQ(shots[0].column, 2);
    EXPECT_EQ(shots[1].text, "$ def");
    EXPECT_EQ(shots[1].column, 2);
}

// One column: every character a row of its own, the cursor where the next
// one goes.
TEST_P(Display, OneColumn) {
    // (A console that moves on at once at the row end is never this narrow.)
    if (!GetParam()) GTEST_SKIP();
    view = edit_test::screen(1, GetParam());
    edit(typed("abc") + keys{KEY_LEFT} + typed("X") + keys{SNAPSHOT, KEY_HOME, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$\n\na\nb\nX\nc");
    EXPECT_EQ(shots[0].row, 5u);
    EXPECT_EQ(shots[0].column, 0);
    EXPECT_EQ(shots[1].row, 2u);
    EXPECT_EQ(
        edit(typed("ab") + keys{KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE} + typed("z") + keys{KEY_ENTER}),
        EDIT_LINE);
    EXPECT_EQ(line, "z");
    EXPECT_EQ(view.text(view.row() - 3), "$\n\nz");
}

// A line taller than a window of four rows: the window shows the rows
// around the cursor as they are, and at Enter the whole line is written out.
TEST_P(Display, ALineTallerThanTheWindow) {
    view = edit_test::screen(10, GetParam(), 4);
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    ASSERT_EQ(edit(typed(text) + keys{SNAPSHOT, KEY_HOME, SNAPSHOT} + typed("X") +
                   keys{SNAPSHOT, KEY_CTRL_E, KEY_LEFT, SNAPSHOT, KEY_ENTER}),
              EDIT_LINE);
    EXPECT_EQ(shots[0].window, "ijklmnopqr\nstuvwxyzAB\nCDEFGHIJKL\nMN");
    EXPECT_EQ(shots[1].window, "$ 01234567\n89abcdefgh\nijklmnopqr\nstuvwxyzA");
    EXPECT_EQ(shots[1].window_row, 0u);
    EXPECT_EQ(shots[1].column, 2);
    EXPECT_EQ(shots[2].window, "$ X0123456\n789abcdefg\nhijklmnopq\nrstuvwxyz");
    EXPECT_EQ(shots[2].window_row, 0u);
    EXPECT_EQ(shots[2].column, 3);
    EXPECT_EQ(shots[3].window_row, 3u);
    EXPECT_EQ(shots[3].window.substr(shots[3].window.rfind('\n') + 1), "LMN");
    EXPECT_EQ(shots[3].column, 2);
    EXPECT_EQ(line, "X" + text);
    // Everything from the last drawing's prompt on is the line that runs.
    std::string all = view.text();
    std::string drawn = all.substr(all.rfind("$ X"));
    drawn.erase(std::remove(drawn.begin(), drawn.end(), '\n'), drawn.end());
    EXPECT_EQ(drawn, "$ X" + text);
}

// A lead byte that came alone is a character of its own until a trail byte
// typed after it joins it: the pair then moves to the next row as a whole,
// and the cursor never stands between its bytes.
TEST_P(Display, ALoneLeadByteJoinedLater) {
    edit(typed("abcdefg\x82") + keys{resize_to(10)} + typed("\x60") + keys{SNAPSHOT, KEY_LEFT, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ abcdefg\n\x82\x60");
    EXPECT_EQ(shots[0].row, 1u);
    EXPECT_EQ(shots[0].column, 2);
    EXPECT_EQ(shots[1].row, 1u);
    EXPECT_EQ(shots[1].column, 0);
    // Typed between two lone lead bytes, the second joins the first.
    EXPECT_EQ(entered(typed("\x82") + keys{resize_to(10), KEY_LEFT} + typed("\x82") + keys{resize_to(10)} +
                      typed("x")),
              "\x82\x82x");
}

// In a window two columns wide and three rows high a double-byte character
// under the cursor that would fill the last row is left undrawn, and the
// cursor stays where the drawing stopped: never a move by a negative count.
TEST_P(Display, ACharacterTheWindowCannotShow) {
    view = edit_test::screen(2, GetParam(), 3);
    edit(typed("a" + kanji + "b") + keys{KEY_HOME, KEY_RIGHT, SNAPSHOT});
    EXPECT_EQ(written.find("\x1b[-"), std::string::npos) << written;
    EXPECT_EQ(shots[0].window, "b\n$\na");
    EXPECT_EQ(shots[0].window_row, 2u);
    EXPECT_EQ(shots[0].column, 1);
}

// A prompt that wraps and ends in the last column but one leaves the
// cursor in the last column: nothing is written there, which would move a
// console of the second kind on to the next row.
TEST_P(Display, APromptEndingBeforeTheLastColumn) {
    edit(typed("ab") + keys{KEY_HOME, SNAPSHOT}, "0123456789ABCDEFGH>");
    EXPECT_EQ(shots[0].text, "0123456789\nABCDEFGH>a\nb");
    EXPECT_EQ(shots[0].row, 1u);
    EXPECT_EQ(shots[0].column, 9);
}

INSTANTIATE_TEST_SUITE_P(RowEnds, Display, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WaitingAtRowEnd")
                                               : std::string("WrappingAtOnce");
                         });

class History : public edit_test::editor_test {
protected:
    // The line entered with these keys, the history as it was at the start.
    std::string recalled(const keys& input) {
        // Entered lines join the history, so the list is set again for each call; otherwise the
        // line from one case would be the newest in the next. The list of added lines is not
        // reset.
        editor.lines.entries = {"dir a", "copy x.txt y.txt", "dir b"};
        return entered(input);
    }
};

TEST_F(History, UpDownAndPageKeysWalkIt) {
    struct walk_case {
        const char* name;
        keys input;
        std::string expected;
    };
    // Walking starts below the newest line. Three Ups reach "dir a" and a Down then gives the copy
    // line; further Ups stay at the oldest. The text typed before the walk is kept and comes back
    // below the newest line, while Page Down stops at the newest line itself.
    const walk_case cases[] = {
        {"up", keys{KEY_UP}, "dir b"},
        {"up twice", keys{KEY_UP, KEY_UP}, "copy x.txt y.txt"},
        {"up stops at the oldest", keys{KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP}, "dir a"},
        {"down", keys{KEY_UP, KEY_UP, KEY_UP, KEY_DOWN}, "copy x.txt y.txt"},
        {"down past the newest gives back the typed line", typed("new") + keys{KEY_UP, KEY_DOWN}, "new"},
        {"page up", keys{KEY_PAGE_UP}, "dir a"},
        {"page down", keys{KEY_PAGE_UP, KEY_PAGE_DOWN}, "dir b"},
        {"a recalled line can be edited", keys{KEY_UP, KEY_BACKSPACE} + typed("c"), "dir c"},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recalled(c.input), c.expected);
    }
}

TEST_F(History, EnteredLinesJoinItOnceInARow) {
    // This sets the list, then enters its newest line again, which adds nothing. The later calls
    // use entered so that the list is not set anew.
    recalled(typed("dir b"));
    entered(typed("   "));
    entered(typed("cls"));
    EXPECT_EQ(editor.lines.entries, (std::vector<std::string>{"dir a", "copy x.txt y.txt", "dir b", "cls"}));
    EXPECT_EQ(editor.lines.added, (std::vector<std::string>{"cls"}));
}

// The lines of a command typed over several lines join into one entry,
// for this session's part of the file too; typed again it is kept once.
TEST_F(History, AContinuedLineJoinsTheNewestEntry) {
    const std::vector<std::string> joined = {"dir a", "for i in x; do echo $i; done"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) editor.lines.entries = {"dir a"};
        entered(typed("for i in x"));
        editor.join_with = "; ";
        entered(typed("do echo $i"));
        entered(typed("   "));
        entered(typed("done"));
        editor.join_with = nullptr;
        EXPECT_EQ(editor.lines.entries, joined);
        EXPECT_EQ(editor.lines.added, std::vector<std::string>{joined[1]});
    }
}

TEST_F(History, F8FindsLinesBeginningWithWhatIsTyped) {
    // The cursor stays after the typed part; at the oldest match it goes round.
    EXPECT_EQ(recalled(typed("DI") + keys{KEY_F8}), "dir b");
    // Matches are taken from the newest back, passing over the copy line: "dir b", then "dir a",
    // then round to "dir b". Case is ignored, as "DI" shows.
    EXPECT_EQ(recalled(typed("di") + keys{KEY_F8, KEY_F8}), "dir a");
    EXPECT_EQ(recalled(typed("di") + keys{KEY_F8, KEY_F8, KEY_F8}), "dir b");
    // The cursor is still at 2, after "di", so X goes in there and not at the end.
    EXPECT_EQ(recalled(typed("di") + keys{KEY_F8} + typed("X")), "diXr b");
    // With no match the typed line stays as it was.
    EXPECT_EQ(recalled(typed("zz") + keys{KEY_F8}), "zz");
}

TEST_F(History, CtrlRSearchesWhatTheLinesContain) {
    // Text already on the line becomes the search text, and a second Ctrl-R goes on to the next
    // older match.
    EXPECT_EQ(recalled(typed("dir") + keys{KEY_CTRL_R}), "dir b");
    EXPECT_EQ(recalled(typed("dir") + keys{KEY_CTRL_R, KEY_CTRL_R}), "dir a");
    // Typed in the search, the text narrows it; another key takes the line.
    EXPECT_EQ(recalled(keys{KEY_CTRL_R} + typed("x.t") + keys{KEY_END} + typed("!")), "copy x.txt y.txt!");
    // Nothing contains "x.tq"; taking the q back makes the search succeed again.
    EXPECT_EQ(recalled(keys{KEY_CTRL_R} + typed("x.tq") + keys{KEY_BACKSPACE}), "copy x.txt y.txt");
    // Escape goes back to the typed line.
    EXPECT_EQ(recalled(typed("abc") + keys{KEY_CTRL_R} + typed("zz") + keys{KEY_ESCAPE}), "abc");
    edit(keys{KEY_CTRL_R} + typed("zz") + keys{SNAPSHOT});
    // Only the last row is compared. If there is just one row, rfind gives npos, and adding 1
    // wraps to 0, so the whole text is taken.
    EXPECT_EQ(shots.back().text.substr(shots.back().text.rfind('\n') + 1), "(failed search)'zz':");
}

// A lead byte whose trail byte never comes leaves the key that came instead
// to do what it does.
TEST_F(History, CtrlRDropsALeadByteWithoutItsTrail) {
    EXPECT_EQ(recalled(keys{KEY_CTRL_R} + typed("x.t\x82") + keys{KEY_ENTER}), "copy x.txt y.txt");
    EXPECT_EQ(recalled(keys{KEY_CTRL_R} + typed("\x82") + keys{resize_to(40)} + typed("dir")), "dir b");
    EXPECT_EQ(recalled(keys{KEY_CTRL_R} + typed("\x82") + keys{KEY_UNKNOWN} + typed("a")), "dir a");
}

// Each entered line becomes the previous line for the next check, so their order matters: "ty" is
// what turns "xyz" into "tyz", and "tyz" then supplies the t for the last one.
TEST_F(History, F3AndF1CopyFromThePreviousLine) {
    history_add(editor.lines, "copy a.txt b.txt");
    EXPECT_EQ(entered(keys{KEY_F3}), "copy a.txt b.txt");
    // F3 copies from the cursor's position on: four characters are typed, so the copy starts at
    // the blank after "copy".
    EXPECT_EQ(entered(typed("type") + keys{KEY_F3}), "type a.txt b.txt");
    EXPECT_EQ(entered(keys{KEY_F1, KEY_F1}), "ty");
    EXPECT_EQ(entered(typed("xyz") + keys{KEY_HOME, KEY_F1}), "tyz");
    // The cursor is already at the end of an equally long previous line, so neither key has
    // anything to copy.
    EXPECT_EQ(entered(typed("tyz") + keys{KEY_F1, KEY_F3}), "tyz");
    // The copied character takes the place of the whole double-byte one.
    EXPECT_EQ(entered(typed(kanji + "x") + keys{KEY_HOME, KEY_F1}), "tx");
}

// F2 and F4 take the character typed next: F2 copies the previous line
// from the cursor's position up to it, F4 deletes the line up to it. The
// character under the cursor is never the one looked for.
TEST_F(History, F2AndF4GoUpToACharacter) {
    struct up_to_case {
        const char* name;
        keys input;
        std::string expected;
    };
    const up_to_case cases[] = {
        {"F2 copies up to the character", keys{KEY_F2} + typed("."), "copy a"},
        {"F2 again goes on to the next",
         keys{KEY_F2} + typed(".") + keys{KEY_F2} + typed("."),
         "copy a.txt b"},
        {"F2 from the cursor's position", typed("type") + keys{KEY_F2} + typed("b"), "type a.txt "},
        {"F2 copies over the typed line",
         typed("xxxxxxxxxxxx") + keys{KEY_HOME, KEY_F2} + typed(" "),
         "copyxxxxxxxx"},
        {"F2 with a character not there", keys{KEY_F2} + typed("z"), ""},
        {"F2 then a double-byte character", keys{KEY_F2} + typed(kanji), "copy a.txt b.txt "},
        {"F2 then an extended key does nothing", keys{KEY_F2, KEY_LEFT} + typed("x"), "x"},
        {"F4 deletes up to the character",
         typed("copy a.txt b.txt") + keys{KEY_HOME, KEY_F4} + typed("b"),
         "b.txt"},
        {"F4 at the character itself",
         typed("a.b.c") + keys{KEY_HOME, KEY_RIGHT, KEY_F4} + typed("."),
         "a.c"},
        {"F4 with a character not there", typed("abc") + keys{KEY_HOME, KEY_F4} + typed("z"), "abc"},
        {"F4 at the end", typed("abc") + keys{KEY_F4} + typed("a"), "abc"},
    };
    for (const up_to_case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.lines.entries = {"copy a.txt b.txt " + kanji};
        EXPECT_EQ(entered(c.input), c.expected);
    }
}

// F9 asks for a number, as F7 lists the lines; Enter takes that line for
// editing, Esc or a number out of range leaves the line as it was.
TEST_F(History, F9TakesALineByNumber) {
    EXPECT_EQ(recalled(keys{KEY_F9} + typed("2") + keys{KEY_ENTER}), "copy x.txt y.txt");
    EXPECT_EQ(recalled(keys{KEY_F9} + typed("3") + keys{KEY_ENTER, KEY_BACKSPACE} + typed("c")), "dir c");
    EXPECT_EQ(recalled(keys{KEY_F9} + typed("19") + keys{KEY_BACKSPACE, KEY_ENTER}), "dir a");
    EXPECT_EQ(recalled(typed("typed") + keys{KEY_F9} + typed("4") + keys{KEY_ENTER}), "typed");
    // Another key ends the question unanswered and is dropped.
    EXPECT_EQ(recalled(typed("typed") + keys{KEY_F9} + typed("x1") + keys{KEY_ENTER}), "typed1");
    EXPECT_EQ(recalled(typed("typed") + keys{KEY_F9} + typed("1") + keys{KEY_ESCAPE}), "typed");
    editor.lines.entries = {"dir a"};
    view = edit_test::screen(80);
    edit(typed("cl") + keys{KEY_F9} + typed("1") + keys{SNAPSHOT, KEY_ESCAPE, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "Line number: 1");
    EXPECT_EQ(shots[1].text, "$ cl");
    EXPECT_EQ(edit(keys{KEY_F9, KEY_CTRL_C}), EDIT_BREAK);
    editor.lines.entries.clear();
    EXPECT_EQ(entered(keys{KEY_F9} + typed("1")), "1");
}

// Ctrl-L clears the screen and draws the line again at its top.
TEST_F(History, CtrlLClearsTheScreen) {
    view.write("output\r\nof before\r\n");
    edit(typed("echo tw") + keys{KEY_LEFT, KEY_CTRL_L, SNAPSHOT} + typed("o") + keys{SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ echo tw");
    EXPECT_EQ(shots[0].row, 0u);
    EXPECT_EQ(shots[0].column, 8);
    EXPECT_EQ(shots[1].text, "$ echo tow");
    EXPECT_EQ(line, "echo tow");
}

// Lines in the history may hold what no key types (a file written by
// another program): they show control characters as ^ and a letter, with
// the cursor where the screen has it, and the F7 listing shows them so too.
TEST_F(History, ControlCharactersInALineAreShownVisibly) {
    editor.lines.entries = {"del X.TXT;\recho hi", "a\x1b[2Jb"};
    edit(keys{KEY_UP,
              KEY_UP,
              SNAPSHOT,
              KEY_HOME,
              KEY_CTRL_RIGHT,
              KEY_CTRL_RIGHT,
              SNAPSHOT,
              KEY_DOWN,
              SNAPSHOT,
              KEY_F7,
              SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ del X.TXT;^Mecho hi");
    EXPECT_EQ(shots[0].column, 21);
    EXPECT_EQ(shots[1].column, 19);
    EXPECT_EQ(shots[2].text, "$ a^[[2Jb");
    EXPECT_EQ(shots[3].text, "$ a^[[2Jb\n1: del X.TXT;^Mecho hi\n2: a^[[2Jb\n$ a^[[2Jb");
    for (char c : written) {
        if (c == '\x1b' || c == '\r' || c == '\n') continue;
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << static_cast<int>(c);
    }
    // The only escapes written are the editor's own cursor and erase controls.
    for (std::size_t at = written.find('\x1b'); at != std::string::npos; at = written.find('\x1b', at + 1)) {
        std::size_t end = written.find_first_not_of("0123456789", at + 2);
        ASSERT_EQ(written[at + 1], '[') << written.substr(at, 8);
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(std::string("ABCK").find(written[end]), std::string::npos)
            << written.substr(at, end - at + 1);
    }
}

// A recalled line searched with Ctrl-R shows as the query as it does in the
// line.
TEST_F(History, CtrlRShowsTheQueryVisibly) {
    editor.lines.entries = {"del X.TXT;\recho hi"};
    edit(keys{KEY_UP, KEY_CTRL_R, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "(search)'del X.TXT;^Mecho hi': del X.TXT;^Mecho hi");
}

TEST_F(History, F7ListsItNumbered) {
    editor.lines.entries = {"dir a", "copy x.txt y.txt", "dir b"};
    // The list goes below the line being typed; then prompt and text are drawn again with the
    // cursor at 2 + 2 = 4.
    edit(typed("cl") + keys{KEY_F7, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ cl\n1: dir a\n2: copy x.txt y.txt\n3: dir b\n$ cl");
    EXPECT_EQ(shots[0].column, 4);
}

// Tab with a fixed set of names in place of the shell's.
void fixed_names(const std::string& line, std::size_t cursor, completion_set& set) {
    std::size_t start = line.rfind(' ', cursor == 0 ? 0 : cursor - 1);
    set.start = start == std::string::npos ? 0 : start + 1;
    std::string part = line.substr(set.start, cursor - set.start);
    const completion_candidate names[] = {
        {"README.TXT", "README.TXT", false}, {"READ.ME", "READ.ME", false}, {"SUB\\", "SUB\\", true}};
    for (const completion_candidate& name : names) {
        if (name.word.compare(0, part.size(), part) == 0) set.candidates.push_back(name);
    }
    std::sort(set.candidates.begin(),
              set.candidates.end(),
              [](const completion_candidate& a, const completion_candidate& b) { return a.word < b.word; });
}

class Tab : public edit_test::editor_test {
protected:
    void SetUp() override { editor.complete = fixed_names; }
};

TEST_F(Tab, CompletesAsFarAsTheNamesAgree) {
    // Two names match and agree as far as READ, so only that much is added, without a blank.
    EXPECT_EQ(entered(typed("type RE") + keys{KEY_TAB}), "type READ");
    EXPECT_EQ(entered(typed("type READ.") + keys{KEY_TAB}), "type READ.ME ");
    EXPECT_EQ(entered(typed("cd S") + keys{KEY_TAB}), "cd SUB\\");
    // Ctrl-Left goes to "tail" and Left to just after the S, so the word is completed in the
    // middle of the line and the rest stays.
    EXPECT_EQ(entered(typed("cd S tail") + keys{KEY_CTRL_LEFT, KEY_LEFT, KEY_TAB}), "cd SUB\\ tail");
    EXPECT_EQ(entered(typed("type X") + keys{KEY_TAB}), "type X");
}

// The first Tab can still add letters and lists nothing; the second can add none, so it lists.
// Each column is the longest name plus two wide, here 10 + 2 = 12.
TEST_F(Tab, ASecondTabListsTheNames) {
    edit(typed("type RE") + keys{KEY_TAB, SNAPSHOT, KEY_TAB, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ type READ");
    EXPECT_EQ(shots[1].text, "$ type READ\nREAD.ME     README.TXT\n$ type READ");
    EXPECT_EQ(shots[1].row, 2u);
    EXPECT_EQ(shots[1].column, 11);
}

// Names come from the disk, not from the keys: a name holding control
// sequences is listed and completed with them shown, never sent raw.
TEST_F(Tab, NamesWithControlCharactersAreShownVisibly) {
    editor.complete = [](const std::string& line, std::size_t cursor, completion_set& set) {
        set.start = line.rfind(' ', cursor - 1) + 1;
        set.candidates = {{"EVIL\x1b[2J.TXT", "EVIL\x1b[2J.TXT", false},
                          {"EVIL\x1b]0;pwned\x07.TXT", "EVIL\x1b]0;pwned\x07.TXT", false}};
        if (line.substr(set.start, cursor - set.start) == "EVIL\x1b]") set.candidates.pop_back();
    };
    view = edit_test::screen(60);
    edit(typed("type E") + keys{KEY_TAB, SNAPSHOT, KEY_TAB, SNAPSHOT, KEY_CTRL_U} + typed("type E") +
         keys{KEY_TAB, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$ type EVIL^[");
    EXPECT_EQ(shots[0].column, 13);
    EXPECT_EQ(shots[1].text, "$ type EVIL^[\nEVIL^[[2J.TXT         EVIL^[]0;pwned^G.TXT\n$ type EVIL^[");
    EXPECT_EQ(written.find("\x1b]"), std::string::npos);
    EXPECT_EQ(written.find('\a'), std::string::npos);
    EXPECT_EQ(written.find("\x1b[2J"), std::string::npos);
}

TEST_F(Tab, ListingsGoDownTheColumns) {
    view = edit_test::screen(30);
    edit(typed("") + keys{KEY_TAB, KEY_TAB, SNAPSHOT});
    EXPECT_EQ(shots[0].text, "$\nREAD.ME     SUB\\\nREADME.TXT\n$");
}

}  // namespace
