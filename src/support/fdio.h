// Line helpers and the descriptor helpers that redirections and the DOS
// commands build on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct dos_stream;

int newline_flush(dos_stream* stream);  // 0, or -1 when writing or flushing fails
void put_stdout(const char* s);         // null writes nothing
int newline_stdout();
void put_char_stdout(int c);  // 0 writes nothing
void put_stderr(const char* s, int newline);
// false when the first read gives no byte or a later read fails; end of
// input after some bytes keeps them.
bool read_line_fd(int fd, std::string& line);
// The error number of a failed write of standard output since the last
// clear, which it clears; 0 when none. Writing to a standard output that a
// redirection closed (>&-) only loses the text, as asked, and is no error.
int standard_output_error();

bool prompt_and_read_line(const char* prompt, std::string& line);

// Duplicates behave exactly like the descriptor they were made from.
int dup_keep_mode(int fd);
int dup2_keep_mode(int fd, int target);
int is_descriptor_open(int fd);  // 0 when open, -1 when not
// Moves fd to the highest free number below 20 above it (0, 1, 2 and
// negative numbers stay); returns the descriptor to use. The moved copy is
// private when asked.
int move_descriptor_high(int fd, bool is_private = false);
// A private copy of fd on the highest free number below 20 (above 2), as
// a redirection saves what it replaces. -1 with dos_errno 9 when fd is not
// open.
int save_descriptor(int fd);
// Both fail with dos_errno 0 while an interrupt is pending.
long read_interruptible(int fd, void* buffer, unsigned long n);
// Called when a signal interrupted a read, before the read is tried again:
// the one place where the shell, blocked for input and holding no half-made
// state, may run what the signal asked for.
extern void (*interrupted_read_hook)();

// Set by the console-break handler, cleared on leaving a trap section; reads
// and writes fail while it is set, so a Ctrl-C ends the running list.
extern volatile std::int16_t interrupt_pending;
int write_all(int fd, const void* buffer, unsigned long n);
void close_unless_standard(int fd);  // keeps dos_errno
int open_console_stream(std::int16_t* fd_slot, dos_stream** stream_slot);
