// The harness itself, with /bin/sh standing in for the shell binary.
#include <gtest/gtest.h>

#include "harness/case_file.h"
#include "harness/harness.h"

namespace {

// Feeds case-file text through the harness and turns the outcome into one string, so that an empty
// result means every parsed case passed. The text goes through parse_case_file, then each
// definition goes to run_case with /bin/sh, and each failure is added under its case's name; a
// parse error comes back with "parse: " in front. The first two tests judge that string, one
// demanding silence and one demanding a given complaint. The others call the parser, the matcher,
// temp_drive and pty_session directly.
std::string run_cases(const std::string& text) {
    std::vector<harness::case_definition> cases;
    std::string error;
    if (!harness::parse_case_file(text, "self.case", cases, error)) return "parse: " + error;
    std::string report;
    for (const harness::case_definition& definition : cases) {
        std::string failure = harness::run_case(definition, "/bin/sh");
        if (!failure.empty()) report += definition.name + "\n" + failure;
    }
    return report;
}

TEST(HarnessCases, PassingTableOfCases) {
    // The file section before the first === line belongs to every case, which is why the last case
    // can read SUB/DATA.TXT without creating it and must also list it.
    const char* text =
        "# preamble shared by every case\n"
        "--- file SUB\\DATA.TXT\n"
        "hello\n"
        "\n"
        "=== command with CR LF output compares as plain lines\n"
        "--- command\n"
        "printf 'a\\r\\nb\\r\\n'\n"
        "--- stdout\n"
        "a\n"
        "b\n"
        "=== raw comparison keeps carriage returns\n"
        "--- command\n"
        "printf 'x\\r\\n'\n"
        "--- stdout raw esc\n"
        "x\\r\n"
        "=== script with args, stderr and status\n"
        "--- script T.SH\n"
        "echo \"$0 $1 $2\" >&2\n"
        "exit 3\n"
        "--- args\n"
        "{script}\n"
        "one two\n"
        "three\n"
        "--- stderr\n"
        "T.SH one two three\n"
        "--- status 3\n"
        "=== stdin, env and loose lines\n"
        "--- stdin\n"
        "echo \"[$GREETING]\" $(date)\n"
        "--- env\n"
        "GREETING=hi there\n"
        "--- stdout\n"
        "[hi there] {{*}}\n"
        "=== fixtures, listing and contents\n"
        "--- program TOOL.EXE\n"
        "echo tool \"$@\"\n"
        "--- file EMPTY.TXT noeol\n"
        "\n"
        "--- dir NEW\n"
        "--- command\n"
        "cat SUB/DATA.TXT; ./TOOL.EXE x; printf 'made' > NEW/OUT.TXT; test -d \"$(pwd | sed 's,/C$,/D,')\" "
        "&& echo D\n"
        "--- drive D\n"
        "--- stdout\n"
        "hello\n"
        "tool x\n"
        "D\n"
        "--- files\n"
        "EMPTY.TXT\n"
        "NEW\\\n"
        "NEW\\OUT.TXT\n"
        "SUB\\\n"
        "SUB\\DATA.TXT\n"
        "TOOL.EXE\n"
        "--- contents NEW\\OUT.TXT noeol\n"
        "made\n"
        "--- contents EMPTY.TXT\n";
    EXPECT_EQ(run_cases(text), "");
}

TEST(HarnessCases, FailuresAreReported) {
    // These texts have no === line yet must still yield a case: with none parsed the report would
    // be empty and the search below would fail. The first two rows show that output without an
    // expecting section is itself a failure.
    struct row {
        const char* case_text;
        const char* reported;
    } rows[] = {
        {"--- command\necho out\n", "stdout (none expected)"},
        {"--- command\necho err >&2\n", "stderr (none expected)"},
        {"--- command\nexit 4\n", "status 4, expected 0"},
        {"--- command\necho a\n--- stdout\nb\n", "stdout differs"},
        {"--- command\ntrue\n--- files\nX\n", "listing of C: differs"},
        {"--- command\ntrue\n--- contents X\n", "X does not exist"},
        {"--- timeout 1\n--- command\nsleep 5\n", "timed out"},
    };
    for (const row& r : rows) {
        std::string report = run_cases(r.case_text);
        EXPECT_NE(report.find(r.reported), std::string::npos) << r.case_text << "\n" << report;
    }
}

TEST(HarnessCases, MalformedFileIsRefused) {
    std::vector<harness::case_definition> cases;
    std::string error;
    EXPECT_FALSE(harness::parse_case_file("--- bogus\n", "bad.case", cases, error));
    // The message carries the name handed to the parser and a line number that starts at 1.
    EXPECT_NE(error.find("bad.case:1: unknown section"), std::string::npos);
    EXPECT_FALSE(harness::parse_case_file("stray text\n", "bad.case", cases, error));
}

TEST(HarnessCases, LooseLineMatching) {
    EXPECT_TRUE(harness::text_matches("a {{*}} c\n", "a bbb c\n"));
    // A wildcard at both ends frees the piece between them: the first takes "a", the second "b".
    // In the next check it takes nothing at all.
    EXPECT_TRUE(harness::text_matches("{{*}}x{{*}}\n", "axb\n"));
    EXPECT_TRUE(harness::text_matches("a{{*}}\nz\n", "a\nz\n"));
    EXPECT_FALSE(harness::text_matches("a{{*}}\n", "a\nb\n"));  // never across lines
    // Text after the last wildcard must end the line, and here "-" follows the b.
    EXPECT_FALSE(harness::text_matches("a{{*}}b\n", "ab-\n"));
    EXPECT_FALSE(harness::text_matches("ab{{*}}ba\n", "aba\n"));  // pieces may not overlap
}

TEST(HarnessDrive, AttributesAndCleanup) {
    std::string base;
    {
        harness::temp_drive drive;
        // Copied out of the drive, because the path is needed after the inner scope has destroyed
        // it.
        base = drive.base();
        drive.write_file("A.TXT", "x");
        if (harness::xattrs_supported()) {
            EXPECT_TRUE(drive.set_attributes("A.TXT", 0x21));
        }
        EXPECT_TRUE(drive.exists("a.txt") || drive.exists("A.TXT"));
        EXPECT_EQ(drive.read_file("A.TXT"), "x");
        EXPECT_NE(drive.drives_setting().find("C=" + base + "/C"), std::string::npos);
    }
    EXPECT_NE(access(base.c_str(), F_OK), 0);
}

TEST(HarnessPty, PromptKeysAndExit) {
    harness::temp_drive drive;
    harness::run_options options;
    options.binary = "/bin/sh";
    // The INT trap keeps the shell alive through Ctrl-C, and `wait` on a background sleep lets the
    // trap run at once. The second `read` then holds the shell until one more line arrives, so the
    // exit comes only when the test asks for it.
    options.args = {"-c",
                    "trap 'echo INT' INT; [ -t 0 ] && [ -t 1 ] && echo tty; printf 'ready> '; "
                    "read line; echo \"got $line\"; sleep 1 & wait; read more; exit 7"};
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    EXPECT_TRUE(session.wait_for("tty\n"));
    EXPECT_TRUE(session.wait_for("ready> "));
    session.send("abc\n");
    EXPECT_TRUE(session.wait_for("got abc"));
    // Sent only after "got abc" has been seen, so the interrupt cannot hit the first `read`.
    session.send("\x03");
    EXPECT_TRUE(session.wait_for("INT"));
    session.send("x\n");
    EXPECT_EQ(session.finish(), 7);
    // Once the child has ended, waiting for text that never came must return false.
    EXPECT_FALSE(session.wait_for("never", 100));
}

}  // namespace
