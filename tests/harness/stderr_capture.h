// Collects what the shell writes to standard error while the object lives.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos.h"

// Unlike harness::output_capture, text() ends the capture: later writes to descriptor 2 go to the
// real standard error, though text() may be called again for what was caught.
class stderr_capture {
public:
    stderr_capture() {
        // Sends out what was buffered earlier, so it does not end up in the capture.
        stream_flush(dos_stderr);
        saved_ = dup(2);
        std::FILE* file = std::tmpfile();
        file_ = file;
        dup2(fileno(file), 2);
    }
    ~stderr_capture() {
        restore();
        if (file_ != nullptr) std::fclose(file_);
    }
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;
    std::string text() {
        restore();
        std::string out;
        // The file shares its offset with the descriptor that wrote to it, so reading has to start
        // over from the beginning.
        std::rewind(file_);
        char buffer[1024];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
        // The error stream is a DOS text stream.
        std::string plain;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
            plain += out[i];
        }
        return plain;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        stream_flush(dos_stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};
