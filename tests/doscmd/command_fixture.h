// Runs DOS commands in-process against a temporary drive, with standard
// input from a text and standard output and error captured.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "platform/dos.h"
#include "support/string_vector.h"

namespace doscmd_test {

struct output {
    std::string out;
    std::string err;
};

// Points descriptors 0, 1 and 2 at files for one command.
class captured_streams {
public:
    explicit captured_streams(const std::string& input) {
        stream_flush(dos_stdout);
        stream_flush(dos_stderr);
        for (int fd = 0; fd < 3; ++fd) {
            saved_[fd] = dup(fd);
            std::FILE* file = std::tmpfile();
            files_[fd] = file;
            if (fd == 0) {
                std::fwrite(input.data(), 1, input.size(), file);
                std::fflush(file);
                std::rewind(file);
            }
            dup2(fileno(file), fd);
        }
    }
    output finish() {
        stream_flush(dos_stdout);
        stream_flush(dos_stderr);
        output result{read_back(1), read_back(2)};
        for (int fd = 0; fd < 3; ++fd) {
            dup2(saved_[fd], fd);
            close(saved_[fd]);
            std::fclose(files_[fd]);
        }
        return result;
    }

private:
    std::string read_back(int fd) {
        std::string text;
        lseek(fd, 0, SEEK_SET);
        char buffer[4096];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return harness::from_crlf(text);
    }
    int saved_[3] = {-1, -1, -1};
    std::FILE* files_[3] = {};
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
