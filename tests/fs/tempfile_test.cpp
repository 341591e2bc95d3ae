// Temporary files never outlive the shell, whichever way it ends.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "fs/tempfile.h"
#include "harness/harness.h"
#include "platform/dos.h"
#include "support/memory.h"

namespace {

TEST(TempFiles, RunningOutOfMemoryLeavesNoTemporaryFile) {
    harness::temp_drive drive;
    ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
    char message[200];
    ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;

    // The block runs in a forked child, so ending the process there does not end the test. Status
    // 9 tells a failure to make the file apart from the expected status 2 of the allocation
    // failure.
    EXPECT_EXIT(
        {
            dos_at_exit(remove_temp_files);
            if (make_temp_file() < 0) dos_exit(9);
            alloc_failure("malloc()");
        },
        testing::ExitedWithCode(2),
        "malloc\\(\\): memory allocation error");

    // The parent still owns the drive after the child has ended.
    for (const std::string& entry : drive.listing()) EXPECT_NE(entry.compare(0, 2, "TM"), 0) << entry;
    (void)chdir("/");
}

}  // namespace
