// What DOS path names mean before any disk is asked, the same under every
// back end: the device names every directory has, double-byte characters,
// and the lexical form of a path that the kernel's own parsing need not
// understand (one separator at a time, none at the end, "." and ".."
// resolved and held at the root).
#pragma once

#include <cstddef>

// A Shift-JIS lead byte with a valid trail byte after it; the trail byte
// may be a backslash.
bool is_sjis_pair(const char* s);

// Row of the device table (0 is CON) for a component of `length` bytes:
// CON, NUL, AUX, PRN, COM1-COM4 and LPT1-LPT3 in any letter case, with or
// without an extension; -1 for any other name.
int device_name_row(const char* name, std::size_t length);
constexpr int DEVICE_ROW_CON = 0;

// The last component of a path as written (after its drive and its last
// separator; empty after a trailing separator).
const char* last_path_component(const char* path);

// Writes "X:\A\B" for `path`: `drive` is the drive it names (0 = A),
// `current` that drive's current directory as function 47h gives it
// ("" at the root, "A\B" below it), or null when the path starts at the
// root. Empty components and "." go, ".." takes the one before it off
// (and nothing at the root). With `keep_last` the last component stays as
// written, even when it is empty, "." or "..", since a search names an
// entry by it. False when the result would not fit `size` bytes.
bool lexical_dos_path(const char* path, int drive, const char* current, bool keep_last, char* out,
                      std::size_t size);
