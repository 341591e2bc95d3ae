// Temporary files: pipeline stages, command-substitution output and
// here-document texts. The platform makes them (dos_create_temp); the shell
// holds a handle, never a name, and reads a file back through it.
//
// Making a file costs more than keeping one on most hosts, so a few files
// whose text is no longer read are kept and handed out again: a taken file
// may still hold an older text until finish_temp_text cuts it.
#pragma once

// A new, empty temporary file open for reading and writing, private and on
// a high handle. -1 on failure, with dos_errno set.
int make_temp_file();

// A temporary file to write a text into from its start: a kept one when
// one is free, else a new one. -1 on failure.
int take_temp_file();
// The text written from the start of a taken file is `length` bytes long:
// whatever an older text left after it goes, and the file is rewound for
// reading. 0 or -1.
int finish_temp_text(int fd, long length);
// The text is no longer read: the file is kept for the next one, or closed.
void give_back_temp_file(int fd);
// The file is handed over for good (a descriptor keeps reading it): it is
// never handed out again. The caller's handle stays open.
void forget_temp_file(int fd);

// The shell is ending or being replaced: whatever the platform still keeps
// for temporary files goes.
void remove_temp_files();
