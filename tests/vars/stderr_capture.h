// Test helper: what the shell writes to its error stream.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos.h"

// Captures what is written to the error stream while it lives.
struct stderr_capture {
    stderr_capture() {
        std::fflush(stderr);
        saved = dup(2);
        std::snprintf(path, sizeof path, "/tmp/dossh-vars-XXXXXX");
        int fd = mkstemp(path);
        dup2(fd, 2);
        close(fd);
    }
    std::string text() {
        stream_flush(dos_stderr);
        std::string out;
        int fd = open(path, O_RDONLY);
        char buffer[512];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        close(fd);
        return out;
    }
    ~stderr_capture() {
        stream_flush(dos_stderr);
        dup2(saved, 2);
        close(saved);
        unlink(path);
    }
    int saved;
    char path[64];
};
