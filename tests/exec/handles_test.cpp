// The shell on a host that gives it fewer descriptors than DOS gives a
// program: what fits runs, and a command substitution that cannot get a
// file fails with a message and a non-zero status instead of giving an
// empty text as if its command had printed nothing.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

// Descriptors the test runner left open are closed first.
harness::run_result run_with_descriptors(int limit, const std::string& script) {
    harness::temp_drive drive;
    harness::run_options options;
    options.binary = "/bin/sh";
    options.args = {"-c",
                    "exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-; ulimit -n " + std::to_string(limit) +
                        " && exec \"$0\" -c \"$1\"",
                    DOSSH_BINARY,
                    script};
    return harness::run_shell(drive, options);
}

const char* const script =
    "x=`echo sub`; echo \"[$x] $?\"\n"
    "echo `echo word`; echo \"after $?\"\n"
    "echo p | (read l; echo $l.) | (read l; echo $l.) | (read l; echo $l.); echo \"pipe $?\"\n";

TEST(FewDescriptors, TwelveAreEnough) {
    harness::run_result r = run_with_descriptors(12, script);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(harness::from_crlf(r.out), "[sub] 0\nword\nafter 0\np...\npipe 0\n");
    EXPECT_EQ(r.err, "");
}

TEST(FewDescriptors, ASubstitutionThatCannotRunFails) {
    harness::run_result r = run_with_descriptors(4, script);
    const std::string out = harness::from_crlf(r.out);
    EXPECT_NE(out.find("[] 1\n"), std::string::npos) << out;
    // The command with the word that has no value does not run.
    EXPECT_NE(out.find("after 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nafter 0"), std::string::npos) << out;
    EXPECT_NE(r.err.find("Too many open files"), std::string::npos) << r.err;
}

}  // namespace
