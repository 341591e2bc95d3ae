/*
 * Runs the installed exit_path first, then calls dos_exit with the same status if there is no such
 * hook or it returns.
 */
#include "core/exit.h"

#include "core/options.h"
#include "platform/dos.h"

void (*exit_path)(int status, int signal) = nullptr;

void exit_shell(int status) {
    if (exit_path) exit_path(status, 0);
    dos_exit(status);
}

void exit_on_signal(int signal) {
    // A signal becomes a status above 128: signal 2 gives 130.
    if (exit_path) exit_path(128 + signal, signal);
    dos_exit(128 + signal);
}

void exit_if_noninteractive() {
    if (!options.interactive) exit_shell(1);
}
