/*
 * Checks the helpers that the DOS commands share: the free-space figure, the two error reports,
 * switches taken from an environment variable, and the reading of a single key. Each test puts
 * `captured_streams` in place of the standard streams, calls the helper, and compares what
 * `finish` hands back. The switch tests also read the global `dir_state`, so their fixture resets
 * it before each test.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "doscmd/dir.h"
#include "doscmd/helpers.h"
#include "platform/dos.h"
#include "support/strings.h"
#include "vars/vars.h"
#include "shell/reset.h"

namespace {

using doscmd_test::captured_streams;
using doscmd_test::output;

struct free_bytes_case {
    std::int32_t free_clusters;
    std::int32_t bytes_per_cluster;
    const char* expected;
};

TEST(PrintFreeBytes, BytesBelowOneGigabyteThenMegabytes) {
    // 32767 x 32768 is one cluster short of 2^30 and still prints as bytes; one cluster more
    // switches to megabytes. 1048575 x 4096 is 4095.996 MB and shows as 4,095.99, so the figure is
    // cut, not rounded. A negative count or a zero cluster size gives a question mark.
    const free_bytes_case cases[] = {
        {1, 512, "            512 bytes"},
        {32767, 32768, "  1,073,709,056 bytes"},
        {32768, 32768, "       1,024.00 MB"},
        {49152, 32768, "       1,536.00 MB"},
        {1048575, 4096, "       4,095.99 MB"},
        {0, 4096, "              0 bytes"},
        {-1, 1024, "              ? bytes"},
        {10, 0, "              ? bytes"},
    };
    for (const free_bytes_case& c : cases) {
        captured_streams streams("");
        print_free_bytes(c.free_clusters, c.bytes_per_cluster);
        EXPECT_EQ(streams.finish().out, c.expected) << c.free_clusters << " x " << c.bytes_per_cluster;
    }
}

TEST(PrintFreeBytes, HugeClustersDoNotDivideByZero) {
    captured_streams streams("");
    // A cluster of 4 MB makes "clusters per megabyte" zero in integer arithmetic, so that cannot
    // be the divisor; 3000 x 4 gives 12,000.
    print_free_bytes(3000, 4 << 20);
    EXPECT_EQ(streams.finish().out, "      12,000.00 MB");
}

TEST(ReportCommandError, WordThenMessageOnlyForKnownCodes) {
    captured_streams streams("");
    report_command_error("X.TXT", DOS_MSG_FILE_NOT_FOUND);
    // A null word leaves out its line; codes 0 and 8 print neither word nor message.
    report_command_error(nullptr, DOS_MSG_PARAMETER_MISSING);
    report_command_error("IGNORED", 0);
    report_command_error("IGNORED", 8);
    output o = streams.finish();
    EXPECT_EQ(o.err, "X.TXT\nFile not found\nRequired parameter missing\n");
    EXPECT_EQ(o.out, "");
}

TEST(ReportSystemError, PrintsTheErrorTextAndClearsIt) {
    captured_streams streams("");
    dos_errno = DOS_EACCES;
    report_system_error("RO.TXT");
    EXPECT_EQ(dos_errno, 0);
    // With -1 here the report prints nothing, not even the word.
    dos_errno = -1;
    report_system_error("ALREADY");
    EXPECT_EQ(streams.finish().err, "RO.TXT\nPermission denied\n");
}

class EnvSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shell_state();
        reset_dir_settings();
    }
    void TearDown() override { reset_shell_state(); }
    output apply(const char* value) {
        if (value != nullptr) {
            // A null `value` leaves DIRCMD unset, which differs from setting it to an empty
            // string.
            EXPECT_EQ(assign_var(std::string("DIRCMD=") + value), 0);
        }
        captured_streams streams("");
        apply_env_switches("dir", "DIRCMD", dir_parse_switches);
        return streams.finish();
    }
};

TEST_F(EnvSwitches, SwitchesApplyThenAStrayWordIsReported) {
    output o = apply("/W x");
    EXPECT_EQ(dir_state.display_mode, DIR_WIDE);
    EXPECT_EQ(o.err, "x\nToo many parameters\n");
    EXPECT_EQ(o.out, "(Error occurred in environment variable)\n\n");
}

TEST_F(EnvSwitches, BadSwitchKeepsWhatCameBefore) {
    // Switches take effect from left to right: /S is kept, /Q stops the parsing, and /B is not
    // reached.
    output o = apply(" /S\t/Q /B");
    EXPECT_TRUE(dir_state.flags & DIR_SUBDIRS);
    EXPECT_NE(dir_state.display_mode, DIR_BARE);
    EXPECT_EQ(o.err, "/Q\nInvalid switch\n");
    EXPECT_EQ(o.out, "(Error occurred in environment variable)\n\n");
}

TEST_F(EnvSwitches, UnsetOrEmptyIsNoError) {
    EXPECT_EQ(apply(nullptr).out, "");
    output o = apply("");
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(dir_state.display_mode, DIR_LONG);
}

TEST(WaitKey, ControlCIsAnInterruption) {
    // The `y` is returned without being echoed; only the interruptions write to the output.
    captured_streams streams("y\x03");
    EXPECT_EQ(wait_key(), 'y');
    EXPECT_EQ(wait_key(), -1);
    EXPECT_EQ(wait_key(), -1);  // end of input reads as Ctrl-C
    EXPECT_EQ(streams.finish().out, "^C\n^C\n");
}

}  // namespace
