// Words, operators, quoting and continuation as the lexer reads them.
#include <gtest/gtest.h>

#include "expand/classify.h"
#include "parse_helper.h"

using parser_test::parse_lines;

namespace {

// Feeds tables of input lines through parse_lines and compares either the dump of the whole tree
// or the syntax error number. Lines of one row go to parse_line one after another on the same
// tree, so a row with several lines tests what is carried from one line to the next. The tests
// after the tables read parse_state and the stored words directly. The classify tests skip the
// parser and call scan_char, is_escape and remove_quotes on bare text.
struct lex_case {
    // Given without line ends, one parse_line call per entry; never empty, because the failure
    // messages print lines[0].
    std::vector<std::string> lines;
    // The usual closing `; [ ]` is the empty node at which further input would continue.
    const char* expected;
};

class lexed : public testing::TestWithParam<lex_case> {};

TEST_P(lexed, gives) {
    const auto& c = GetParam();
    auto parsed = parse_lines(c.lines);
    EXPECT_EQ(parsed.error, 0) << c.lines[0];
    EXPECT_EQ(parsed.dump, c.expected) << c.lines[0];
}

// A `%` at the end of a line joins it to the next and disappears, while one before an ordinary
// character stays: `echo %PATH%` then `x` gives `%PATHx`. An open quote keeps the newline and is
// closed at the end of input. An open `${` does not join lines, so `y}` starts a new command.
const lex_case words[] = {
    {{"echo a%;b"}, "[echo a%;b] ; [ ]"},
    {{"echo %PATH%", "x"}, "[echo %PATHx] ; [ ]"},
    {{"ab%", "cd"}, "[abcd] ; [ ]"},
    {{"echo \"a", "b\""}, "[echo \"a\nb\"] ; [ ]"},
    {{"echo 'a;b' \"c |d\" `e f`"}, "[echo 'a;b' \"c |d\" `e f`] ; [ ]"},
    {{"echo \"a"}, "[echo \"a\"] ; [ ]"},
    {{"echo a%"}, "[echo a] ; [ ]"},
    {{"echo a#b"}, "[echo a#b] ; [ ]"},
    {{"echo a #b; c"}, "[echo a] ; [ ]"},
    {{"echo }{x"}, "[echo }{x] ; [ ]"},
    {{"echo { a}"}, "[echo { a}] ; [ ]"},
    {{"echo ${x:-a b}"}, "[echo ${x:-a b}] ; [ ]"},
    {{"echo ${x", "y}"}, "[echo ${x] ; [y}] ; [ ]"},
    {{"a\rb"}, "[a] ; [b] ; [ ]"},
    // A trail byte equal to `|` is part of its character.
    {{"echo \x81|x"}, "[echo \x81|x] ; [ ]"},
};
INSTANTIATE_TEST_SUITE_P(words, lexed, testing::ValuesIn(words));

// The dump prints the descriptor even where the input leaves it out, 0 for `<` and 1 for `>`.
// Digits count only at the start of a word: `2x>f` redirects 2, but `x2>f` keeps `x2` as an
// argument. 25 ends up as 20, whereas 99999 stays an argument and its `>` applies to 1.
const lex_case redirections[] = {
    {{"echo 2>f"}, "[echo 2>f] ; [ ]"},
    {{"echo 2x>f"}, "[echo 2>f] ; [ ]"},
    {{"echo x2>f"}, "[echo x2 1>f] ; [ ]"},
    {{"echo 25>f 99999>g"}, "[echo 99999 20>f 1>g] ; [ ]"},
    {{"cat <a >>b 3<&4 5>&- <&- >-"}, "[cat 0<a 1>>b 3<&4 5>&- 0<&- 1>-] ; [ ]"},
    {{"echo >>-x <-"}, "[echo 1>>-x 0<-] ; [ ]"},
    {{"echo >a>b"}, "[echo 1>a 1>b] ; [ ]"},
    {{"> out"}, "[ 1>out] ; [ ]"},
};
INSTANTIATE_TEST_SUITE_P(redirections, lexed, testing::ValuesIn(redirections));

// Alternatives split by `|` become words of one command, not a pipeline. The final `;;` clause is
// empty because no further pattern follows it.
const lex_case patterns[] = {
    {{"case x in a | b) ;; esac"},
     "[H [case [x] [ ]] [in [a b] [ ]] [) [ ] ; [ ]] [;; [ ]]] "
     "; [ ]"},
    {{"case x in", "a)", "echo a;;", "esac"},
     "[H [case [x] [ ]] [in [a] [ ]] [) [echo a] ; [ ]] [;; [ ]]] "
     "; [ ]"},
    {{"case x in a%", ") ;; esac"},
     "[H [case [x] [ ]] [in [a] [ ]] [) [ ] ; [ ]] [;; [ ]]] "
     "; [ ]"},
};
INSTANTIATE_TEST_SUITE_P(patterns, lexed, testing::ValuesIn(patterns));

// Reserved words match in any case, but only unquoted and where a command may start; after `for`,
// even `do` is taken as the variable name.
const lex_case reserved[] = {
    {{"IF true; Then echo x; FI"}, "[H [if [true] ; [ ]] [then [echo x] ; [ ]]] ; [ ]"},
    {{"\"if\" a"}, "[\"if\" a] ; [ ]"},
    {{"echo if then"}, "[echo if then] ; [ ]"},
    {{"for do in a; do echo $do; done"}, "[H [for [do] [ ]] [in [a] ; [ ]] [do [echo $do] ; [ ]]] ; [ ]"},
    {{"if true; then", "echo x", "fi"}, "[H [if [true] ; [ ]] [then [echo x] ; [ ]]] ; [ ]"},
    {{"for i", "do :; done"}, "[H [for [i] [ ]] [do [:] ; [ ]]] ; [ ]"},
    {{";"}, "[ ] ; [ ]"},
    {{"echo a }"}, "[echo a }] ; [ ]"},
};
INSTANTIATE_TEST_SUITE_P(reserved_words, lexed, testing::ValuesIn(reserved));

struct error_case {
    std::vector<std::string> lines;
    // 1 is an unexpected token, 2 an unexpected newline or `;`, 3 the end of input inside
    // something still open.
    int code;
};

class rejected : public testing::TestWithParam<error_case> {};

// An open construct such as `if true` gets through parse_line and is refused only by finish_input,
// so both ways of failing end here with a null node.
TEST_P(rejected, with_code) {
    const auto& c = GetParam();
    auto parsed = parse_lines(c.lines);
    EXPECT_EQ(parsed.node, nullptr) << c.lines[0];
    EXPECT_EQ(parsed.error, c.code) << c.lines[0];
}

// Small differences change the code: `case x in a;` stops at a token (1), `case x in a` at the
// line end (2), and `if true` lacks only more input (3).
const error_case syntax_errors[] = {
    {{"if then fi"}, 1},
    // Each word follows only the clauses its row names.
    {{"if a; then b; elif c; else d; fi"}, 1},
    {{"if a; then b; else c; elif d; then e; fi"}, 1},
    {{"if a; fi"}, 1},
    {{"while a; done"}, 1},
    {{"for i in a; done"}, 1},
    {{"until a; do b; fi"}, 1},
    {{"{ a; fi"}, 1},
    {{"case x in a) b;; fi"}, 1},
    {{"( a; } )"}, 1},
    {{"while do done"}, 1},
    {{"{ }"}, 1},
    {{"case x in a) esac"}, 1},
    {{"for i in a b; c; do :; done"}, 1},
    {{"foo bar () { :; }"}, 1},
    {{"foo bar(){ :; }"}, 1},
    {{"echo a <> b"}, 1},
    {{"echo >"}, 1},
    {{"echo > ; x"}, 1},
    {{"echo > 2>x"}, 1},
    {{"echo )"}, 1},
    {{"( )"}, 1},
    {{"fi"}, 1},
    {{"echo ;; x"}, 1},
    {{"if a; then b; fi c"}, 1},
    {{"(a) b"}, 1},
    {{"echo a(b"}, 1},
    {{"echo a;}"}, 1},
    {{"f( x ) y"}, 1},
    {{"case x in (a) ;; esac"}, 1},
    {{"case x in a b) ;; esac"}, 1},
    {{"case x in a;"}, 1},
    {{"case x in a) ;; if"}, 1},
    // A definition needs a plain name; `)` needs its redirection target.
    {{"if :; then :; fi()"}, 1},
    {{"> f() { :; }"}, 1},
    {{"if :; then :; fi (a)"}, 1},
    {{"( echo > )"}, 1},
    {{"if ; then"}, 2},
    {{"for i in; do :; done"}, 2},
    {{"for"}, 2},
    {{"case"}, 2},
    {{"for i in"}, 2},
    {{"case x in a"}, 2},
    {{"case x in a "}, 2},
    {{"if true"}, 3},
    {{"a &&"}, 3},
    {{"echo ${x"}, 3},
    {{"while a; do", "b"}, 3},
    // An empty last stage runs only where the pipeline closes the tree.
    {{"if a |"}, 3},
    {{"{ a |"}, 3},
    {{"echo ${x |"}, 3},
    // A definition as the body of another would be left without its name.
    {{"a() b() c"}, 1},
    {{"a() b(){ :; }"}, 1},
};
INSTANTIATE_TEST_SUITE_P(syntax, rejected, testing::ValuesIn(syntax_errors));

// Passing true leaves out finish_input, which would reject the open constructs before their state
// could be read.
TEST(lexer, continuation_states_between_lines) {
    struct {
        const char* line;
        std::uint8_t state;
    } cases[] = {
        {"echo ab%", PARSE_ESCAPE},
        {"echo \"ab", PARSE_QUOTE},
        {"echo 'a%", PARSE_QUOTE},
        {"if true", PARSE_OPEN},
        {"a &&", PARSE_OPEN},
        {"a |", PARSE_OPEN},
        {"echo ${x", PARSE_PARAM},
        {"echo a", 0},
        {"a &", 0},
    };
    for (const auto& c : cases) {
        auto parsed = parse_lines({c.line}, true);
        ASSERT_NE(parsed.node, nullptr) << c.line;
        EXPECT_EQ(parsed.node->parse_state, c.state) << c.line;
    }
}

// Words are stored with their `%` and quotes. In `%PATH%;x` the first `%` precedes a plain letter
// and means nothing, but the second escapes the `;`, so the command does not end there.
TEST(lexer, a_percent_escapes_only_what_is_special) {
    struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"echo %PATH%;x", {"echo", "%PATH%;x"}},
        {"echo %PATH%%x", {"echo", "%PATH%%x"}},
        // The blank after the second `%` is special, so it is escaped.
        {"echo %PATH% x", {"echo", "%PATH% x"}},
        {"echo a%\\b %.%{%-", {"echo", "a%\\b", "%.%{%-"}},
        {"echo \"a%;b\" 'c%'", {"echo", "\"a%;b\"", "'c%'"}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_lines({c.line});
        ASSERT_NE(parsed.node, nullptr) << c.line;
        // The command is at the root; parsed.node has already moved on to where input continues.
        const command_node* node = parsed.root.get();
        ASSERT_NE(node_record(node), nullptr) << c.line;
        EXPECT_EQ(node_record(node)->words, c.words) << c.line;
    }
}

// Unlike `a &&`, which fails with 3, a top-level `a |` is accepted. The dump shows no G because
// the pipeline is left ungrouped.
TEST(lexer, pipe_at_end_of_input_runs_with_an_empty_stage) {
    auto parsed = parse_lines({"a |"});
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.dump, "[a] | [ ]");
}

TEST(lexer, multi_line_text) {
    auto root = parse_string("if a\nthen b\nfi\nc %\nd\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(parser_test::dump_tree(root.get()), "[H [if [a] ; [ ]] [then [b] ; [ ]]] ; [c d] ; [ ]");
    EXPECT_EQ(parse_string("for\ni in a; do :; done"), nullptr);
    EXPECT_EQ(last_syntax_error(), 2);
}

// The classifier every pass shares.
TEST(classify, scan_char_classes) {
    struct {
        const char* text;
        int offset;
        char quote_before;
        expand_flags flags;
        // A SCAN_ class, or the character itself when it is the active special one, here `$`.
        int expected;
        char quote_after;
    } cases[] = {
        {"a%;b", 1, 0, 0, SCAN_ESCAPE, 0},
        {"a%b", 1, 0, 0, SCAN_PLAIN, 0},
        {"%$", 0, '"', 0, SCAN_ESCAPE, '"'},
        {"%;", 0, '"', 0, SCAN_IN_DOUBLE, '"'},
        {"%;", 0, '\'', 0, SCAN_IN_SINGLE, '\''},
        {"$", 0, '\'', 0, SCAN_IN_SINGLE, '\''},
        {"$", 0, 0, 0, '$', 0},
        {"$", 0, '"', 0, '$', '"'},
        {"$", 0, '`', 0, SCAN_IN_BACKQUOTE, '`'},
        {"`", 0, '"', EXPAND_COMMANDS, SCAN_IN_DOUBLE, '"'},
        {"`", 0, 0, EXPAND_COMMANDS, SCAN_OPEN_QUOTE, '`'},
        {"`", 0, 0, 0, SCAN_PLAIN, 0},
        {"'", 0, 0, EXPAND_SINGLE_PLAIN, SCAN_PLAIN, 0},
        {"\"", 0, '"', 0, SCAN_CLOSE_QUOTE, 0},
        {"\x81`", 0, '`', EXPAND_COMMANDS, SCAN_DOUBLE_BYTE, '`'},
        {"\x81`", 0, 0, EXPAND_COMMANDS, SCAN_DOUBLE_BYTE, 0},
        {"a%", 1, 0, 0, SCAN_PLAIN, 0},
        {"a%", 1, 0, EXPAND_ESCAPE_AT_END, SCAN_ESCAPE, 0},
    };
    for (const auto& c : cases) {
        // scan_char updates the quote through a reference, so the row's value is copied first.
        char quote = c.quote_before;
        EXPECT_EQ(scan_char(c.text, c.offset, -1, '$', c.flags, quote), c.expected) << c.text;
        EXPECT_EQ(quote, c.quote_after) << c.text;
    }
    // A bound ends the text as a NUL would.
    EXPECT_EQ(is_escape("a%;", 1, 0, 2, 0), 0);
    // With bound 3 the `;` is visible and gets escaped; with bound 2 the `%` is the last character
    // and escapes nothing.
    EXPECT_EQ(is_escape("a%;", 1, 0, 3, 0), 1);
}

TEST(classify, remove_quotes) {
    struct {
        const char* word;
        expand_flags flags;
        const char* expected;
        // Quotes count even when they are kept: with flags 0 the second row loses only its `%`,
        // yet returns 5 for four quotes and one escape.
        int count;
    } cases[] = {
        {"'a b'\"c\"%;", EXPAND_REMOVE_QUOTES, "a bc;", 5},
        {"'a b'\"c\"%;", 0, "'a b'\"c\";", 5},
        {"%PATH%", EXPAND_REMOVE_QUOTES, "%PATH%", 0},
        {"a%%b", EXPAND_KEEP_ESCAPES, "a%%b", 0},
        {"a%;%$", EXPAND_COMMANDS, "a%;$", 1},
        {"'%;'", EXPAND_REMOVE_QUOTES, "%;", 2},
    };
    for (const auto& c : cases) {
        std::string word = c.word;
        EXPECT_EQ(remove_quotes(word, c.flags), c.count) << c.word;
        EXPECT_EQ(word, c.expected) << c.word;
    }
}

}  // namespace
