// The DOS prompt at a terminal: PROMPT shows with its codes while PS1 is
// the shell's own default; PS1 set by anyone wins; scripts never prompt.
#include <gtest/gtest.h>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "shell/dos_prompt.h"

namespace {

// Drives a shell on a pseudo-terminal over a temporary drive and waits for the prompts it shows,
// while the last test calls expand_dos_prompt directly. A terminal test fills in options first,
// because start passes them to the session, then alternates send and expect and ends with finish
// for the exit status.
class DosPrompt : public ::testing::Test {
protected:
    bool start(const std::string& prompt) {
        options.env["PROMPT"] = prompt;
        drive.make_dir("SUB");
        return session.start(drive, options);
    }
    void expect(const std::string& text) {
        EXPECT_TRUE(session.wait_for(text))
            << harness::visible(text) << ": " << harness::visible(session.unread());
    }

    harness::temp_drive drive;
    harness::run_options options;
    harness::pty_session session;
};

TEST_F(DosPrompt, PromptCodesShowAtTheTerminal) {
    ASSERT_TRUE(start("$P$G"));
    expect("C:\\>");
    session.send("cd sub\n");
    // The leading line break ties the match to a prompt at the start of a line.
    expect("\r\nC:\\SUB>");
    // A construct still open prompts with PS2.
    session.send("for i in a\n");
    expect("\r\n> ");
    session.send("do echo $i; done\n");
    expect("\r\na\r\nC:\\SUB>");
    // Single quotes keep the shell from expanding the codes itself. The unknown $x shows nothing,
    // and $_ starts the second line.
    session.send("PROMPT='$n$q$b$l$$$x$_[$v]$g'\n");
    expect("\r\nC=|<$\r\n[dossh version ");
    // Matched separately so that the version text in between may vary.
    expect("]>");
    session.send("PS1='% '\n");
    expect("\r\n% ");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(DosPrompt, PS1FromTheEnvironmentWins) {
    options.env["PS1"] = "ps1> ";
    ASSERT_TRUE(start("$P$G"));
    expect("ps1> ");
    session.send("echo $PROMPT\n");
    expect("\r\n$P$G\r\nps1> ");
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

TEST_F(DosPrompt, AScriptNeverPrompts) {
    drive.write_file("S.BAT", "echo one\necho two\n");
    options.args = {"S.BAT"};
    ASSERT_TRUE(start("$P$G"));
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.output(), "one\r\ntwo\r\n");
}

TEST(DosPromptCodes, EachCodeAndTheUnknown) {
    struct code_case {
        const char* codes;
        const char* shown;
    };
    // $H removes the character before it: abc loses c and b, then d follows, giving ad. With
    // nothing before it, it does nothing, and a lone $ at the end is dropped.
    const code_case cases[] = {
        {"$G$L$Q$B$$", "><=|$"},
        {"$g$l$q$b", "><=|"},
        {"a$_b", "a\nb"},
        {"$E[1m", "\x1b[1m"},
        {"abc$H$Hd", "ad"},
        {"$H$Hx", "x"},
        {"$x$Zq", "q"},
        {"end$", "end"},
        {"no codes", "no codes"},
    };
    for (const code_case& c : cases) EXPECT_EQ(expand_dos_prompt(c.codes), c.shown) << c.codes;
    const std::string date = expand_dos_prompt("$D");
    // Three letters, a space, then 2, 2 and 4 characters joined by hyphens: 3 + 1 + 10 = 14.
    ASSERT_EQ(date.size(), 14u) << date;
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[6], '-');
    EXPECT_EQ(date[9], '-');
    const std::string time = expand_dos_prompt("$T");
    ASSERT_EQ(time.size(), 11u) << time;
    EXPECT_EQ(time.substr(8), ".00");
}

}  // namespace
