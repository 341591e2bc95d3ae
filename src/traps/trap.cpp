#include "traps/trap.h"

#include "core/exit.h"
#include "core/report.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "support/fdio.h"
#include "support/format.h"

trap_globals traps;
int (*trap_action_runner)(const char* text) = nullptr;

namespace {
// A fatal signal that arrived untrapped, ending the shell at the next safe
// moment.
volatile std::int16_t fatal_pending = 0;

bool is_trapped(int signal) { return (traps.state[signal] & TRAP_KIND_MASK) == TRAP_KIND_TRAPPED; }

void restore_inherited(int signal) {
    if (traps.inherited[signal] != DOS_SIG_ERR) dos_signal(signal, traps.inherited[signal]);
}

}  // namespace

const trap_entry* find_trap_row(int signal) {
    for (const trap_entry* row = trap_table; row->signal >= 0; ++row) {
        if (row->signal == signal) return row;
    }
    return nullptr;
}

void record_inherited_handlers() {
    for (int s = 0; s < TRAP_SIGNALS; ++s) {
        traps.state[s] = 0;
        traps.action[s].reset();
        // The platform tells the handler in force only by replacing it.
        dos_signal_handler previous = dos_signal(s, DOS_SIG_DFL);
        traps.inherited[s] = previous;
        if (previous != DOS_SIG_ERR) dos_signal(s, previous);
    }
    for (const trap_entry* row = trap_table; row->signal >= 0; ++row) {
        traps.state[row->signal] = row->flags;
    }
    traps.pending = 0;
}

void enter_trap_section() {
    if (++traps.section_depth != 1) return;
    for (const trap_entry* row = trap_table; row->signal >= 0; ++row) {
        bool always = row->flags & (TRAP_ALWAYS_NOT_FATAL | TRAP_ALWAYS);
        bool trapped = is_trapped(row->signal) && (row->flags & TRAP_KIND_MASK) != TRAP_KIND_DEFAULT;
        if (always || trapped) dos_signal(row->signal, row->handler);
    }
}

void leave_trap_section(bool all) {
    int saved_errno = dos_errno;
    // An interrupted prompt leaves the cursor after the typed text; a command
    // substitution's output must not get the newline.
    if (interrupt_pending && shell.prompting && shell.safe_point >= 0 && shell.console_fd >= 0) {
        stream_flush(dos_stdout);
        newline_flush(dos_stderr);
    }
    interrupt_pending = 0;
    if (traps.section_depth > 0) {
        if (all) traps.section_depth = 1;
        if (--traps.section_depth == 0) {
            for (int s = 0; s < TRAP_SIGNALS; ++s) restore_inherited(s);
        }
    }
    dos_errno = saved_errno;
}

void signal_handler(int signal) {
    int saved_errno = dos_errno;
    const trap_entry* row = find_trap_row(signal);
    if (!row) {
        dos_signal(signal, DOS_SIG_DFL);
        dos_errno = saved_errno;
        dos_raise(signal);
        return;
    }
    safe_point_closed in_handler;

    // The handler interrupts whatever the shell was doing, possibly in the
    // middle of an allocation, so it only takes note. Actions and the end of
    // the shell happen at the next interrupted read or command list.
    if (is_trapped(signal)) {
        traps.state[signal] |= TRAP_PENDING;
        traps.pending = 1;
    } else if ((row->flags & TRAP_KIND_MASK) == TRAP_KIND_FATAL && !(row->flags & TRAP_ALWAYS_NOT_FATAL)) {
        fatal_pending = static_cast<std::int16_t>(signal);
        traps.pending = 1;
    }
    // Also when trapped: a trapped Ctrl-C still stops the running list.
    if (signal == DOS_SIGINT) interrupt_pending = 1;

    dos_signal(signal, row->handler);
    dos_errno = saved_errno;
}

void take_program_break() {
    // Outside a trap section the handlers found at start-up are in force.
    if (traps.section_depth > 0) signal_handler(DOS_SIGINT);
}

void run_traps_at_interrupted_read() {
    if (!traps.pending || (!fatal_pending && shell.safe_point != 1)) return;
    safe_point_closed running;
    run_pending_traps();
}

void run_pending_traps() {
    if (!traps.pending) return;
    traps.pending = 0;
    if (fatal_pending) {
        int signal = fatal_pending;
        fatal_pending = 0;
        const trap_entry* row = find_trap_row(signal);
        if (row && row->message[0]) shell_fprintf(dos_stderr, "%s", row->message);
        newline_flush(dos_stderr);
        exit_on_signal(signal);
    }
    for (int s = 0; s < TRAP_SIGNALS; ++s) {
        if (!(traps.state[s] & TRAP_PENDING)) continue;
        traps.state[s] &= ~TRAP_PENDING;
        if (!traps.action[s] || traps.action[s]->empty()) continue;
        // The action may reset its own trap while it runs.
        std::string action = *traps.action[s];
        dos_signal_handler previous = dos_signal(s, DOS_SIG_IGN);
        std::int16_t saved_interrupt = interrupt_pending;
        interrupt_pending = 0;
        // The action is a list of its own: a loop that the same Ctrl-C is
        // ending must not make it skip its commands.
        std::int16_t saved_break = execution.break_count;
        std::int16_t saved_continue = execution.continue_count;
        execution.break_count = 0;
        execution.continue_count = 0;
        if (trap_action_runner) trap_action_runner(action.c_str());
        execution.break_count = saved_break;
        execution.continue_count = saved_continue;
        interrupt_pending = saved_interrupt;
        if (previous != DOS_SIG_ERR) {
            // An action that set or reset its own trap has installed what
            // that trap needs; putting the old handler back would undo it.
            dos_signal_handler during = dos_signal(s, previous);
            if (during != DOS_SIG_IGN && during != DOS_SIG_ERR) dos_signal(s, during);
        }
    }
}

std::int16_t set_traps(std::int16_t count, const std::string* operands) {
    if (count <= 0) return 0;
    const std::string* action = nullptr;
    int first = 0;
    if (parse_number(operands[0].c_str()) < 0) {
        action = &operands[0];
        first = 1;
    }
    for (int i = first; i < count; ++i) {
        const char* operand = operands[i].c_str();
        int signal = parse_number(operand);
        if (signal < 0) {
            report_error(nullptr, operand, ERR_BAD_NUMBER, report_level::ends_special);
            return 1;
        }
        if (signal >= TRAP_SIGNALS) {
            report_error(nullptr, operand, ERR_BAD_TRAP, report_level::ends_special);
            return 1;
        }
        if (signal == 0) {
            traps.state[0] = action ? TRAP_KIND_TRAPPED : 0;
            if (action) traps.action[0] = std::make_unique<std::string>(*action);
            else traps.action[0].reset();
            continue;
        }
        const trap_entry* row = find_trap_row(signal);
        if (!row || (row->flags & TRAP_UNTRAPPABLE)) {
            report_error(nullptr, operand, ERR_BAD_TRAP, report_level::ends_special);
            return 1;
        }
        // Nothing may arrive half-way through the change.
        dos_signal(signal, DOS_SIG_IGN);
        traps.action[signal].reset();
        if (!action) {
            traps.state[signal] = row->flags;
            // A row whose handler every trap section installs gets it back
            // inside one, or an untrapped ALRM would no longer end the shell
            // with its message once it had been trapped.
            bool shells_own = (row->flags & TRAP_ALWAYS_NOT_FATAL) ||
                              ((row->flags & TRAP_ALWAYS) && traps.section_depth > 0);
            if (shells_own) dos_signal(signal, row->handler);
            else restore_inherited(signal);
        } else {
            traps.state[signal] = TRAP_KIND_TRAPPED;
            traps.action[signal] = std::make_unique<std::string>(*action);
            bool platform_default = (row->flags & TRAP_KIND_MASK) == TRAP_KIND_DEFAULT;
            dos_signal(signal, platform_default ? DOS_SIG_DFL : row->handler);
        }
    }
    return 0;
}

void list_traps() {
    for (int s = 0; s < TRAP_SIGNALS; ++s) {
        if (!is_trapped(s)) continue;
        shell_printf("%d: %k\n", s, traps.action[s] ? traps.action[s]->c_str() : "");
    }
}

std::unique_ptr<std::string> take_exit_trap() {
    if (!is_trapped(0)) return nullptr;
    traps.state[0] = 0;
    return std::move(traps.action[0]);
}
