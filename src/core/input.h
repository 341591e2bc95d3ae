// Reading command text from a descriptor so that the descriptor position
// stays just after what the shell has consumed and a program started from a
// script finds the rest of it unread: a file is read ahead and the position
// put back after the line at once; anything without a position (a device,
// a pipe) is read one byte per request.
#pragma once

#include <cstdint>
#include <string>

// The next byte (0..255); 256 at end of file; negative when the read fails
// or is interrupted.
int read_byte(int fd);

// read_line results. READ_EOF stands for the single end-of-input line: an
// empty line read from input is READ_LINE with an empty text.
enum : int { READ_FAILED = -1, READ_EOF = 0, READ_LINE = 1 };

// The next line without its newline (and without one carriage return before
// it). A Ctrl-Z ends the input, as it ends a DOS text file: what stands
// before it on its line is the last line.
int read_line(int fd, std::string& line);
// A script the shell opened for itself: no program reads its handle, so it
// is read a block at a time into a buffer of its own, with no seek back
// after each line. One record per script being read; it follows one handle.
#ifdef DOSSH_SMALL_MEMORY
constexpr unsigned SCRIPT_BLOCK = 512;
#else
constexpr unsigned SCRIPT_BLOCK = 4096;
#endif
struct script_input {
    int fd = -1;
    unsigned next = 0;
    unsigned end = 0;
    bool ended = false;  // a Ctrl-Z was read: the script ends there
    char buffer[SCRIPT_BLOCK];
};
// As read_line, from `input`'s buffer; a handle other than the one the
// buffer followed starts it afresh.
int read_script_line(script_input& input, int fd, std::string& line);

// Everything up to end of file, CR LF pairs turned into LF. false on failure.
bool read_all(int fd, std::string& text);
