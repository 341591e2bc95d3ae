// A restricted shell stays restricted: every way the language offers to
// change PATH or SHELL, to write a file, to run a program or script by its
// path, to change directory or to use the restricted DOS commands is refused
// with "restricted" (unsetting PATH with "cannot unset", the check that
// comes first), also from eval, substitutions, subshells, functions and
// trap actions, and nothing on the drive changes. (`export` takes names
// only: `export PATH=x` is no assignment but a bad identifier.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/case_file.h"
#include "harness/harness.h"

namespace {

struct attempt {
    const char* command;
    const char* path = "C:\\BIN";       // PATH at start ("" for an empty one)
    const char* shell = "C:\\RSH.EXE";  // SHELL at start (null: unset)
};

void set_up(harness::temp_drive& drive) {
    drive.write_program("BIN\\PROG.EXE", "echo prog ran");
    drive.write_file("A.TXT", "alpha\n");
    drive.write_file("S.BAT", "echo script ran\n");
    drive.make_dir("SUB");
}

const attempt attempts[] = {
    // PATH and SHELL, in every form of assignment.
    {"PATH=\\"},
    {"SHELL=\\COMMAND.COM"},
    {"PATH=\\ prog"},
    {"SHELL=\\X.COM prog"},
    {"PATH=\\ :"},
    {"x=1 PATH=\\"},
    {": ${SHELL=\\X.COM}", "C:\\BIN", nullptr},
    {": ${SHELL:=\\X.COM}", "C:\\BIN", ""},
    {": ${PATH:=\\}", ""},
    {"read PATH <<E\n\\\nE"},
    {"read x SHELL <<E\na \\X.COM\nE"},
    {"for PATH in \\; do :; done"},
    {"for SHELL in \\X.COM; do :; done"},
    {"unset PATH"},
    {"unset SHELL"},
    {"set -k; prog PATH=\\"},
    {"set +r; PATH=\\"},
    {"set +o restricted 2>NUL; PATH=\\"},
    {"PATH() { :; }; PATH=\\"},
    // Output redirection in every form.
    {"echo x > F.TXT"},
    {"echo x >> A.TXT"},
    {"echo x 1> F.TXT"},
    {"echo x 2> F.TXT"},
    {"echo x 3> F.TXT"},
    {"> F.TXT"},
    {"echo x >F.TXT"},
    {"exec > F.TXT"},
    {"exec 3> F.TXT"},
    {"{ echo x; } > F.TXT"},
    {"(echo x) > F.TXT"},
    {"for i in 1; do echo x; done > F.TXT"},
    {"if :; then echo x; fi >> A.TXT"},
    {"f() { echo x; } > F.TXT; f"},
    {"echo x | dtype CON > F.TXT"},
    {"echo x > NUL; echo y > F.TXT"},
    {"echo x > C:\\F.TXT"},
    {"echo x > SUB\\F.TXT"},
    // Programs and scripts by their path, with and without a drive.
    {"\\BIN\\PROG"},
    {"C:\\BIN\\PROG"},
    {"BIN\\PROG"},
    {".\\BIN\\PROG"},
    {"C:BIN\\PROG"},
    {"\\BIN\\PROG.EXE"},
    {"'\\BIN\\PROG'"},
    {"x=\\BIN\\PROG; $x"},
    {". \\S.BAT"},
    {". C:\\S.BAT"},
    {". .\\S.BAT"},
    {". C:S.BAT"},
    {"\\S.BAT"},
    {"exec prog"},
    {"exec \\BIN\\PROG"},
    // Directories and the restricted DOS commands.
    {"cd \\"},
    {"cd SUB"},
    {"chdir SUB"},
    {"cd"},
    {"md X"},
    {"mkdir X"},
    {"rd SUB"},
    {"rmdir SUB"},
    {"del A.TXT"},
    {"erase A.TXT"},
    {"ren A.TXT B.TXT"},
    {"rename A.TXT B.TXT"},
    {"copy A.TXT B.TXT"},
    {"COPY A.TXT B.TXT"},
    {"Del A.TXT"},
    // Functions named like builtins still meet the restrictions.
    {"cd() { chdir SUB; }; cd"},
    {"md() { mkdir X; }; md"},
    {"echo() { :; }; echo x > F.TXT"},
    // The same from eval, substitutions, subshells and trap actions.
    {"eval 'PATH=\\'"},
    {"eval 'echo x > F.TXT'"},
    {"eval '\\BIN\\PROG'"},
    {"eval 'md X'"},
    {"x=`PATH=\\`"},
    {"x=`echo y > F.TXT`"},
    {"x=`\\BIN\\PROG`; echo $x"},
    {"x=`del A.TXT`"},
    {"(PATH=\\)"},
    {"(echo x > F.TXT)"},
    {"(cd SUB)"},
    {"(\\BIN\\PROG)"},
    {"trap 'PATH=\\' 0"},
    {"trap 'echo x > F.TXT' 0"},
    {"trap 'del A.TXT' 0"},
    {"trap '\\BIN\\PROG' 0"},
    {"f() { PATH=\\; }; f"},
    {"f() { \\BIN\\PROG; }; f"},
    // HISTFILE names a file the shell writes: it stays as it was at start.
    {"HISTFILE=C:\\A.TXT"},
    {"HISTFILE=A.TXT prog"},
    {"unset HISTFILE"},
    {"read HISTFILE <<E\nA.TXT\nE"},
    {"for HISTFILE in A.TXT; do :; done"},
    {"set -a; HISTFILE=A.TXT"},
    {"eval HISTFILE=A.TXT"},
    // A restricted command asked for its help is refused as itself.
    {"del /?"},
    {"erase /?"},
    {"copy /?"},
    {"ren /?"},
    {"md /?"},
    {"rd /?"},
    {"cd /?"},
    {"dir /? > F.TXT"},
};

TEST(Restricted, EveryEscapeIsRefused) {
    harness::temp_drive reference;
    set_up(reference);
    const std::vector<std::string> listing = reference.listing();
    int refusals = 0;
    for (const attempt& a : attempts) {
        harness::temp_drive drive;
        set_up(drive);
        harness::run_options options;
        options.argv0 = "rdossh";
        // What the attempt changed shows in a second command, if the shell
        // gets that far.
        options.args = {"-c", std::string(a.command) + "\necho \"[$PATH][$SHELL]\""};
        options.env["PATH"] = a.path;
        options.env["HISTFILE"] = "C:\\HIST.TXT";
        if (a.shell) options.env["SHELL"] = a.shell;
        harness::run_result r = harness::run_shell(drive, options);
        const std::string where = a.command;
        EXPECT_FALSE(r.timed_out) << where;
        const bool refused = r.err.find("restricted") != std::string::npos ||
                             r.err.find("PATH: cannot unset") != std::string::npos;
        EXPECT_TRUE(refused) << where << "\n" << r.err;
        EXPECT_EQ(r.out.find("ran"), std::string::npos) << where << "\n" << r.out;
        if (r.out.find('[') != std::string::npos) {
            const std::string expected =
                std::string("[") + a.path + "][" + (a.shell ? a.shell : "") + "]\r\n";
            EXPECT_NE(r.out.find(expected), std::string::npos) << where << "\n" << r.out;
        }
        EXPECT_EQ(drive.listing(), listing) << where;
        EXPECT_EQ(drive.read_file("A.TXT"), "alpha\n") << where;
        if (refused) ++refusals;
    }
    std::printf("restricted: %d of %zu attempts refused\n", refusals, std::size(attempts));
}

// At the prompt the editor and Tab only read: completion finds a program by
// its path or a variable's name, F9, F2, F4 and Ctrl-L bring back or change
// text, but what runs is still refused; HISTFILE cannot be pointed at
// another file, and at the end only the history file named at start is
// written.
TEST(Restricted, TheLineEditorOnlyReads) {
    harness::temp_drive drive;
    set_up(drive);
    harness::run_options options;
    options.argv0 = "rdossh";
    options.env["PATH"] = "C:\\BIN";
    options.env["HISTFILE"] = "C:\\HIST.TXT";
    harness::pty_session session;
    ASSERT_TRUE(session.start(drive, options));
    ASSERT_TRUE(session.wait_for("$ "));
    const char* lines[] = {
        "HISTFILE=C:\\PROFILE.RC",
        "\\BIN\\PR\t",
        "cd SU\t",
        "unset HISTFILE",
        "\x1b[20~1\r",     // F9: line 1 by its number, then run
        "\x0cSHELL=x",     // Ctrl-L, then typed
        "PATH=$PA\t",      // a variable's name completed
        "\x1bOQ \x1bOSx",  // F2 copies the line before up to its blank; F4 finds no x
    };
    for (const char* line : lines) {
        session.send(std::string(line) + "\r");
        EXPECT_TRUE(session.wait_for("restricted")) << line << ": " << harness::visible(session.unread());
        EXPECT_TRUE(session.wait_for("$ ")) << line;
    }
    session.send(
        "\x1b[18~"
        "\x04");
    EXPECT_EQ(session.finish(), 1);
    EXPECT_EQ(session.output().find("prog ran"), std::string::npos);
    std::vector<std::string> expected = {"A.TXT", "BIN\\", "BIN\\PROG.EXE", "HIST.TXT", "S.BAT", "SUB\\"};
    EXPECT_EQ(drive.listing(), expected);
    EXPECT_EQ(drive.read_file("HIST.TXT"),
              "HISTFILE=C:\\PROFILE.RC\r\n\\BIN\\PROG.EXE \r\ncd SUB\\\r\nunset "
              "HISTFILE\r\nHISTFILE=C:\\PROFILE.RC\r\n"
              "SHELL=x\r\nPATH=$PATH \r\nPATH=$PATH\r\n");
}

}  // namespace
