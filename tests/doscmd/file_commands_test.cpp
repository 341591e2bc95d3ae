#include <string>

#include <gtest/gtest.h>

#include "support/fdio.h"
#include "command_fixture.h"
#include "doscmd/doscmd.h"

namespace {

class FileCommands : public doscmd_test::command_test {
protected:
    void SetUp() override {
        command_test::SetUp();
        drive.write_file("A.TXT", "a");
    }
    void TearDown() override {
        interrupt_pending = 0;
        command_test::TearDown();
    }
};

// The superuser reads a file whatever its mode, so this runs only for others.
TEST_F(FileCommands, TypeOfAnUnreadableFile) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    drive.write_file("LOCKED", "x");
    drive.set_mode("LOCKED", 0);
    EXPECT_EQ(run(dtype, "dtype locked"), 1);
    EXPECT_EQ(last.err, "locked\nPermission denied\n");
    EXPECT_EQ(last.out, "");
}

// A break that is pending when dtype starts: a case cannot time one.
TEST_F(FileCommands, TypeInterruptedSaysNothing) {
    // Set before the command starts, so dtype gives up with status 1 and prints neither text nor
    // message.
    interrupt_pending = 1;
    EXPECT_EQ(run(dtype, "dtype a.txt"), 1);
    EXPECT_EQ(last.out + last.err, "");
}

}  // namespace
