/*
 * Types one file to standard output, reading a byte at a time in ASCII copy mode and writing a
 * line at a time. Bytes gather in a string until a newline sends them to flush_line, and a last
 * line without a newline goes out after the loop.
 */
#include <string>

#include "doscmd/copy.h"
#include "doscmd/doscmd.h"
#include "fs/fs.h"
#include "doscmd/helpers.h"
#include "platform/dos.h"
#include "support/fdio.h"

namespace {

// Lines go straight to descriptor 1, past the output stream.
int flush_line(std::string& line) {
    if (line.empty()) return 0;
    int result = write_all(1, line.data(), line.size());
    line.clear();
    return result;
}

}  // namespace

std::int16_t dtype(int word_count, const string_vector& words) {
    if (check_one_argument(word_count, words)) return 1;
    const char* name = words[1].c_str();
    file_status status;
    int fd = stat_path(name, &status) < 0 ? -1 : dos_open(name, DOS_O_RDONLY);
    if (fd < 0) {
        report_system_error(name);
        return 1;
    }

    // Text still waiting in the stream must go out first, or the lines written past it would
    // appear ahead of it.
    stream_flush(dos_stdout);
    copy_progress progress;
    progress.expected_size = dos_is_char_device(fd) ? -1 : status.size;
    std::string line;
    int result = 0;
    for (;;) {
        char c;
        long n = read_copy_chunk(fd, &c, 1, COPY_ASCII, &progress);
        if (n < 0) {
            result = -1;
            break;
        }
        if (n == 0) break;
        ++progress.bytes_read;
        line += c;
        if (c == '\n' && flush_line(line) < 0) {
            result = -1;
            break;
        }
    }
    if (result == 0) result = flush_line(line);
    // Closing may change dos_errno, so the code left by the failed read or write is kept for the
    // report.
    int saved_errno = dos_errno;
    dos_close(fd);
    if (result == 0) return 0;
    // Ctrl-C leaves dos_errno 0: the user knows why the text stopped.
    if (saved_errno != 0) {
        dos_errno = saved_errno;
        report_system_error(name);
    }
    return 1;
}
