// What the DOS back end's own units share. Nothing outside
// src/platform/dos/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/dosint.h"

// The runtime's number for a DOS error code (AX after a failed call).
// `direct` marks the shell's direct calls, which report an unknown drive as
// 19 where the file calls report 18.
int map_dos_error(unsigned code, bool direct = false);
// Sets dos_errno from a failed call and returns -1.
int fail_dos(const dos_regs& r, bool direct = false);
int fail_with(int error);

// A standard stream looks at its handle again after a dup2 or close onto 1
// or 2.
void stream_descriptor_changed(int fd);

// The handles marked private, hidden from a program while it runs.
bool descriptor_private(int fd);
// The umask's owner-write bit decides the read-only attribute of a new file.
unsigned creation_attribute(int mode);

// Set by the console-break handler while a read or write is under way, so
// that the call fails with error 0 instead of being restarted.
extern volatile bool io_in_progress;
extern volatile bool io_interrupted;

// The INT 21h call of a read or write: the console break abandons it.
void interruptible_int21(dos_regs& r);

// The critical error (INT 24h's code: 0 = write-protected, 2 = not ready,
// 8 = sector not found...) that made the last call fail, once: true and the
// code when one came since the last time it was taken.
bool take_critical_error(unsigned* code);

// INT 1Bh (Ctrl-Break from the BIOS) is the shell's stub while the shell is
// in memory; while its image is away the vector found at start-up must be
// there instead (false), and the stub again once the image is back (true).
void break_vector_to_shell(bool shells);

// True once after INT 1Bh noted a Ctrl-Break while the shell ran.
bool take_break_typed();

// The names of the live temporary files, each with its terminator and an
// empty one after the last, in at most `size` bytes; returns the bytes used.
// For a way out that cannot run the shell's own code.
std::size_t temp_file_names(char* out, std::size_t size);

// Runs a program as rt_run does, with the shell's image swapped out of
// conventional memory while it runs when the setting in `environment`
// (DOSSH_SWAP) allows and a place for it is found; otherwise in place.
// `shell_handles` is the job file table as the shell has it, before the
// private handles were hidden from the program.
long swap_run(const char* path, const char* tail_record, std::uint16_t environment_segment,
              const char* const* environment, std::size_t count, const std::uint8_t* shell_handles);

// A write to the console that holds ANSI controls where no driver knows
// them (ANSI.SYS absent): the back end carries them out with the BIOS.
bool console_controls_by_bios(int fd, const void* buffer, unsigned long count);
long write_console_controls(int fd, const void* buffer, unsigned long count);
// Function 40h as dos_write makes it, for text without controls.
long write_plain(int fd, const void* buffer, unsigned long count);
