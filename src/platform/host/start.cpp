// What the platform keeps from the start of the process. The signal
// dispositions the host gave the shell are recorded before anything changes
// them, for the programs the shell starts. They live beside `dos_errno`, which
// every user of the platform refers to, so that the record is always made.
#include <malloc.h>
#include <signal.h>

#include "platform/dos.h"
#include "platform/host/host.h"

int dos_errno = 0;

namespace {

struct start_record {
    bool ignored[NSIG] = {};

    start_record() {
        for (int i = 0; i < passed_signal_count; ++i) {
            struct sigaction current;
            if (sigaction(passed_signals[i], nullptr, &current) == 0) {
                ignored[passed_signals[i]] = current.sa_handler == SIG_IGN;
            }
        }
        // DOS has no broken pipes: a failed write is an error, not the end
        // of the shell.
        signal(SIGPIPE, SIG_IGN);
        // Word lists grow and shrink by whole directories: the heap keeps
        // what it has taken rather than giving it back after every command.
        mallopt(M_TRIM_THRESHOLD, 4 << 20);
        mallopt(M_TOP_PAD, 1 << 20);
    }
};

start_record start;

}  // namespace

bool start_disposition_ignored(int host_signal) {
    return host_signal > 0 && host_signal < NSIG && start.ignored[host_signal];
}
