// Runs DOS commands in-process against a temporary drive, with standard
// input from a text and standard output and error captured.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "harness/output_capture.h"
#include "platform/dos.h"
#include "support/string_vector.h"
#include "shell/reset.h"

namespace doscmd_test {

struct output {
    std::string out;
    std::string err;
};

// Points descriptor 0 at a file holding `input`, and captures 1 and 2, for
// one command.
class captured_streams {
public:
    explicit captured_streams(const std::string& input) {
        saved_input_ = dup(0);
        input_ = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), input_);
        std::fflush(input_);
        std::rewind(input_);
        dup2(fileno(input_), 0);
    }
    ~captured_streams() {
        dup2(saved_input_, 0);
        close(saved_input_);
        std::fclose(input_);
    }
    captured_streams(const captured_streams&) = delete;
    captured_streams& operator=(const captured_streams&) = delete;

    output finish() {
        output result{out_.text(), err_.text()};
        out_.restore();
        err_.restore();
        return result;
    }

private:
    int saved_input_ = -1;
    std::FILE* input_ = nullptr;
    harness::output_capture out_{1};
    harness::output_capture err_{2};
};

// Splits a command line at blanks into words (word 0 the command).
inline string_vector words_of(const std::string& line) {
    string_vector words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

using command_fn = std::int16_t (*)(int, const string_vector&);

// A fresh drive C: that is also the current directory.
class command_test : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shell_state();
        ASSERT_EQ(chdir(drive.host_dir('C').c_str()), 0);
        char message[256];
        ASSERT_EQ(dos_init_drives(drive.drives_setting().c_str(), message, sizeof message), 0) << message;
        ASSERT_EQ(dos_chdir("C:\\"), 0);
    }
    // The drive goes with the test; the process must not stay inside it.
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

    std::int16_t run(command_fn command, const std::string& line, const std::string& input = "") {
        string_vector words = words_of(line);
        captured_streams streams(input);
        std::int16_t status = command(static_cast<int>(words.size()), words);
        last = streams.finish();
        return status;
    }

    harness::temp_drive drive;
    output last;
};

}  // namespace doscmd_test
