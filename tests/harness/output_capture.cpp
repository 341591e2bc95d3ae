/*
 * Points a standard descriptor at a temporary file, so that both the shell's stream and direct
 * writes to the descriptor are caught, until restore() or the destructor puts it back.
 */
#include "output_capture.h"

#include <unistd.h>

#include "harness.h"
#include "platform/dos.h"

namespace harness {

namespace {

dos_stream* stream_on(int fd) { return fd == 1 ? dos_stdout : dos_stderr; }

}  // namespace

output_capture::output_capture(int fd) : fd_(fd) {
    stream_flush(stream_on(fd_));
    saved_ = dup(fd_);
    file_ = std::tmpfile();
    dup2(fileno(file_), fd_);
}

output_capture::~output_capture() {
    restore();
    std::fclose(file_);
}

std::string output_capture::text() {
    if (saved_ >= 0) stream_flush(stream_on(fd_));
    std::string out;
    char buffer[1024];
    // pread leaves the offset the descriptor writes at alone.
    off_t at = 0;
    for (ssize_t n; (n = pread(fileno(file_), buffer, sizeof buffer, at)) > 0; at += n)
        out.append(buffer, static_cast<std::size_t>(n));
    return from_crlf(out);
}

void output_capture::restore() {
    if (saved_ < 0) return;
    // Flushed before dup2: text still buffered would otherwise come out on the restored descriptor
    // instead of in the file.
    stream_flush(stream_on(fd_));
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
}

}  // namespace harness
