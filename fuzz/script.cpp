// A whole script run by the shell in a drive of its own. Every way out of
// the shell (exit, exec, running out of memory) comes back here, and a
// script that runs too long is stopped as a Ctrl-C would stop it.
//
// The shell owns the signals it maps (SIGINT, SIGABRT, SIGFPE, SIGALRM), so
// libFuzzer's own timeout (SIGALRM) is off for this target (-timeout=0): a
// watchdog thread stops a run that still goes on after 10 seconds, with a
// signal the shell leaves alone, and libFuzzer keeps the input. A script may
// redirect or close any descriptor, so libFuzzer keeps its own standard
// error (no -close_fd_mask); the scripts' output goes to the null device.
#include <fcntl.h>
#include <setjmp.h>
#include <unistd.h>
#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/exit.h"
#include "exec/capture.h"
#include "exec/run.h"
#include "fuzz_shell.h"
#include "platform/dos.h"
#include "support/fdio.h"

namespace {

jmp_buf leave;

[[noreturn]] void come_back(int) { longjmp(leave, 1); }

void come_back_from_exit(int, int) {
    capture_end_all();
    longjmp(leave, 1);
}

void out_of_time(int) { interrupt_pending = 1; }

std::atomic<long long> run_started{0};  // milliseconds, 0 between runs

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void watch() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long long started = run_started.load();
        if (started != 0 && now_ms() - started > 10000) {
            std::fprintf(stderr, "==fuzz_script== a run went on for more than 10 seconds\n");
            __builtin_trap();
        }
    }
}

void set_timer(long first_usec, long then_usec) {
    itimerval timer{};
    timer.it_value.tv_usec = first_usec;
    timer.it_interval.tv_usec = then_usec;
    setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(null_fd);
        fuzz_shell_start();
        dos_set_exit_hook(come_back);
        signal(SIGVTALRM, out_of_time);
        std::thread(watch).detach();
        return true;
    }();
    (void)ready;
    const std::string text = fuzz_text(data, size, 4096);
    exit_path = come_back_from_exit;
    // 200 ms of processor time, then a Ctrl-C every 10 ms until it ends.
    set_timer(200000, 10000);
    run_started = now_ms();
    if (setjmp(leave) == 0) run_string(text.c_str());
    run_started = 0;
    set_timer(0, 0);
    fuzz_shell_reset();
    return 0;
}
