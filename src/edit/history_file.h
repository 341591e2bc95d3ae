// The history kept in a file between sessions: one entry per line, DOS
// text. Shells that end at the same moment take turns through a lock file
// beside it, and each writes a new file that replaces the old one only when
// complete, merging what the others wrote meanwhile.
#pragma once

#include "edit/history.h"

// Appends the file's lines to the history (not as this session's). A file
// that does not exist gives 0; -1 when it cannot be read.
int history_load(history& lines, const char* path);
// Whether the file could be written when the shell ends: its folder exists
// and it is neither a directory nor read-only. 0, or -1 with dos_errno.
int history_check(const char* path);
// The file's lines as they are now, then this session's added lines, at
// most HISTORY_LIMIT of them. 0, or -1 with dos_errno.
int history_save(const history& lines, const char* path);
