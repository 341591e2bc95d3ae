// What copy does when Ctrl-C arrives while it writes: a case cannot time a
// break to land inside the copy, so the break is made pending in-process.
#include <string>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "doscmd/doscmd.h"
#include "support/fdio.h"

namespace {

class CopyCommand : public doscmd_test::command_test {
protected:
    void SetUp() override {
        command_test::SetUp();
        drive.write_file("A.TXT", "alpha\n");
        drive.write_file("B.TXT", "beta\n");
    }
    void TearDown() override {
        interrupt_pending = 0;
        command_test::TearDown();
    }
};

TEST_F(CopyCommand, ControlCDuringTheCopyRemovesThePartialTarget) {
    drive.write_file("BIG", std::string(5000, 'b'));
    // Set before the command starts, so the interrupt is found during the copy. It is set once for
    // both runs, which means copy has to leave the flag as it is. Unlike Ctrl-C at the question,
    // this prints no ^C.
    interrupt_pending = 1;
    EXPECT_EQ(run(copy, "copy big new"), 1);
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(last.out, "");
    EXPECT_FALSE(drive.exists("new"));

    EXPECT_EQ(run(copy, "copy a.txt+b.txt joined"), 1);
    EXPECT_EQ(last.err, "");
    EXPECT_FALSE(drive.exists("joined"));
}

}  // namespace
