// The one way out of the shell. The exit path itself (the pending tree
// dropped, the exit trap run once, temporary files removed) belongs to the
// layer that owns the read-execute loop, which installs it at start-up;
// without it the process ends at once.
#pragma once

// `signal`: 0, or the fatal signal that ends the shell, whose default
// action is raised once the exit trap has run.
extern void (*exit_path)(int status, int signal);

// The code the process ends with: the low byte of the status, except that a
// status word whose low byte is 0 but which tells of a console break (130)
// or a critical error (1) never ends as a success.
int process_exit_code(int status);
[[noreturn]] void exit_shell(int status);
[[noreturn]] void exit_on_signal(int signal);
// Ends the shell with status 1 unless it is interactive.
void exit_if_noninteractive();
