// Here-document bodies: collected into temporary files while the lines are
// read, present while the tree lives, gone once it is freed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "fs/tempfile.h"
#include "harness/harness.h"
#include "parse_helper.h"
#include "parser/heredoc.h"
#include "platform/dos.h"

using parser_test::parse_lines;

namespace {

class heredoc : public testing::Test {
protected:
    void SetUp() override {
        // The platform follows the host's working directory; each test's
        // drive is removed afterwards.
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[200];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0)
            << message;
    }
    void TearDown() override {
        EXPECT_EQ(temp_files(), std::vector<std::string>{});
        (void)chdir("/");
    }

    std::vector<std::string> temp_files() {
        std::vector<std::string> found;
        for (const std::string& name : drive.listing())
            if (name.size() == 8 && name.compare(0, 2, "TM") == 0)
                found.push_back(name);
        return found;
    }

    // The here-documents of the first command of a tree, newest first.
    static std::vector<heredoc_entry*> entries_of(command_node* node) {
        std::vector<heredoc_entry*> found;
        while (node && !node_record(node))
            node = node->body.chain.get();
        for (auto* e = node ? node_record(node)->redirections.get() : nullptr; e; e = e->next.get())
            if (e->heredoc)
                found.push_back(e->heredoc.get());
        return found;
    }

    std::string body(const heredoc_entry* entry) { return drive.read_file(entry->file_name); }

    harness::temp_drive drive;
};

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
    EXPECT_EQ(parser_test::dump_tree(parsed.root.get()), "[cat 0<<EOF] -1-> [ ]");

    auto entries = entries_of(parsed.root.get());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->fd, -1);
    EXPECT_EQ(body(entries[0]), "a\neof\n");
    EXPECT_EQ(temp_files().size(), 1u);
    free_tree(parsed.root.get());
    EXPECT_EQ(temp_files().size(), 0u);
}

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

TEST_F(heredoc, end_of_input_inside_a_body) {
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"cat <<EOF", "a"}, {"cat <<EOF", "a", "b%"}}) {
        auto parsed = parse_lines(lines);
        ASSERT_NE(parsed.node, nullptr);
        EXPECT_EQ(parsed.node->parse_state, 0);
        auto entries = entries_of(parsed.root.get());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->fd, -1);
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

    auto chained = parse_lines({"cat <<A; cat <<B", "a", "A", "b", "B"});
    ASSERT_NE(chained.node, nullptr);
    EXPECT_EQ(chained.node->parse_state, 0);
    EXPECT_EQ(temp_files().size(), 4u);
}

TEST_F(heredoc, a_construct_closed_on_the_line_still_waits_for_its_body) {
    auto parsed = parse_lines({"if true; then cat <<EOF; fi"}, true);
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.node->parse_state, PARSE_HEREDOC);
    parsed.node = parse_line("x", parsed.node, 1);
    parsed.node = parse_line("EOF", parsed.node, 1);
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(parsed.node->parse_state, 0);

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
    for (const char* text : {"if cat <<EOF; then\ny\nEOF\necho; fi",
                             "case x in a) cat <<EOF;;\ny\nEOF\nesac"}) {
        auto root = parse_string(text);
        ASSERT_NE(root, nullptr) << text;
        EXPECT_EQ(find_heredoc(root.get(), 0), nullptr) << text;
    }
}

TEST_F(heredoc, bodies_inside_a_multi_line_text) {
    struct {
        const char* text;
        const char* shape;
        std::vector<std::string> bodies;  // of the first command, newest first
    } cases[] = {
        {"cat <<EOF\nline1\nEOF\necho x", "[cat 0<<EOF] -1-> [echo x] -1-> [ ]", {"line1\n"}},
        {"cat <<EOF\nabc", "[cat 0<<EOF] -1-> [ ]", {"abc\n"}},
        {"cat <<EOF\n", "[cat 0<<EOF] -1-> [ ]", {""}},
        {"cat <<EOF\n\nEOF\n", "[cat 0<<EOF] -1-> [ ]", {"\n"}},
        {"cat <<A <<B\nb\nB\na\nA\n", "[cat 0<<A 0<<B] -1-> [ ]", {"b\n", "a\n"}},
        // Once a body is complete the same node scans commands again.
        {"cat <<A\na\nA\n<<B cat foo\nb\nB", "[cat 0<<A] -1-> [cat foo 0<<B] -1-> [ ]", {"a\n"}},
        {"cat <<E\nab%\ncd\nE", "[cat 0<<E] -1-> [ ]", {"abcd\n"}},
        // DOS line ends.
        {"cat <<E\r\nab\r\nE\r\necho x", "[cat 0<<E] -1-> [echo x] -1-> [ ]", {"ab\n"}},
    };
    for (const auto& c : cases) {
        auto root = parse_string(c.text);
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(parser_test::dump_tree(root.get()), c.shape) << c.text;
        auto entries = entries_of(root.get());
        ASSERT_EQ(entries.size(), c.bodies.size()) << c.text;
        for (std::size_t k = 0; k < entries.size(); ++k)
            EXPECT_EQ(body(entries[k]), c.bodies[k]) << c.text;
    }
}

TEST_F(heredoc, a_copy_never_deletes_the_files) {
    auto parsed = parse_lines({"cat <<EOF", "a", "EOF"});
    ASSERT_NE(parsed.node, nullptr);
    std::unique_ptr<command_node> copy = copy_tree(parsed.root.get(), nullptr);
    EXPECT_EQ(find_heredoc(copy.get(), 1), nullptr);
    copy.reset();
    ASSERT_EQ(temp_files().size(), 1u);
    EXPECT_EQ(body(entries_of(parsed.root.get())[0]), "a\n");
}

TEST_F(heredoc, early_release_deletes_the_files_once) {
    auto parsed = parse_lines({"cat <<A | cat <<B", "a", "A", "b", "B"});
    ASSERT_NE(parsed.node, nullptr);
    EXPECT_EQ(temp_files().size(), 2u);
    EXPECT_EQ(find_heredoc(parsed.root.get(), 1), nullptr);
    EXPECT_EQ(temp_files().size(), 0u);
    // Freeing the tree afterwards finds nothing left to delete.
    dos_errno = 0;
    free_tree(parsed.root.get());
    EXPECT_EQ(dos_errno, 0);
}

TEST_F(heredoc, a_discarded_tree_leaves_no_files) {
    auto parsed = parse_lines({"cat <<A; fi"}, true);
    EXPECT_EQ(parsed.node, nullptr);  // the tree is thrown away with its file
    auto open = parse_lines({"cat <<A", "half"}, true);
    ASSERT_NE(open.node, nullptr);
    free_tree(open.root.get());      // a body still being written
}

TEST_F(heredoc, a_file_that_cannot_be_made_discards_the_command) {
    const std::string root = drive.host_dir('C');
    const std::string moved = root + ".away";
    ASSERT_EQ(std::rename(root.c_str(), moved.c_str()), 0);
    auto parsed = parse_lines({"cat <<EOF"}, true);
    auto text = parse_string("cat <<EOF\nbody\nEOF\n");
    ASSERT_EQ(std::rename(moved.c_str(), root.c_str()), 0);
    EXPECT_EQ(parsed.node, nullptr);
    EXPECT_EQ(parsed.error, 0);  // reported as a platform error, not a syntax error
    EXPECT_EQ(text, nullptr);
}

TEST_F(heredoc, temporary_names) {
    char first[260], second[260];
    const int a = make_temp_file(first);
    const int b = make_temp_file(second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    for (const char* name : {first, second}) {
        // The root of the current drive, with the drive's letter.
        ASSERT_EQ(std::string(name).size(), 11u);
        EXPECT_EQ(std::string(name, 5), "C:\\TM");
        for (int k = 5; k < 11; ++k)
            EXPECT_NE(std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_").find(name[k]),
                      std::string::npos);
    }
    EXPECT_STRNE(first, second);
    // Exclusive: the same name cannot be created again.
    EXPECT_LT(dos_open(first, DOS_O_WRONLY | DOS_O_CREAT | DOS_O_EXCL, 0644), 0);
    EXPECT_EQ(dos_errno, DOS_EEXIST);
    dos_close(a);
    dos_close(b);
    dos_unlink(first);
    dos_unlink(second);

    for (int k = 0; k < 50; ++k)
        EXPECT_LT(temp_random(37), 37);
}

TEST_F(heredoc, a_drawn_name_that_exists_is_drawn_again) {
    // A child starts from the same generator state, so it takes the very name
    // the parent draws first and leaves that file behind.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char taken[260] = {};
        const int fd = make_temp_file(taken);
        const ssize_t written = write(channel[1], taken, sizeof taken);
        _exit(fd >= 0 && written == static_cast<ssize_t>(sizeof taken) ? 0 : 1);
    }
    close(channel[1]);
    char taken[260] = {};
    ASSERT_EQ(read(channel[0], taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    char name[260];
    const int fd = make_temp_file(name);
    EXPECT_GE(fd, 0);
    EXPECT_STRNE(name, taken);
    EXPECT_EQ(std::string(name, 5), "C:\\TM");
    dos_close(fd);
    remove_temp_file(name);
    dos_unlink(taken);
}

}  // namespace
