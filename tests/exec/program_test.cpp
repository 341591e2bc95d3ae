// Real host programs started by the shell: native executables and `#!`
// scripts installed as .EXE and .COM files, and temporary files after a
// pipeline is interrupted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/program.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

// Runs host executables and scripts from a temporary drive through the shell and checks their
// output, environment and exit status. A host binary is copied onto the drive under a DOS name,
// and a command line then starts it by that name without the extension. The terminal tests
// interrupt pipelines and look for leftover files only once the prompt is back. The last test
// calls command_tail directly, without a shell.
void install_native(harness::temp_drive& drive, const char* host_program, const char* dos_name) {
    std::ifstream in(host_program, std::ios::binary);
    // A fatal assertion leaves only this function, so the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(in) << host_program;
    std::stringstream bytes;
    bytes << in.rdbuf();
    drive.write_file(dos_name, bytes.str());
    drive.set_mode(dos_name, 0755);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // CR LF becomes LF first, or each line would keep a carriage return and match nothing.
    std::istringstream in(harness::from_crlf(text));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> temp_files(harness::temp_drive& drive) {
    std::vector<std::string> found;
    for (const std::string& name : drive.listing('C')) {
        // The whole name must have eight characters, so TMP.TXT with its seven is not counted.
        if (name.size() == 8 && name.compare(0, 2, "TM") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

TEST(HostPrograms, NativeExecutableGetsItsArgumentsSplitAsDosWould) {
    harness::temp_drive drive;
    install_native(drive, "/usr/bin/printf", "PRINTF.EXE");
    // printf repeats its format for each argument, so every bracketed line is one argument. Double
    // quotes group and an empty pair still counts, while single quotes are plain characters: 'q r'
    // arrives as two arguments.
    const harness::run_result r = harness::run_command(drive, "printf \"[%s]\\n\" a \"b c\" x\\y 'q r' \"\"");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(harness::from_crlf(r.out), "[a]\n[b c]\n[x\\y]\n['q]\n[r']\n[]\n");
}

TEST(HostPrograms, NativeEnvironmentIsTheExportedTable) {
    harness::temp_drive drive;
    install_native(drive, "/usr/bin/env", "ENV.EXE");
    harness::run_options options;
    // FOO is set but not exported, so it must be missing from the output; BAZ is set for this one
    // command and must be there.
    options.args = {"-c", "FOO=1; BAR=2; export BAR; BAZ=3 env"};
    options.env["PATH"] = "C:\\BIN;C:\\OTHER";
    const harness::run_result r = harness::run_shell(drive, options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    // The order of the table is not under test, so the lines are sorted to match the sorted list
    // below.
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "BAR=2", "BAZ=3", "DOSSH_DRIVES=" + drive.drives_setting(), "PATH=C:\\BIN;C:\\OTHER"};
    EXPECT_EQ(lines, expected);
}

TEST(HostPrograms, ExitCodesOfNativeProgramsAndScripts) {
    harness::temp_drive drive;
    install_native(drive, "/bin/false", "FALSE.EXE");
    install_native(drive, "/bin/true", "TRUE.COM");
    // The count shows what $* hides: "a b" and c print as three words but must arrive as 2
    // arguments.
    drive.write_program("SEVEN.COM", "echo \"$#:$*\"\nexit 7\n");
    const harness::run_result r =
        harness::run_command(drive, "false; echo $?; true; echo $?; seven \"a b\" c; echo $?");
    EXPECT_EQ(harness::from_crlf(r.out), "1\n0\n2:a b c\n7\n");
}

class HostProgramsAtTheTerminal : public harness::terminal_test {};

TEST_F(HostProgramsAtTheTerminal, CtrlCInAPipelineLeavesNoTemporaryFile) {
    drive.write_program("SLEEPY.EXE", "sleep 3\necho late\n");

    // A loop of the shell's own, interrupted while it fills a stage.
    session.send("while :; do :; done | dtype nosuch\n");
    usleep(300000);
    session.send("\x03");
    // The prompt shows that the shell has finished with the pipeline; a listing taken earlier
    // could still see its files.
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    EXPECT_EQ(temp_files(drive), std::vector<std::string>{});

    // A program interrupted while it writes into a stage.
    session.send("sleepy | sleepy\n");
    usleep(300000);
    session.send("\x03");
    ASSERT_TRUE(session.wait_for("$ ", 10000)) << session.output();
    EXPECT_EQ(temp_files(drive), std::vector<std::string>{});

    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
}

}  // namespace

TEST(CommandTail, BuiltFromTheWordsAfterTheName) {
    const std::string words[] = {"prog", "a", "\"b c\"", ""};
    // Each word after the name gets a blank before it and keeps its quotes, so the empty last word
    // leaves the trailing blank. The count includes the name, which is why 1 gives an empty tail.
    EXPECT_EQ(command_tail(words, 4), " a \"b c\" ");
    EXPECT_EQ(command_tail(words, 1), "");
}
