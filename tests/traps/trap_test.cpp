// The trap table: setting, resetting, listing, errors, and what the signal
// handler does with each kind of signal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fdio.h"
#include "core/state.h"
#include "harness/harness.h"
#include "platform/dos.h"
#include "traps/trap.h"
#include "vars/environment.h"
#include "shell/reset.h"

namespace {

// Traps, sections and the interrupt flag live in global state, so it is reset on both sides of
// each test.
class Traps : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shell_state();
        positional_params = {"dossh"};
    }
    void TearDown() override { reset_shell_state(); }

    // Runs set_traps() on its own copy of the operands, since it is given a mutable array. The
    // message is left in last_stderr until the next call, and the status is returned.
    static std::int16_t trap(std::vector<std::string> operands) {
        testing::internal::CaptureStderr();
        std::int16_t status = set_traps(static_cast<std::int16_t>(operands.size()), operands.data());
        // Text still buffered in the shell's stream would miss the capture.
        stream_flush(dos_stderr);
        last_stderr = harness::from_crlf(testing::internal::GetCapturedStderr());
        return status;
    }

    static std::string listing() {
        testing::internal::CaptureStdout();
        list_traps();
        stream_flush(dos_stdout);
        return harness::from_crlf(testing::internal::GetCapturedStdout());
    }

    // The handler in force, asked the only way the platform allows.
    static dos_signal_handler installed(int signal) {
        // dos_signal() hands back the old handler only by setting a new one, so the default is in
        // force for a moment before the answer is put back.
        dos_signal_handler current = dos_signal(signal, DOS_SIG_DFL);
        dos_signal(signal, current);
        return current;
    }

    static std::string last_stderr;
};

std::string Traps::last_stderr;

TEST_F(Traps, SetListAndReset) {
    EXPECT_EQ(trap({"echo hit", "2"}), 0);
    EXPECT_EQ(trap({"echo bye", "0"}), 0);
    EXPECT_EQ(trap({"", "8"}), 0);
    // Listed by signal number, not in the order set; an empty action still counts as a trap.
    EXPECT_EQ(listing(), "0: echo bye\n2: echo hit\n8: \n");

    // A numeric first operand resets every operand.
    EXPECT_EQ(trap({"0", "2", "8"}), 0);
    EXPECT_EQ(listing(), "");
    // A reset drops the action but leaves bits in the state byte, so a nonzero state does not mean
    // that a trap is set.
    EXPECT_EQ(traps.state[2], 0x4a);
    EXPECT_EQ(traps.state[8], 0x02);
    EXPECT_FALSE(traps.action[2]);
}

TEST_F(Traps, BadOperandsKeepEarlierOnes) {
    struct {
        std::vector<std::string> operands;
        const char* message;
    } cases[] = {
        {{"x", "3"}, "dossh: 3: bad trap\n"},
        {{"x", "16"}, "dossh: 16: bad trap\n"},
        {{"x", "two"}, "dossh: two: bad number\n"},
        {{"x", "-1"}, "dossh: -1: bad number\n"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(trap(c.operands), 1) << c.message;
        EXPECT_EQ(last_stderr, c.message);
    }
    // Operands are taken left to right up to the first bad one: 2 is set, 99 fails, 0 is not
    // reached, and nothing is rolled back.
    EXPECT_EQ(trap({"x", "2", "99", "0"}), 1);
    EXPECT_EQ(listing(), "2: x\n");
}

TEST_F(Traps, HandlersFollowTrapSections) {
    dos_signal_handler outside = installed(DOS_SIGINT);
    enter_trap_section();
    // Sections nest: only the leave that brings the depth back to 0 restores the outside handler.
    enter_trap_section();
    EXPECT_EQ(installed(DOS_SIGINT), signal_handler);
    EXPECT_EQ(installed(DOS_SIGALRM), signal_handler);
    // A section takes INT and ALRM but leaves FPE alone until it is trapped.
    EXPECT_NE(installed(DOS_SIGFPE), signal_handler);

    trap({"x", "8"});
    EXPECT_EQ(installed(DOS_SIGFPE), signal_handler);
    trap({"8"});  // back to what the shell inherited
    EXPECT_EQ(installed(DOS_SIGFPE), traps.inherited[DOS_SIGFPE]);
    // ALRM stays the shell's in a section, so an untrapped one still ends
    // the shell with its message.
    trap({"x", "11"});
    trap({"11"});
    EXPECT_EQ(installed(DOS_SIGALRM), signal_handler);

    leave_trap_section(false);
    EXPECT_EQ(installed(DOS_SIGINT), signal_handler);
    leave_trap_section(false);
    EXPECT_EQ(installed(DOS_SIGINT), outside);
    EXPECT_EQ(traps.section_depth, 0);
}

TEST_F(Traps, InterruptIsFlaggedAndQueuedOutsideSafePoints) {
    enter_trap_section();
    shell.safe_point = 0;

    signal_handler(DOS_SIGINT);  // untrapped: only the flag
    EXPECT_TRUE(interrupt_pending);
    EXPECT_FALSE(traps.state[DOS_SIGINT] & TRAP_PENDING);
    EXPECT_EQ(installed(DOS_SIGINT), signal_handler);
    EXPECT_EQ(shell.safe_point, 0);
    interrupt_pending = 0;

    trap({"", "2"});
    signal_handler(DOS_SIGINT);  // trapped: flagged and queued
    EXPECT_TRUE(interrupt_pending);
    EXPECT_TRUE(traps.state[DOS_SIGINT] & TRAP_PENDING);
    run_pending_traps();  // an empty action runs nothing
    EXPECT_FALSE(traps.state[DOS_SIGINT] & TRAP_PENDING);
    // Running the queue clears the pending bit only; the interrupt flag lasts until the section is
    // left.
    EXPECT_TRUE(interrupt_pending);

    leave_trap_section(false);
    EXPECT_FALSE(interrupt_pending);
}

}  // namespace
