// DOS path helpers over 260-byte buffers (at most 259 characters). Only `\`
// separates components here; `/` is an ordinary character. A drive prefix is
// an ASCII letter and a colon.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/dos.h"  // DOS_PATH_MAX, the size of every path buffer

int drive_letter_of(const char* path);
// 2 with a drive prefix, else 0 (also for null); the letter and the flag are
// optional outputs.
int drive_prefix_length(const char* path, int* letter = nullptr, int* has_drive = nullptr);
// Writes the letter, `:`, then c when c is not 0; returns the terminator.
char* make_drive_prefix(char* buffer, int letter, int c);
// An empty rest after the drive prefix gives a pointer to it, a rest of just
// `\` a pointer past it; anything else null.
const char* bare_drive_or_root(const char* path, int* prefix_length = nullptr);
const char* first_separator(const char* path, int drive_counts);
const char* last_separator(const char* path, int drive_counts);
const char* base_name(const char* path);
// The `\` right after the optional drive prefix, or null.
const char* absolute_part(const char* path);
// "." gives 2, ".." gives 1, anything else 0.
int dot_name_kind(const char* name);
// A `*` or `?` anywhere in the text: the DOS wildcards.
inline bool has_wildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }
// Ends a directory path with exactly one `\` (roots and bare drives stay as
// they are); returns the terminator.
char* terminate_dir_path(char* path);
// dir and name joined by one `\`, cut at 259 characters; returns the terminator.
char* join_path(char* dst, const char* dir, const char* name);
// Copies s at position; -1 with DOS_ERANGE when the result would pass 259
// characters (the buffer is then unchanged). Returns the length of s.
int append_to_path(char* start, char* position, const char* s);
