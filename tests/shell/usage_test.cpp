// The shell asked for its usage the DOS way: /? answers as --help does,
// before the drives are read and also where the shell is restricted.
#include <gtest/gtest.h>

#include "harness/harness.h"

namespace {

harness::run_result usage(const std::string& word, const std::string& argv0 = "dossh") {
    harness::temp_drive drive;
    harness::run_options options;
    options.args = {word};
    options.argv0 = argv0;
    options.env["DOSSH_DRIVES"] = "C=/no/such/dir";
    return harness::run_shell(drive, options);
}

TEST(Usage, SlashQuestionMarkIsHelp) {
    const harness::run_result help = usage("--help");
    ASSERT_EQ(help.status, 0);
    ASSERT_NE(help.out.find("Usage: dossh"), std::string::npos);
    for (const char* argv0 : {"dossh", "rdossh"}) {
        SCOPED_TRACE(argv0);
        const harness::run_result asked = usage("/?", argv0);
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out, help.out);
        EXPECT_EQ(asked.err, "");
    }
}

}  // namespace
