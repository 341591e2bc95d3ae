// What the DOS commands share: messages in the DOS manner (the offending word
// on one line, the message on the next), default switches from an
// environment variable, single-key answers and the free space of a drive.
#pragma once

#include <cstdint>

#include "support/string_vector.h"

// Indexed by code; slot 0 is empty.
enum : int {
    DOS_MSG_PARAMETER_MISSING = 1,
    DOS_MSG_TOO_MANY_PARAMETERS = 2,
    DOS_MSG_FILE_NOT_FOUND = 3,
    DOS_MSG_INVALID_PARAMETER = 4,
    DOS_MSG_DUPLICATE_NAME = 5,
    DOS_MSG_COPY_ONTO_ITSELF = 6,
    DOS_MSG_INVALID_SWITCH = 7,
};
extern const char* const dos_command_messages[8];

// Codes outside 1-7 print nothing.
void report_command_error(const char* word, int code);
// Prints the text of dos_errno and clears it; a negative dos_errno means the
// error was reported already and prints nothing.
void report_system_error(const char* word);
// The names a command's word matches (DOS name rules): 1 when some, 0 when
// none. A directory that could not be read to its end gives neither "File not
// found" nor a shorter list: the failure is reported and the result is -1.
int match_names(const char* word, string_vector& matches);
// The text of a runtime error number ("" for an unnamed number below 35,
// "Unknown error" from 35 on).
const char* error_text(int code);

// A command's switch parser: reads switches from word 1 on and returns the
// index of the first word that is not a switch, or a negative value after
// reporting a bad one.
using switch_parser = int (*)(int word_count, const string_vector& words);
// Applies the switches held in an environment variable (DIRCMD, COPYCMD).
// Errors are reported, followed by a note on standard output; the command
// goes on with whatever was applied.
void apply_env_switches(const char* command_name, const char* variable_name, switch_parser parser);

// One key without echo: 0-255 (0 also for an extended key of the console,
// read whole), or -1 for Ctrl-C (after printing "^C").
int wait_key();

// md, rd and dtype take exactly one argument; 0 when they got it, else 1
// after reporting.
int check_one_argument(int word_count, const string_vector& words);
// md and rd: the directory operation on that one argument; 0, or 1 after
// reporting.
std::int16_t directory_command(int word_count, const string_vector& words,
                               int (*operation)(const char* path));

// Whether a command's word names a directory. A drive's root has no entry
// of its own to find, so "." or "C:\." there is known by its full path.
bool names_directory(const char* path);

struct free_space_record {
    std::int32_t total_clusters = 0;
    std::int32_t free_clusters = 0;
    std::int32_t bytes_per_cluster = 0;
};
// `path` starts with its drive letter. On failure -1, and the record holds
// 0 clusters of 1024 bytes.
int disk_free_space(const char* path, free_space_record* record);
// "?" when the count is unknown; megabytes with two decimals from 1024 MB.
// No newline.
void print_free_bytes(std::int32_t free_clusters, std::int32_t bytes_per_cluster);
