/*
 * Checks how option words are parsed and how the flags they set read back as a string of letters.
 * The table tests send each row through parse(), which resets the flags, calls parse_option_word
 * and hands back its result, the letters now on and the text written to standard error. The flags
 * are shared by the whole process through option_table and options, so each test ends by resetting
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/options.h"
#include "core/state.h"
#include "harness/output_capture.h"

namespace {

// Every row back to its value at start.
void reset_options() {
    for (const option_entry& entry : option_table) *entry.flag = 0;
    // Must follow the loop, which clears this flag as well: its letter f is in the table.
    options.noglob = 1;
}

struct parsed {
    int result;
    std::string letters;
    std::string messages;
};

// Takes the words by value because the parser gets writable pointers into them; the copies live
// until the call is over.
parsed parse(std::vector<std::string> args, int startup) {
    reset_options();
    std::vector<char*> vector;
    for (std::string& arg : args) vector.push_back(arg.data());
    // Ends the list with a null pointer as argv does; the count passed below leaves it out.
    vector.push_back(nullptr);
    parsed out;
    stderr_capture capture;
    out.result = parse_option_word(static_cast<int>(args.size()), vector.data(), startup);
    out.messages = capture.text();
    // Room for every letter at once plus the terminating null.
    char letters[OPTION_COUNT + 1];
    option_letters(letters);
    out.letters = letters;
    return out;
}

TEST(Options, TableOrderIsTheLettersOfDollarMinus) {
    std::string all;
    for (const option_entry& entry : option_table) all += entry.letter;
    EXPECT_EQ(all, "xnvtsierkuhfalN");
    reset_options();
    for (const option_entry& entry : option_table) *entry.flag = 1;
    char letters[OPTION_COUNT + 1];
    // The return value is the number of letters written, here the whole table.
    EXPECT_EQ(option_letters(letters), 15);
    EXPECT_STREQ(letters, "xnvtsierkuhfalN");
    reset_options();
    option_letters(letters);
    EXPECT_STREQ(letters, "f");  // noglob is on at start
    set_option(OPTION_XTRACE, 1);
    option_letters(letters);
    EXPECT_STREQ(letters, "xf");
    reset_options();
}

TEST(Options, StartupWords) {
    struct row {
        std::vector<std::string> args;
        // Index of the first word after the options. -c also takes the word behind it, so "-ec",
        // "cmd", "a" gives 3, the index of "a".
        int result;
        const char* letters;
    } rows[] = {
        {{"dossh"}, 1, "f"},
        {{"dossh", "script"}, 1, "f"},
        {{"dossh", "-x"}, 2, "xf"},
        {{"dossh", "-xv", "-v"}, 2, "xvf"},  // only argv[1] is an option word
        {{"dossh", "--", "x"}, 2, "f"},
        {{"dossh", "+-"}, 2, "f"},
        {{"dossh", "-c", "echo"}, 3, "f"},
        {{"dossh", "-ec", "cmd", "a"}, 3, "ef"},
        {{"dossh", "-sN"}, 2, "sfN"},  // N and n differ
        {{"dossh", "-n"}, 2, "nf"},
        {{"dossh", "+f"}, 2, ""},
        {{"dossh", "+z"}, 2, "f"},  // unknown letters after + are ignored
        {{"dossh", "-irl"}, 2, "irfl"},
        {{"dossh", "-"}, 2, "f"},
    };
    for (const row& r : rows) {
        parsed out = parse(r.args, 1);
        // A row with one word has no args[1]: 1 % 1 picks word 0, and 1 % 2 picks word 1.
        EXPECT_EQ(out.result, r.result) << r.args[1 % r.args.size()];
        EXPECT_EQ(out.letters, r.letters) << r.args[1 % r.args.size()];
        EXPECT_EQ(out.messages, "");
    }
    reset_options();
}

TEST(Options, BadOptionsSetNothing) {
    shell.prompting = 1;  // no script-name prefix
    struct row {
        std::vector<std::string> args;
        int startup;
        const char* message;
    } rows[] = {
        {{"dossh", "-xz"}, 1, "dossh: -xz: bad option(s)\n"},
        {{"dossh", "-c"}, 1, "dossh: -c: bad option(s)\n"},  // no string follows
        {{"dossh", "-cc", "x"}, 1, "dossh: -cc: bad option(s)\n"},
        {{"set", "-s"}, 0, "set: -s: bad option(s)\n"},  // letter-only rows are start-up's
        {{"set", "-c", "x"}, 0, "set: -c: bad option(s)\n"},
        {{"set", "-oo"}, 0, "set: -oo: bad option(s)\n"},
    };
    for (const row& r : rows) {
        parsed out = parse(r.args, r.startup);
        EXPECT_EQ(out.result, -1) << r.args[1];
        EXPECT_EQ(out.letters, "f") << r.args[1];  // the x of -xz is not stored
        EXPECT_EQ(out.messages, r.message);
    }
    // shell outlives the test, so the prompting flag is put back for the tests that follow.
    shell.prompting = 0;
    reset_options();
}

TEST(Options, SetBuiltinWords) {
    struct row {
        std::vector<std::string> args;
        // A lone -o gives 3 and a lone +o gives 4, both beyond the two words given. With a name
        // behind it, as in "-xo", "noglob", 3 is simply the index after that name.
        int result;
        const char* letters;
    } rows[] = {
        {{"set", "-o"}, 3, "f"},
        {{"set", "+o"}, 4, "f"},
        {{"set", "-xo", "noglob"}, 3, "xf"},
        {{"set", "-eu"}, 2, "euf"},
        {{"set", "+i"}, 2, "f"},  // ignored after +, and not settable by set
        {{"set", "+f"}, 2, ""},
    };
    for (const row& r : rows) {
        parsed out = parse(r.args, 0);
        EXPECT_EQ(out.result, r.result) << r.args[1];
        EXPECT_EQ(out.letters, r.letters) << r.args[1];
    }
    reset_options();
}

}  // namespace
