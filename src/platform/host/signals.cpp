// Signals in DOS's numbering: 2 console break (SIGINT), 6 abort, 8 divide
// fault (SIGFPE) and 11 alarm. A handler runs once: the disposition goes back
// to the default before it is called. The default action is DOS's: the
// program ends with status 1 (3 for signal 6).
#include <signal.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

struct signal_row {
    int dos;
    int host;
};

constexpr signal_row signal_table[] = {
    {DOS_SIGINT, SIGINT}, {DOS_SIGABRT, SIGABRT}, {DOS_SIGFPE, SIGFPE}, {DOS_SIGALRM, SIGALRM}};
constexpr int SIGNAL_ROWS = sizeof signal_table / sizeof signal_table[0];

// Markers for the special dispositions; their bodies differ so that no
// optimisation can fold them into one address.
void ignore_marker(int) {}
void error_marker(int) { dos_errno = DOS_EINVAL; }

volatile dos_signal_handler installed[SIGNAL_ROWS] = {};
bool known[SIGNAL_ROWS] = {};

// What the host has for each signal, as the shell last set it: the host
// action only changes between ignoring and the entry below (which also
// stands for the default), so most installations need no host call.
enum : int { HOST_UNKNOWN, HOST_IGNORE, HOST_ENTRY };
int host_action[SIGNAL_ROWS] = {};

int row_of_dos(int number) {
    for (int i = 0; i < SIGNAL_ROWS; ++i) {
        if (signal_table[i].dos == number) return i;
    }
    return -1;
}

int row_of_host(int host_signal) {
    for (int i = 0; i < SIGNAL_ROWS; ++i) {
        if (signal_table[i].host == host_signal) return i;
    }
    return -1;
}

[[noreturn]] void default_action(int number) {
    restore_console_mode();
    if (number == DOS_SIGFPE) {
        static const char text[] = "Floating exception\r\n";
        (void)!write(2, text, sizeof text - 1);
    }
    _exit(number == DOS_SIGABRT ? 3 : 1);
}

void host_entry(int host_signal) {
    int row = row_of_host(host_signal);
    if (row < 0) return;
    dos_signal_handler handler = installed[row];
    installed[row] = DOS_SIG_DFL;
    if (handler == DOS_SIG_DFL) default_action(signal_table[row].dos);
    if (handler != DOS_SIG_IGN) handler(signal_table[row].dos);
}

// Until the shell first installs a handler, the host has what it had when
// the process started (recorded then).
void learn_host_disposition(int row) {
    if (known[row]) return;
    const bool ignored = start_disposition_ignored(signal_table[row].host);
    installed[row] = ignored ? DOS_SIG_IGN : DOS_SIG_DFL;
    host_action[row] = ignored ? HOST_IGNORE : HOST_UNKNOWN;
    known[row] = true;
}

struct sigaction host_action_for(dos_signal_handler handler) {
    struct sigaction action {};
    action.sa_handler = handler == DOS_SIG_IGN ? SIG_IGN : host_entry;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: an interrupted read or write fails
    return action;
}

struct sigaction saved_break[2];
int break_ignored = 0;

struct sigaction saved_overlay[passed_signal_count];

}  // namespace

const dos_signal_handler DOS_SIG_DFL = nullptr;
const dos_signal_handler DOS_SIG_IGN = ignore_marker;
const dos_signal_handler DOS_SIG_ERR = error_marker;

dos_signal_handler dos_signal(int signal, dos_signal_handler handler) {
    int row = row_of_dos(signal);
    if (row < 0 || handler == DOS_SIG_ERR) {
        dos_errno = DOS_EINVAL;
        return DOS_SIG_ERR;
    }
    learn_host_disposition(row);
    dos_signal_handler previous = installed[row];
    installed[row] = handler;
    const int wanted = handler == DOS_SIG_IGN ? HOST_IGNORE : HOST_ENTRY;
    if (host_action[row] != wanted) {
        struct sigaction action = host_action_for(handler);
        sigaction(signal_table[row].host, &action, nullptr);
        host_action[row] = wanted;
    }
    return previous;
}

int dos_raise(int signal) {
    int row = row_of_dos(signal);
    if (row < 0) return fail_with(DOS_EINVAL);
    return raise(signal_table[row].host) == 0 ? 0 : fail_with(DOS_EINVAL);
}

// The host's signals arrive by themselves.
void dos_poll_break() {}

void dos_ignore_console_break(bool ignore) {
    const int signals[2] = {SIGINT, SIGQUIT};
    if (ignore) {
        if (break_ignored++ > 0) return;
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i) sigaction(signals[i], &action, &saved_break[i]);
    } else if (break_ignored > 0 && --break_ignored == 0) {
        for (int i = 0; i < 2; ++i) sigaction(signals[i], &saved_break[i], nullptr);
    }
}

void prepare_overlay_signals(bool undo) {
    static sigset_t saved_mask;
    if (undo) {
        for (int i = 0; i < passed_signal_count; ++i)
            sigaction(passed_signals[i], &saved_overlay[i], nullptr);
        sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
        return;
    }
    for (int i = 0; i < passed_signal_count; ++i) {
        struct sigaction action {};
        action.sa_handler = start_disposition_ignored(passed_signals[i]) ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(passed_signals[i], &action, &saved_overlay[i]);
    }
    sigset_t empty;
    sigemptyset(&empty);
    sigprocmask(SIG_SETMASK, &empty, &saved_mask);
}
