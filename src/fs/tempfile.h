// Temporary files: pipeline stages, command-substitution output and
// here-document texts. The platform makes them (dos_create_temp); the shell
// holds a handle, never a name, and reads a file back through it.
#pragma once

// A new, empty temporary file open for reading and writing, private and on
// a high handle. -1 on failure, with dos_errno set.
int make_temp_file();

// The shell is ending or being replaced: whatever the platform still keeps
// for temporary files goes.
void remove_temp_files();
