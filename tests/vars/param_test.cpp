/*
 * Checks how shell words expand: parameter references and their modifiers, backquotes, quotes and
 * `%` escapes, and the protection that keeps quotes and percent signs in a value from being read
 * as syntax later. The fixture fills the global shell state with known variables and parameters
 * and hooks in a fake command substitution. Most tests then pass a word and flags to expand(),
 * which checks the return code and hands back the text. The last tests cover the path-text
 * functions and the protection of values on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/options.h"
#include "core/state.h"
#include "harness/output_capture.h"
#include "expand/expand.h"
#include "expand/param.h"
#include "platform/dos.h"
#include "support/strings.h"
#include "vars/environment.h"
#include "vars/vars.h"
#include "shell/reset.h"

namespace {

// With C alone, quotes stay in the result and values get `%` protection; CU strips the quotes and
// leaves values bare, so $Q gives it%'s under C and it's under CU.
constexpr expand_flags C = EXPAND_COMMANDS;
constexpr expand_flags CU = EXPAND_COMMANDS | EXPAND_UNQUOTE;
constexpr expand_flags HEREDOC =
    EXPAND_PERCENT_PLAIN | EXPAND_SINGLE_PLAIN | EXPAND_DOUBLE_PLAIN | EXPAND_COMMANDS;

// Echoes the command text in angle brackets, so a row shows exactly what would be run, after
// escapes and references in it are resolved.
bool fake_substitution(const char* text, std::string& output) {
    output = std::string("<") + text + ">";
    return true;
}

struct expansion : testing::Test {
    void SetUp() override {
        reset_shell_state();
        // An empty environment keeps the host's variables out of the results.
        char* environment[] = {nullptr};
        load_environment(environment);
        expansion_hooks.command_subst_hook = fake_substitution;
        // Interactive, so that `${U?}` returns EXPAND_ABORTED instead of ending the test process.
        options.interactive = 1;
        shell.prompting = 1;
        shell.exit_status = 3;
        shell.process_number = 4711;
        // E is set but empty, which separates `-` from `:-`; U is left unset throughout. The
        // others carry the characters that protection has to handle or leave alone.
        for (const char* entry : {"HOME=\\home\\me", "E=", "Q=it's", "P=50%", "STAR=*.c", "DQ=a\"b"})
            ASSERT_EQ(assign_var(std::string(entry)), 0);
        // The space in $1 shows whether "$@" keeps parameters apart: "x$@y" must become "xa b"
        // "cy".
        positional_params = {"sh", "a b", "c"};
    }
    void TearDown() override {
        expansion_hooks = {};
        reset_shell_state();
    }
    static std::string expand(const char* word, expand_flags flags, int expected_rc = EXPAND_OK) {
        // The old content must be replaced, not appended to.
        std::string out = "junk";
        EXPECT_EQ(expand_word(word, flags, out), expected_rc) << word;
        return out;
    }
};

struct expansion_row {
    const char* word;
    expand_flags flags;
    const char* expected;
};

// A name runs as far as it can, so $HOMEx is the unset HOMEx, while a positional reference takes
// one digit: $10 is $1 followed by 0. A modifier's word ends at the first brace outside quotes and
// nested references, so `${U-a}b}` gives a and then the literal b}.
TEST_F(expansion, words) {
    const expansion_row rows[] = {
        // names and braces
        {"$HOME", C, "\\home\\me"},
        {"${HOME}x", C, "\\home\\mex"},
        {"$HOMEx", C, ""},
        {"${HOME junk}", C, "\\home\\me"},
        {"${home}", C, "\\home\\me"},
        // modifiers, with and without the colon
        {"${U-none}", C, "none"},
        {"${U:-none}", C, "none"},
        {"${E-none}", C, ""},
        {"${E:-none}", C, "none"},
        {"${HOME+set}", C, "set"},
        {"${U+set}", C, ""},
        {"${E+set}", C, "set"},
        {"${E:+set}", C, ""},
        {"${U-$HOME}", C, "\\home\\me"},
        {"${U-'a b'}", C, "'a b'"},
        {"${U-a}b}", C, "ab}"},
        {"${U-\"}\"}", C, "\"}\""},
        {"${U-${E:-x}}", C, "x"},
        {"${HOME?unused}", C, "\\home\\me"},
        // `$` that is no reference
        {"$", C, "$"},
        {"a$", C, "a$"},
        {"$ x", C, "$ x"},
        {"$.", C, "$."},
        {"$!", C, "$!"},
        {"${!}", C, "$!"},
        {"\"$\"", C, "\"$\""},
        // escapes and quotes
        {"%$HOME", C, "$HOME"},
        {"\"%$HOME\"", C, "\"$HOME\""},
        {"'%$HOME'", C, "'%$HOME'"},
        {"'$HOME'", C, "'$HOME'"},
        {"%a", C, "%a"},
        {"%%", C, "%%"},
        {"%%", HEREDOC, "%"},
        {"%\"", C, "%\""},
        {"%\"", C | EXPAND_REMOVE_QUOTES, "\""},
        {"'a'\"b\"", C, "'a'\"b\""},
        {"'a'\"b\"", C | EXPAND_REMOVE_QUOTES, "ab"},
        {"'a b'$HOME", CU, "a b\\home\\me"},
        // protection of values
        {"$Q", C, "it%'s"},
        {"\"$Q\"", C, "\"it's\""},
        {"$P", C, "50%%"},
        {"\"$P\"", C, "\"50%%\""},
        {"$DQ", C, "a%\"b"},
        {"$STAR", C, "*.c"},
        {"$Q", CU, "it's"},
        {"$P", CU, "50%"},
        {"it's \"$Q\" 50%% $P", HEREDOC, "it's \"it's\" 50% 50%"},
        // positional and special parameters
        {"$1", C, "a b"},
        {"$0", C, "sh"},
        {"$3", C, ""},
        {"$10", C, "a b0"},
        {"$#", C, "2"},
        {"$*", C, "a b c"},
        {"$@", C, "a b c"},
        {"\"$@\"", C, "\"a b\" \"c\""},
        {"\"x$@y\"", C, "\"xa b\" \"cy\""},
        {"$?", C, "3"},
        {"$$", C, "4711"},
        {"$-", C, "if"},
        // backquotes
        {"`echo x`", C, "<echo x>"},
        {"a`b %`c%` d`e", C, "a<b `c` d>e"},
        {"`echo %$HOME`", C, "<echo $HOME>"},
        {"\"`date`\"", C, "\"`date`\""},
        {"`open", C, "<open>"},
        {"`x`", 0, "`x`"},
        // a `$` before a quote or half a character stays literal and the
        // quoting of the rest is read as the lexer read it
        {"$'a b'", C, "$'a b'"},
        {"$\"a\"", C, "$\"a\""},
        {"$\x81\x60x", C, "$\x81\x60x"},
        // the word of - and + inside double quotes is protected for that context
        {"\"${U:-$Q}\"", C, "\"it's\""},
    };
    for (const expansion_row& r : rows) EXPECT_EQ(expand(r.word, r.flags), r.expected) << r.word;
}

TEST_F(expansion, malformed_references_fail) {
    // `${3=abc}` fails because $3 is unset and a positional parameter cannot be assigned; a bad
    // reference inside a modifier's word fails the outer one too.
    for (const char* word :
         {"${X:y}", "${X", "${X-a", "${X\n}", "${X-\n}", "${10}", "${}", "${3=abc}", "${U-${X:y}}"})
        expand(word, C, EXPAND_FAILED);
    // Nesting is bounded: a few levels expand, thousands are refused.
    std::string nested = "x";
    for (int i = 0; i < 10; ++i) nested = "${U-" + nested + "}";
    EXPECT_EQ(expand(nested.c_str(), C), "x");
    std::string deep;
    // Unbounded recursion at this depth could exhaust the stack, so the word must be refused.
    for (int i = 0; i < 100000; ++i) deep += "${U-";
    deep += "x" + std::string(100000, '}');
    expand(deep.c_str(), C, EXPAND_FAILED);
    // ${1=...} with $1 set is no assignment and so no error.
    EXPECT_EQ(expand("${1=abc}", C), "a b");
}

TEST_F(expansion, assignment_modifier) {
    EXPECT_EQ(expand("${X=abc}", C), "abc");
    EXPECT_STREQ(get_var("X"), "abc");
    // The assigned text keeps the protection of the value it came from.
    EXPECT_EQ(expand("${Y=$Q}", C), "it%'s");
    EXPECT_STREQ(get_var("Y"), "it%'s");
    // Here the quotes are removed before the value is stored, not just from the result.
    EXPECT_EQ(expand("${Z:='a b'}", CU), "a b");
    EXPECT_STREQ(get_var("Z"), "a b");
    // Exported names stay exported through it.
    add_name(export_names, "W", 1);
    expand("${W=1}", C);
    const int w = find_entry(env_table, "W", 1, '=');
    // A negative index means not found and must not reach the subscript below.
    ASSERT_GE(w, 0);
    EXPECT_EQ(env_table[w], "W=1");
    // A refused assignment fails the word.
    add_name(readonly_names, "R", 1);
    stderr_capture capture;
    expand("${R=1}", C, EXPAND_FAILED);
}

TEST_F(expansion, double_quoted_at_without_parameters_gives_nothing) {
    positional_params = {"sh"};
    // With no parameters, "$@" vanishes along with its quotes, so it yields no word; other text
    // inside the quotes keeps them, and "$*" still leaves one empty word.
    EXPECT_EQ(expand("\"$@\"", C), "");
    EXPECT_EQ(expand("\"${@}\"", C), "");
    EXPECT_EQ(expand("x\"$@\"", C), "x");
    EXPECT_EQ(expand("\"a$@\"", C), "\"a\"");
    EXPECT_EQ(expand("\"$@\"\"$@\"", C), "");
    EXPECT_EQ(expand("$#", C), "0");
    EXPECT_EQ(expand("\"$*\"", C), "\"\"");
}

// The message word is itself expanded and loses its quotes before it is printed.
TEST_F(expansion, question_modifier_messages) {
    struct row {
        const char* word;
        const char* message;
    } rows[] = {
        {"${U?}", "U: parameter null or not set\n"},
        {"${U?gone}", "U: gone\n"},
        {"${E:?'is empty'}", "E: is empty\n"},
        {"${U?$HOME}", "U: \\home\\me\n"},
    };
    for (const row& r : rows) {
        stderr_capture capture;
        expand(r.word, C, EXPAND_ABORTED);
        EXPECT_EQ(capture.text(), r.message) << r.word;
    }
}

TEST_F(expansion, question_modifier_ends_noninteractive_shell) {
    options.interactive = 0;
    // The statement runs in a child process, so the shell's exit does not end the test run.
    EXPECT_EXIT(
        {
            std::string out;
            expand_word("${U?}", C, out);
        },
        testing::ExitedWithCode(1),
        "U: parameter null or not set");
}

TEST_F(expansion, nounset) {
    options.nounset = 1;
    // Set but empty is not unset, so nounset accepts it.
    EXPECT_EQ(expand("$E", C), "");
    EXPECT_EQ(expand("${U-x}", C), "x");  // a modifier answers for it
    EXPECT_EQ(expand("$@", C), "a b c");
    {
        stderr_capture capture;
        expand("a${U}b", C, EXPAND_FAILED);
        EXPECT_NE(capture.text().find("U: parameter not set"), std::string::npos);
    }
    {
        stderr_capture capture;
        expand("$5", C, EXPAND_FAILED);
        EXPECT_NE(capture.text().find("5: parameter not set"), std::string::npos);
    }
}

TEST_F(expansion, backquotes_are_plain_text_without_the_executor) {
    expansion_hooks = {};
    EXPECT_EQ(expand("`x`", C), "`x`");
    EXPECT_EQ(expand("%`", C), "%`");  // no substitution: the escape stays
    EXPECT_EQ(expand("$HOME", C), "\\home\\me");
}

TEST_F(expansion, single_word_reports_bad_substitution) {
    std::string out;
    {
        stderr_capture capture;
        EXPECT_EQ(expand_single_word("${X:y}", C, out), EXPAND_FAILED);
        EXPECT_NE(capture.text().find("${X:y}: bad substitution"), std::string::npos);
    }
    {
        stderr_capture capture;
        // The `?` modifier has already printed its own message, so no second one may follow.
        EXPECT_EQ(expand_single_word("${U?}", C, out), EXPAND_ABORTED);
        EXPECT_EQ(capture.text().find("bad substitution"), std::string::npos);
    }
}

// Unquoted runs of backslashes shrink to one, be they two or four, but a quoted backslash next to
// an unquoted one stays separate. Backquotes stay text even with the hook set, and a bad reference
// gives an empty string.
TEST_F(expansion, text_for_paths) {
    const struct {
        const char* text;
        const char* expected;
    } rows[] = {
        {"$HOME\\\\bin", "\\home\\me\\bin"},
        {"'$HOME'", "\\home\\me"},
        {"\"$Q\"", "it's"},
        {"%$HOME", "$HOME"},
        {"a\\\\\\\\b", "a\\b"},
        {"'\\'\\", "\\\\"},
        {"`x`", "`x`"},
        {"${X:y}", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(expand_text(r.text), r.expected) << r.text;
    EXPECT_EQ(expand_text("$HOMEjunk", nullptr), "");
    const char* text = "$HOME;rest";
    // The end pointer stops the reading after the five characters of $HOME; a null end reads the
    // whole string.
    EXPECT_EQ(expand_text(text, text + 5), "\\home\\me");
    EXPECT_EQ(expand_trimmed_text(" \t$HOME"), "\\home\\me");
    EXPECT_EQ(expand_trimmed_text(""), "");
    EXPECT_EQ(expand_trimmed_text("   "), "");
}

TEST(protect, values_and_counts) {
    const struct {
        const char* value;
        expand_flags flags;
        const char* expected;
    } rows[] = {
        {"it's \"x\" 50%", 0, "it%'s %\"x%\" 50%%"},
        {"it's", EXPAND_IN_DOUBLE, "it's"},
        {"it's", EXPAND_SINGLE_PLAIN, "it's"},
        {"\"", EXPAND_DOUBLE_PLAIN, "\""},
        {"%", EXPAND_PERCENT_PLAIN, "%"},
        {"$`*?[ \t", 0, "$`*?[ \t"},
        {"\x81\x60'", 0, "\x81\x60%'"},  // a trail byte equal to a backquote
    };
    for (const auto& r : rows) {
        // The leading mark shows that append_protected() keeps what the string already holds.
        std::string out = ">";
        append_protected(out, r.value, r.flags);
        EXPECT_EQ(out, std::string(">") + r.expected) << r.value;
        // With a null output protect_value() only counts, and the count must match the length that
        // append_protected() adds.
        EXPECT_EQ(protect_value(nullptr, r.value, r.flags), std::string(r.expected).size());
    }
}

}  // namespace
