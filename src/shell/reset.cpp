/*
 * Resets the shell's global state in one pass by calling each module's own release or reset
 * function and assigning defaults to plain globals, such as -1 for no background process.
 */
#include "shell/reset.h"

#include "core/options.h"
#include "core/state.h"
#include "doscmd/copy.h"
#include "doscmd/dir.h"
#include "exec/capture.h"
#include "exec/function.h"
#include "exec/hash.h"
#include "exec/kept_text.h"
#include "platform/dos.h"
#include "shell/loop.h"
#include "support/fdio.h"
#include "traps/trap.h"
#include "vars/environment.h"
#include "vars/vars.h"

void reset_shell_state() {
    interrupt_pending = 0;
    run_line(nullptr);
    capture_end_all();
    release_functions();
    release_kept_texts();
    take_exit_trap();
    leave_trap_section(true);
    record_inherited_handlers();
    hash_discard();
    reset_variables();
    positional_params.clear();
    background_pid = -1;
    options.reset();
    shell.reset();
    execution.reset();
    dir_state = dir_settings{};
    copy_settings = 0;
    stream_flush(dos_stdout);
    stream_flush(dos_stderr);
    // Cleared after the flushes, so an error mark left by a failing flush does not outlast the
    // reset.
    stream_clear_error(dos_stdout);
    stream_clear_error(dos_stderr);
}
