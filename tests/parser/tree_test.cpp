// Tree shapes the parser gives every construct, precedence regrouping, and
// the release and copy rules.
#include <gtest/gtest.h>

#include <cstring>

#include "parse_helper.h"
#include "platform/dos.h"

using parser_test::parse_lines;
using parser_test::shape;

namespace {

// Parses one-line inputs and compares the resulting trees with their dumps, first for the
// constructs and then for the way connectors regroup a list. The remaining tests keep the parsed
// tree and work on its nodes: they climb from a command to its enclosing clauses, empty a tree,
// and copy one and free the original. Two large inputs exercise long sibling chains and a body
// that stays open over many lines. The last tests check the connector and keyword tables that
// parsing relies on.
struct shape_case {
    const char* input;
    const char* expected;
};

class tree_shape : public testing::TestWithParam<shape_case> {};

// shape drops the error number, so input that is refused shows up here only as an empty dump.
TEST_P(tree_shape, matches) { EXPECT_EQ(shape(GetParam().input), GetParam().expected) << GetParam().input; }

// A holder H contains a chain of clauses, and a clause has its own chain of commands. In `case`,
// `in` holds the first patterns, `)` the commands to run and `;;` the next patterns, so p3 sits
// under the first `;;`. A function is its name followed by a holder whose `)` clause contains the
// body. A subshell has no clauses and holds its commands directly.
const shape_case construct_shapes[] = {
    {"echo a >f", "[echo a 1>f] ; [ ]"},
    {"a ; b", "[a] ; [b] ; [ ]"},
    {"a | b", "[G [a] | [b]] ; [ ]"},
    {"a | b && c", "[G [G [a] | [b]] && [c]] ; [ ]"},
    // The newline after a pipeline that follows && must not share the &&'s
    // chain: in `a && b | c; d` a failing a would skip d.
    {"a && b | c", "[G [a] && [G [b] | [c]]] ; [ ]"},
    {"( a ; b )", "[S [a] ; [b]] ; [ ]"},
    {">out ( a ) 2>err", "[S [a] 1>out 2>err] ; [ ]"},
    {"if c; then l; elif c2; then l2; else l3; fi",
     "[H [if [c] ; [ ]] [then [l] ; [ ]] [elif [c2] ; [ ]] "
     "[then [l2] ; [ ]] [else [l3] ; [ ]]] ; [ ]"},
    {"while c; do l; done", "[H [while [c] ; [ ]] [do [l] ; [ ]]] ; [ ]"},
    {"until c; do l; done", "[H [until [c] ; [ ]] [do [l] ; [ ]]] ; [ ]"},
    {"for v in w1 w2; do l; done", "[H [for [v] [ ]] [in [w1 w2] ; [ ]] [do [l] ; [ ]]] ; [ ]"},
    {"for v do l; done", "[H [for [v] [ ]] [do [l] ; [ ]]] ; [ ]"},
    {"case w in p1|p2) l;; p3) l2;; esac",
     "[H [case [w] [ ]] [in [p1 p2] [ ]] [) [l] ; [ ]] "
     "[;; [p3] [ ]] [) [l2] ; [ ]] [;; [ ]]] ; [ ]"},
    {"{ l; }", "[H [{ [l] ; [ ]]] ; [ ]"},
    {"f() { l; }", "[f] [H [( [ ]] [) [H [{ [l] ; [ ]]]]] ; [ ]"},
    {"f() echo hi", "[f] [H [( [ ]] [) [echo hi]]] ; [ ]"},
    {"f () ( echo hi )", "[f] [H [( [ ]] [) [S [echo hi]]]] ; [ ]"},
    {"f() if a; then b; fi", "[f] [H [( [ ]] [) [H [if [a] ; [ ]] [then [b] ; [ ]]]]] ; [ ]"},
};
INSTANTIATE_TEST_SUITE_P(constructs, tree_shape, testing::ValuesIn(construct_shapes));

// Pipes bind tightest, `&&` and `||` rank equally and group from the left, and `;` and `&` create
// no group. In `a && b | c && d`, `b | c` is grouped first, becomes the right side of the first
// `&&`, and that whole group is the left side of the second. Stages of one pipeline stay side by
// side in a single G.
const shape_case regroup_shapes[] = {
    {"a && b || c", "[G [G [a] && [b]] || [c]] ; [ ]"},
    {"a | b | c", "[G [a] | [b] | [c]] ; [ ]"},
    {"a & b", "[a] & [b] ; [ ]"},
    {"a || b && c | d", "[G [G [a] || [b]] && [G [c] | [d]]] ; [ ]"},
    {"a | && b", "[G [G [a] | [ ]] && [b]] ; [ ]"},
    {">f && b", "[G [ 1>f] && [b]] ; [ ]"},
    {"a && b | c && d", "[G [G [a] && [G [b] | [c]]] && [d]] ; [ ]"},
    // After a pipeline the looser connector still groups what came before.
    {"a | b && c | d || e", "[G [G [G [a] | [b]] && [G [c] | [d]]] || [e]] ; [ ]"},
    {"a | b && c | d ; e", "[G [G [a] | [b]] && [G [c] | [d]]] ; [e] ; [ ]"},
    {"a ; b | c && d", "[a] ; [G [G [b] | [c]] && [d]] ; [ ]"},
    {"a; b | c; d", "[a] ; [G [b] | [c]] ; [d] ; [ ]"},
    // Inside a clause the list is regrouped below the clause.
    {"if a | b; then c; fi", "[H [if [G [a] | [b]] ; [ ]] [then [c] ; [ ]]] ; [ ]"},
    {"{ x && a | b && c; }", "[H [{ [G [G [x] && [G [a] | [b]]] && [c]] ; [ ]]] ; [ ]"},
    {"if a | b && c | d || e; then :; fi",
     "[H [if [G [G [G [a] | [b]] && [G [c] | [d]]] || [e]] ; [ ]] "
     "[then [:] ; [ ]]] ; [ ]"},
    {"( a | b; c )", "[S [G [a] | [b]] ; [c]] ; [ ]"},
    // A definition is regrouped as one unit with its name.
    {"f() { a; } && b", "[G [f] [H [( [ ]] [) [H [{ [a] ; [ ]]]]] && [b]] ; [ ]"},
    {"x && (a;) | b", "[G [x] && [G [S [a] ; [ ]] | [b]]] ; [ ]"},
};
INSTANTIATE_TEST_SUITE_P(regrouping, tree_shape, testing::ValuesIn(regroup_shapes));

// `;` may follow an empty command, but `|`, `&&` and `||` may not open a list or follow `;`. An
// empty stage before `&&`, as in `a | && b`, is accepted among the regrouping rows, while `a | |
// b` is not.
TEST(tree, empty_operands_before_connectors) {
    struct {
        const char* input;
        int error;
    } cases[] = {
        {"a | | b", 1},
        {"&& a", 1},
        {"| a", 1},
        {"a && || b", 1},
        {"a ; && b", 1},
        {"; ;", 0},
        {"a ; ; b", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_lines({c.input}).error, c.error) << c.input;
}

TEST(tree, navigation_from_inside_a_construct) {
    // The input stays open on purpose: finish_input would refuse the unfinished loop and leave no
    // node to start from.
    auto parsed = parse_lines({"while a; do b"}, true);
    ASSERT_NE(parsed.node, nullptr);
    command_node* node = parsed.node;
    command_node* clause = enclosing_construct(node);
    ASSERT_NE(clause, nullptr);
    EXPECT_EQ(clause_keyword(clause), KEYWORD_DO);
    EXPECT_EQ(keyword_row(clause), &keyword_table[KEYWORD_DO]);
    EXPECT_EQ(clause_class(node), CLAUSE_PLAIN);
    // The `up` link of a later clause points to the clause before it, so reaching the holder from
    // `do` means going back past `while`.
    EXPECT_EQ(enclosing_construct(clause), parsed.root.get());
    EXPECT_EQ(clause_keyword(parsed.root.get()), -1);  // a holder is no clause
    EXPECT_EQ(enclosing_construct(parsed.root.get()), nullptr);
}

TEST(tree, free_tree_empties_the_node_and_keeps_the_error_number) {
    auto parsed = parse_lines({"if a; then b | c; fi > out"});
    ASSERT_EQ(parsed.error, 0);
    // Any nonzero value would do, as long as it can be seen to survive the release.
    dos_errno = 13;
    // Only the contents are released. The root node itself still belongs to parsed.root, which is
    // why its fields can be read below.
    free_tree(parsed.root.get());
    EXPECT_EQ(dos_errno, 13);
    EXPECT_FALSE(parsed.root->body);
    EXPECT_EQ(parsed.root->next, nullptr);
    EXPECT_EQ(parsed.root->connector, 0);
    EXPECT_EQ(parsed.root->parse_state, 0);
    EXPECT_EQ(parsed.root->node_flags, 0);
}

TEST(tree, copy_is_deep_and_marked) {
    auto parsed = parse_lines({"for i in a b; do echo $i >>log 2>&1; done | sort"});
    ASSERT_EQ(parsed.error, 0);
    std::unique_ptr<command_node> copy = copy_tree(parsed.root.get(), nullptr);
    // Taken as text before the release, so the final comparison does not depend on the freed tree.
    const std::string original = parser_test::dump_tree(parsed.root.get());
    EXPECT_EQ(parser_test::dump_tree(copy.get()), original);

    // Every node carries the copy bit and every redirection the copy mark.
    int nodes = 0, entries = 0;
    // The lambda receives itself as an argument because it has no name to call, and the return
    // type is spelled out because the recursive calls come before one could be deduced. Siblings
    // are followed in the loop; only group chains and record bodies recurse.
    auto walk = [&](auto&& self, const command_node* node) -> void {
        for (; node; node = node->next.get()) {
            ++nodes;
            EXPECT_TRUE(node->node_flags & NODE_COPY);
            if (node->body.chain) self(self, node->body.chain.get());
            if (const command_record* record = node->body.record.get()) {
                for (auto* e = record->redirections.get(); e; e = e->next.get()) {
                    ++entries;
                    EXPECT_TRUE(e->flags & REDIR_COPY);
                }
                if (record->body) self(self, record->body.get());
            }
        }
    };
    walk(walk, copy.get());
    // Guards against a walk that visits too little, which would pass the checks inside it
    // unnoticed. This input gives 13 nodes, most of them inside the loop's clauses.
    EXPECT_GT(nodes, 8);
    EXPECT_EQ(entries, 2);

    // Freeing the original leaves the copy whole.
    free_tree(parsed.root.get());
    EXPECT_EQ(parser_test::dump_tree(copy.get()), original);
}

// The commands form one chain of 200000 owning `next` links. Releasing or copying it with one
// nested call per node could exhaust the stack, so merely reaching the end is the result being
// tested.
TEST(tree, long_chains_release_without_deep_recursion) {
    std::string text;
    for (int k = 0; k < 200000; ++k) text += "a;";
    auto root = parse_string(text.c_str());
    ASSERT_NE(root, nullptr);
    auto copy = copy_tree(root.get(), nullptr);
    root.reset();
    copy.reset();
}

// The body stays open across 20000 separate parse_line calls, so any work that grows with the
// lines already read is multiplied by that number.
TEST(tree, a_long_body_typed_line_by_line) {
    std::vector<std::string> lines{"f() {"};
    for (int k = 0; k < 20000; ++k) lines.push_back("echo a b c; x | y");
    lines.push_back("}");
    auto parsed = parse_lines(lines);
    ASSERT_NE(parsed.node, nullptr);
    // Zero shows that the single `}` closed both the brace group and the definition around it.
    EXPECT_EQ(parsed.node->parse_state, 0);
}

// Lower numbers bind tighter, and 0 means no connector. An unknown connector must give null, which
// dump_chain relies on to print it as `?` and its number.
TEST(tree, connector_table) {
    EXPECT_EQ(connector_precedence(CONNECTOR_PIPE), 2);
    EXPECT_EQ(connector_precedence(CONNECTOR_OR), 3);
    EXPECT_EQ(connector_precedence(CONNECTOR_AMPERSAND), 4);
    EXPECT_EQ(connector_precedence(0), 0);
    EXPECT_STREQ(find_connector(CONNECTOR_AND)->text, "&&");
    EXPECT_EQ(find_connector(9), nullptr);
}

// Words longer than LONGEST_KEYWORD are never looked up as reserved words.
TEST(tree, no_reserved_word_is_longer_than_the_lookup_limit) {
    for (int row = 1; row < KEYWORD_ROWS; ++row)
        EXPECT_LE(std::strlen(keyword_table[row].name), LONGEST_KEYWORD) << keyword_table[row].name;
}

}  // namespace
