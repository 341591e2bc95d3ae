// Temporary files: pipeline stages, command-substitution output and
// here-document bodies. Each is "TM" plus six characters in the root of the
// current drive.
#pragma once

#include <cstdint>

// A new, empty file opened for writing exclusively; its name goes into
// `buffer` (260 bytes). -1 on failure, with dos_errno set.
int make_temp_file(char* buffer);
// 0 .. n-1 from a 16-bit generator seeded with the process number.
std::uint16_t temp_random(std::uint16_t n);

// Deletes a temporary file made by make_temp_file (as dos_unlink does) and
// forgets it.
int remove_temp_file(const char* name);
// Deletes every temporary file still there: the shell is ending, maybe in
// the middle of the command whose tree owns them.
void remove_temp_files();
