#include "shell/exit.h"

#include <memory>
#include <string>
#include <utility>

#include "core/exit.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "edit/completion.h"
#include "edit/console_line.h"
#include "exec/capture.h"
#include "exec/command_output.h"
#include "exec/compound.h"
#include "exec/function.h"
#include "exec/kept_text.h"
#include "exec/hash.h"
#include "exec/hashahead.h"
#include "exec/redirect.h"
#include "exec/run.h"
#include "expand/expand.h"
#include "parser/parser.h"
#include "platform/dos.h"
#include "shell/builtin_table.h"
#include "shell/dos_prompt.h"
#include "shell/loop.h"
#include "support/fdio.h"
#include "support/strings.h"
#include "traps/trap.h"
#include "vars/environment.h"
#include "vars/vars.h"

namespace {

// The one place that decides what a report means: a syntax error ends a
// script (at once under errexit); any error that does more than print leaves
// the running loops, and outside a subshell one that ends a script (or a
// special command) ends a non-interactive shell.
void apply_report_policy(report_kind kind, report_level level) {
    if (kind == report_kind::syntax) {
        shell.exit_status = STATUS_SYNTAX_ERROR;
        if (shell.errexit_latch) exit_shell(STATUS_SYNTAX_ERROR);
        exit_if_noninteractive();
        return;
    }
    if (level == report_level::prints) return;
    execution.break_count = execution.loop_depth;
    const bool ends = level == report_level::ends_script ||
                      (level == report_level::ends_special && execution.special_command);
    if (execution.subshell_depth == 0 && ends) exit_if_noninteractive();
}

// Pending traps and the exit trap, then everything is released.
void final_traps() {
    int saved_errno = dos_errno;
    // The shell may be leaving from inside a pipeline stage, a command
    // substitution or a here-document: their temporary files go first, and
    // the exit trap writes where the shell's own output went.
    capture_end_all();
    run_pending_traps();
    std::unique_ptr<std::string> action = take_exit_trap();
    if (action && !action->empty()) run_string(action->c_str());
    leave_trap_section(true);
    release_functions();
    release_kept_texts();
    dos_errno = saved_errno;
}

void leave_shell(int status, int signal) {
    // A failure reported on the way out (a temporary file that cannot be
    // removed, an exit trap that exits) comes back here: the shell ends
    // at once instead of leaving a second time.
    static bool leaving = false;
    if (leaving) dos_exit(status);
    leaving = true;
    if (signal != 0) {
        final_traps();
        dos_signal(signal, DOS_SIG_DFL);
        dos_raise(signal);
    }
    run_line(nullptr);
    // The exit trap's $? is the status the shell ends with, also after `exit N`.
    shell.exit_status = static_cast<std::int16_t>(status);
    final_traps();
    save_console_history();
    dos_exit(status);
}

// Setting a variable drops a function of the same name; PS1 set by anyone
// takes the DOS prompt out of force.
void variable_set(const char* name, int length) {
    remove_function(name, length);
    if (length == 3 && name[0] == 'P' && name[1] == 'S' && name[2] == '1') ps1_was_set();
}

// A new PATH makes the remembered commands stale.
void path_changed() { hash_discard(); }

}  // namespace

void connect_layers() {
    report_policy = apply_report_policy;
    exit_path = leave_shell;
    trap_action_runner = run_string;
    interrupted_read_hook = run_traps_at_interrupted_read;
    parser_hooks.check_text = hashahead_check;
    variable_changes.any_name = variable_set;
    variable_changes.path = path_changed;
    install_builtin_lookup(find_builtin);
    builtin_name_hook = builtin_name;
    expansion_hooks.command_subst_hook = capture_command_output;
}
