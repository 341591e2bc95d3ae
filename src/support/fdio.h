// Line helpers and the descriptor helpers that redirections and the DOS
// commands build on.
#pragma once

#include <cstddef>
#include <string>

struct dos_stream;

int newline_flush(dos_stream* stream);
void put_stdout(const char* s);
int newline_stdout();
void put_char_stdout(int c);
void put_stderr(const char* s, int newline);
// false when the first read gives no byte or a later read fails
bool read_line_fd(int fd, std::string& line);
bool prompt_and_read_line(const char* prompt, std::string& line);

int dup_keep_mode(int fd);
int dup2_keep_mode(int fd, int target);
int is_descriptor_open(int fd);             // 0 when open, -1 when not
int move_descriptor_high(int fd);
long read_interruptible(int fd, void* buffer, unsigned long n);
int write_all(int fd, const void* buffer, unsigned long n);
void close_unless_standard(int fd);
void close_stream_unless_standard(dos_stream* stream);
int open_console_stream(int* fd_slot, dos_stream** stream_slot);
void close_console_stream(int* fd_slot, dos_stream** stream_slot);
