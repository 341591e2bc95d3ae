// Collects what the shell writes to standard output or standard error while
// the object lives, for unit tests that run the shell's code in-process.
#pragma once

#include <cstdio>
#include <string>

namespace harness {

class output_capture {
public:
    // `fd` is 1 or 2; the shell's stream on it is flushed first.
    explicit output_capture(int fd);
    ~output_capture();
    output_capture(const output_capture&) = delete;
    output_capture& operator=(const output_capture&) = delete;

    // Everything written so far, CR LF pairs turned into LF (both are DOS
    // text streams); the capture goes on.
    std::string text();
    // Puts the descriptor back early; text() still reads what was caught.
    void restore();

private:
    int fd_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace harness

// What the shell writes to its error stream.
class stderr_capture : public harness::output_capture {
public:
    stderr_capture() : output_capture(2) {}
};
