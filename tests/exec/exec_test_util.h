// Captures what the shell writes to its standard output stream.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos.h"

namespace exec_test {

class captured_stdout {
public:
    captured_stdout() {
        stream_flush(dos_stdout);
        saved_ = dup(1);
        file_ = std::tmpfile();
        dup2(fileno(file_), 1);
    }
    ~captured_stdout() {
        if (file_) finish();
    }
    // The text written so far, CR LF pairs turned into LF.
    std::string finish() {
        stream_flush(dos_stdout);
        std::string text;
        lseek(1, 0, SEEK_SET);
        char buffer[1024];
        for (ssize_t n; (n = read(1, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        dup2(saved_, 1);
        close(saved_);
        std::fclose(file_);
        file_ = nullptr;
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            plain += text[i];
        }
        return plain;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace exec_test
