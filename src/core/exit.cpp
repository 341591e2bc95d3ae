/*
 * Turns a status word or a fatal signal into a process exit code, lets the installed exit path run
 * first, then ends the process through DOS.
 */
#include "core/exit.h"

#include "core/options.h"
#include "core/state.h"
#include "platform/dos.h"

void (*exit_path)(int status, int signal) = nullptr;

int process_exit_code(int status) {
    // A nonzero low byte wins: 0x0102 gives 2.
    if ((status & 0xFF) != 0) return status & 0xFF;
    switch (status & 0xFF00) {
    case DOS_EXIT_BREAK:
        return STATUS_INTERRUPTED;
    case DOS_EXIT_SIGNAL:
        return 1;
    default:
        return 0;
    }
}

void exit_shell(int status) {
    status = process_exit_code(status);
    if (exit_path) exit_path(status, 0);
    dos_exit(status);
}

void exit_on_signal(int signal) {
    if (exit_path) exit_path(128 + signal, signal);
    dos_exit(128 + signal);
}

void exit_if_noninteractive() {
    if (!options.interactive) exit_shell(1);
}
