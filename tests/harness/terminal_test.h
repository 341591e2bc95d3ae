// A GoogleTest fixture: the shell on a pseudo-terminal, waiting at its first
// prompt in a fresh temporary drive.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness/case_file.h"
#include "harness/harness.h"

namespace harness {

class terminal_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.start(drive, options));
        ASSERT_TRUE(session.wait_for("$ ")) << visible(session.output());
    }
    // Sends a line and expects `expected` to be the last thing before the
    // next prompt.
    void run(const std::string& line, const std::string& expected) {
        session.send(line + "\n");
        EXPECT_TRUE(session.wait_for(expected + "$ ")) << line << ": " << visible(session.unread());
    }

    temp_drive drive;
    run_options options;
    pty_session session;
};

}  // namespace harness
