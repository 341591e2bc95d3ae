// Here-document bodies: collected while the lines are read and kept while
// the tree lives; a literal body in a temporary file that has no name, so
// nothing is ever left in a drive's root.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "fs/tempfile.h"
#include "harness/harness.h"
#include "parse_helper.h"
#include "parser/heredoc.h"
#include "platform/dos.h"
#include "shell/reset.h"

using parser_test::parse_lines;

namespace {

// Gives each test its own drive and a freshly reset shell. The helpers look inside the parsed
// tree: entries_of finds the here-documents of a command, and body reads one wherever it is kept.
class heredoc : public testing::Test {
protected:
    void SetUp() override {
        reset_shell_state();
        // The platform follows the host's working directory; each test's
        // drive is removed afterwards.
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[200];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;
    }
    // Runs after every test, so tests without a check of their own for left-over files still get
    // one. The step to "/" leaves the drive's directory before the drive member is destroyed and
    // removes it.
    void TearDown() override {
        EXPECT_EQ(temp_files(), std::vector<std::string>{});
        (void)chdir("/");
    }

    // Counts a listed name as a temporary file when it has exactly eight characters and starts
    // with TM.
    std::vector<std::string> temp_files() {
        std::vector<std::string> found;
        for (const std::string& name : drive.listing())
            if (name.size() == 8 && name.compare(0, 2, "TM") == 0) found.push_back(name);
        return found;
    }

    // The here-documents of the first command of a tree, newest first.
    static std::vector<heredoc_entry*> entries_of(command_node* node) {
        // Goes down through the body chains until a node has a command record. If there is none,
        // the result is empty; redirections without a here-document are skipped.
        std::vector<heredoc_entry*> found;
        while (node && !node_record(node)) node = node->body.chain.get();
        for (auto* e = node ? node_record(node)->redirections.get() : nullptr; e; e = e->next.get())
            if (e->heredoc) found.push_back(e->heredoc.get());
        return found;
    }

    // The body as the command will read it: a literal one from its file.
    static std::string body(const heredoc_entry* entry) {
        // A negative file means the text is held in the entry itself. Otherwise the file is read
        // on a second handle, so entry->file stays open and the tree can still use it. A failed
        // reopen gives an empty text.
        if (entry->file < 0) return entry->body;
        const int fd = dos_reopen_temp(entry->file);
        std::string text;
        char buffer[256];
        for (long n; fd >= 0 && (n = dos_read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        if (fd >= 0) dos_close(fd);
        return text;
    }

    harness::temp_drive drive;
};

// Feeds one line per call, passing the returned node on to the next call. "eof" differs from the
// delimiter in case, so it belongs to the body, and only "EOF" takes parse_state from
// PARSE_HEREDOC to 0.
TEST_F(heredoc, body_lines_line_at_a_time) {
    auto parsed = parse_lines({"cat <<EOF"}, true);
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.node->parse_state, PARSE_HEREDOC);
    for (const char* line : {"a", "eof", "EOF"}) {
        parsed.node = parse_line(line, parsed.node, 1);
        ASSERT_NE(parsed.node, nullptr) << line << " errno " << dos_errno;
    }
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.node->parse_state, 0);
    EXPECT_EQ(parser_test::dump_tree(parsed.root.get()), "[cat 0<<EOF] ; [ ]");

    auto entries = entries_of(parsed.root.get());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0]->collecting);
    EXPECT_EQ(entries[0]->file, -1);  // expanded at run time: kept as text
    EXPECT_EQ(body(entries[0]), "a\neof\n");
}

// With an unquoted delimiter, % at the end of a line joins the next one ("ab%" and "cd" give
// "abcd"), while "a%%" stays as written. Quoting any part of the delimiter, even one character as
// in E%"OF, keeps the body literal. <<- strips leading tabs from body lines and from the closing
// line; with plain << the line "\tEOF" is still body text.
TEST_F(heredoc, delimiter_forms_and_continuation) {
    struct {
        std::vector<std::string> lines;
        std::string body;
    } cases[] = {
        {{"cat <<-EOF", "\t\tx", "\ty", "\tEOF"}, "x\ny\n"},
        {{"cat <<EOF", "ab%", "cd", "EOF"}, "abcd\n"},
        {{"cat <<EOF", "a%%", "EOF"}, "a%%\n"},
        {{"cat <<'EOF'", "ab%", "EOF"}, "ab%\n"},
        {{"cat <<\"EOF\"", "$x%", "EOF"}, "$x%\n"},
        {{"cat <<E%\"OF", "ab%", "E\"OF"}, "ab%\n"},
        {{"cat <<EOF", "x%", "y%", "z", "EOF"}, "xyz\n"},
        {{"cat <<EOF", "\tEOF", "EOF"}, "\tEOF\n"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_lines(c.lines);
        ASSERT_NE(parsed.node, nullptr) << c.lines[0];
        EXPECT_EQ(parsed.node->parse_state, 0) << c.lines[0];
        auto entries = entries_of(parsed.root.get());
        ASSERT_EQ(entries.size(), 1u) << c.lines[0];
        EXPECT_EQ(body(entries[0]), c.body) << c.lines[0];
    }
}

// The missing EOF line is no error: the body ends with the input. In the second case the
// continuation after "b%" has nothing to join, so the % goes and the line still ends in a newline,
// giving "a\nb\n".
TEST_F(heredoc, end_of_input_inside_a_body) {
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"cat <<EOF", "a"}, {"cat <<EOF", "a", "b%"}}) {
        auto parsed = parse_lines(lines);
        ASSERT_NE(parsed.node, nullptr);
        EXPECT_EQ(parsed.node->parse_state, 0);
        auto entries = entries_of(parsed.root.get());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FALSE(entries[0]->collecting);
        // The line count tells the two cases apart: two lines for the first, three for the one
        // with "b%".
        EXPECT_EQ(body(entries[0]), lines.size() == 2 ? "a\n" : "a\nb\n");
    }
}

TEST_F(heredoc, bodies_follow_in_tree_order) {
    // Within one command the redirection written last is read first.
    auto parsed = parse_lines({"cat <<A <<B", "b", "B", "a", "A"});
    ASSERT_NE(parsed.node, nullptr);
    auto entries = entries_of(parsed.root.get());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->delimiter, "B");
    EXPECT_EQ(body(entries[0]), "b\n");
    EXPECT_EQ(body(entries[1]), "a\n");

    // Across commands the order is the written one, unlike within a command: the body of A comes
    // before that of B.
    auto chained = parse_lines({"cat <<A; cat <<B", "a", "A", "b", "B"});
    ASSERT_NE(chained.node, nullptr);
    EXPECT_EQ(chained.node->parse_state, 0);
}

// The closing fi is on the same line as <<EOF, so the construct is complete while its body is not.
// parse_state has to report PARSE_HEREDOC until the EOF line and only then 0.
TEST_F(heredoc, a_construct_closed_on_the_line_still_waits_for_its_body) {
    auto parsed = parse_lines({"if true; then cat <<EOF; fi"}, true);
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.node->parse_state, PARSE_HEREDOC);
    parsed.node = parse_line("x", parsed.node, 1);
    parsed.node = parse_line("EOF", parsed.node, 1);
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.node->parse_state, 0);

    // The second and third cases show both stages: after EOF the unfinished if reports PARSE_OPEN,
    // and the further line "echo; fi" brings the state to 0.
    struct {
        std::vector<std::string> lines;
        std::uint8_t state;  // after the last line
    } cases[] = {
        {{"f() { cat <<EOF; }", "y", "EOF"}, 0},
        {{"if cat <<EOF; then", "y", "EOF"}, PARSE_OPEN},
        {{"if cat <<EOF; then", "y", "EOF", "echo; fi"}, 0},
        {{"case x in a) cat <<EOF;;", "y", "EOF", "esac"}, 0},
        {{"while cat <<EOF; do :; done", "y", "EOF"}, 0},
    };
    for (const auto& c : cases) {
        auto parsed = parse_lines(c.lines, true);
        ASSERT_NE(parsed.node, nullptr) << c.lines[0];
        EXPECT_EQ(parsed.node->parse_state, c.state) << c.lines[0];
    }
    // The same from one text.
    for (const char* text :
         {"if cat <<EOF; then\ny\nEOF\necho; fi", "case x in a) cat <<EOF;;\ny\nEOF\nesac"}) {
        auto root = parse_string(text);
        ASSERT_NE(root, nullptr) << text;
        // A null result here means that no here-document in the finished tree is still waiting for
        // its body.
        EXPECT_EQ(find_heredoc(root.get(), 0), nullptr) << text;
    }
}

// Covers bodies cut off by the end of the text: "abc" without a newline gets one, and nothing
// after the first line gives an empty body. The shapes end in an empty node, "[ ]". In the <<B
// case only "a\n" is listed, because entries_of looks at the first command and B belongs to the
// second.
TEST_F(heredoc, bodies_inside_a_multi_line_text) {
    struct {
        const char* text;
        const char* shape;
        std::vector<std::string> bodies;  // of the first command, newest first
    } cases[] = {
        {"cat <<EOF\nline1\nEOF\necho x", "[cat 0<<EOF] ; [echo x] ; [ ]", {"line1\n"}},
        {"cat <<EOF\nabc", "[cat 0<<EOF] ; [ ]", {"abc\n"}},
        {"cat <<EOF\n", "[cat 0<<EOF] ; [ ]", {""}},
        {"cat <<EOF\n\nEOF\n", "[cat 0<<EOF] ; [ ]", {"\n"}},
        {"cat <<A <<B\nb\nB\na\nA\n", "[cat 0<<A 0<<B] ; [ ]", {"b\n", "a\n"}},
        // Once a body is complete the same node scans commands again.
        {"cat <<A\na\nA\n<<B cat foo\nb\nB", "[cat 0<<A] ; [cat foo 0<<B] ; [ ]", {"a\n"}},
        {"cat <<E\nab%\ncd\nE", "[cat 0<<E] ; [ ]", {"abcd\n"}},
        // DOS line ends.
        {"cat <<E\r\nab\r\nE\r\necho x", "[cat 0<<E] ; [echo x] ; [ ]", {"ab\n"}},
    };
    for (const auto& c : cases) {
        auto root = parse_string(c.text);
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(parser_test::dump_tree(root.get()), c.shape) << c.text;
        auto entries = entries_of(root.get());
        ASSERT_EQ(entries.size(), c.bodies.size()) << c.text;
        for (std::size_t k = 0; k < entries.size(); ++k) EXPECT_EQ(body(entries[k]), c.bodies[k]) << c.text;
    }
}

// The quoted delimiter makes the body a file, which the first assertion confirms. Calling
// find_heredoc with 1 on the copy and then destroying the copy must both leave the original's
// handle open, so the body can still be read at the end.
TEST_F(heredoc, a_copy_never_closes_the_files) {
    auto parsed = parse_lines({"cat <<'EOF'", "a", "EOF"});
    ASSERT_NE(parsed.node, nullptr);
    ASSERT_GE(entries_of(parsed.root.get())[0]->file, 0);
    std::unique_ptr<command_node> copy = copy_tree(parsed.root.get(), nullptr);
    EXPECT_EQ(find_heredoc(copy.get(), 1), nullptr);
    copy.reset();
    EXPECT_EQ(body(entries_of(parsed.root.get())[0]), "a\n");
}

// find_heredoc with 1 releases the files ahead of the tree itself. Each entry reached must then
// hold -1, which marks it as having no file.
TEST_F(heredoc, early_release_closes_the_files_once) {
    auto parsed = parse_lines({"cat <<'A' | cat <<'B'", "a", "A", "b", "B"});
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(find_heredoc(parsed.root.get(), 1), nullptr);
    for (command_node* n = parsed.root.get(); n; n = n->next.get())
        for (heredoc_entry* entry : entries_of(n)) EXPECT_EQ(entry->file, -1);
    // Freeing the tree afterwards finds nothing left to close.
    dos_errno = 0;
    // dos_errno was cleared just before, so a failed second close while freeing would show in it.
    free_tree(parsed.root.get());
    EXPECT_EQ(dos_errno, 0);
}

// The stray fi is a syntax error that arrives while the body of A is still due. The second tree is
// freed halfway through its body. The check for left-over names comes in TearDown.
TEST_F(heredoc, a_discarded_tree_leaves_no_files) {
    auto parsed = parse_lines({"cat <<A; fi"}, true);
    EXPECT_EQ(parsed.node, nullptr);  // the tree is thrown away with its file
    auto open = parse_lines({"cat <<A", "half"}, true);
    ASSERT_NE(open.node, nullptr);
    free_tree(open.root.get());  // a body still being written
}

TEST_F(heredoc, a_file_that_cannot_be_made_discards_the_command) {
    // No handle left for the literal body's file.
    std::vector<int> taken;
    // Duplicates handle 0 until that fails, so the table is full during both parses below, one
    // line by line and one from a single text.
    for (int fd; (fd = dos_dup(0)) >= 0;) taken.push_back(fd);
    auto parsed = parse_lines({"cat <<'EOF'", "body", "EOF"}, true);
    auto text = parse_string("cat <<'EOF'\nbody\nEOF\n");
    // The handles go back before the checks, so that a failure cannot leave the table full for
    // later tests.
    for (int fd : taken) dos_close(fd);
    EXPECT_EQ(parsed.node, nullptr);
    EXPECT_EQ(parsed.error, 0);  // reported as a platform error, not a syntax error
    EXPECT_EQ(text, nullptr);
}

// Both files are open at once when the listing is checked, so an empty drive shows that they have
// no directory entry even while in use.
TEST_F(heredoc, temporary_files_have_no_name) {
    const int a = make_temp_file();
    const int b = make_temp_file();
    ASSERT_GE(a, 10);  // high, clear of the numbers redirections name
    ASSERT_GE(b, 10);
    EXPECT_NE(a, b);
    EXPECT_TRUE(drive.listing().empty());
    ASSERT_EQ(dos_write(a, "text\n", 5), 5);
    // Read back from the start on a handle of its own.
    const int reader = dos_reopen_temp(a);
    // Zeroed and larger than the text: five bytes are read, and the sixth is the terminator that
    // EXPECT_STREQ needs.
    char buffer[8] = {};
    EXPECT_EQ(dos_read(reader, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "text\n");
    dos_close(reader);
    dos_close(a);
    dos_close(b);
}

}  // namespace
