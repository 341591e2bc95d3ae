// DOS path helpers over 260-byte buffers (at most 259 characters). Only `\`
// separates components here; `/` is an ordinary character.
#pragma once

#include <cstddef>

constexpr int PATH_BUFFER = 260;

int drive_letter_of(const char* path);
int drive_prefix_length(const char* path, int* letter = nullptr, int* has_drive = nullptr);
char* make_drive_prefix(char* buffer, int letter, int c);
const char* bare_drive_or_root(const char* path, int* prefix_length = nullptr);
const char* first_separator(const char* path, int drive_counts);
const char* last_separator(const char* path, int drive_counts);
const char* base_name(const char* path);
const char* absolute_part(const char* path);
int dot_name_kind(const char* name);
char* terminate_dir_path(char* path);
char* join_path(char* dst, const char* dir, const char* name);
int append_to_path(char* start, char* position, const char* s);
