// Signals in DOS's numbering, one-shot handlers, DOS's default actions,
// interrupted reads; and the clock and process number.
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform_fixture.h"

using signals = platform_fixture;

namespace {

// Both are written by count_call and outlive a single test, so a test that counts calls sets calls
// to 0 first.
int calls = 0;
int last_signal = 0;

void count_call(int number) {
    ++calls;
    last_signal = number;
}

}  // namespace

TEST_F(signals, only_the_four_dos_numbers_exist) {
    for (int number : {0, 1, 3, 4, 5, 7, 9, 10, 12, 13, 14, 15, 16, -1}) {
        EXPECT_EQ(dos_signal(number, DOS_SIG_DFL), DOS_SIG_ERR) << number;
        EXPECT_EQ(dos_raise(number), -1) << number;
    }
    for (int number : {DOS_SIGINT, DOS_SIGABRT, DOS_SIGFPE, DOS_SIGALRM}) {
        // The current handler can be learned only by setting another, so the old one is put back
        // two lines below.
        dos_signal_handler previous = dos_signal(number, DOS_SIG_DFL);
        EXPECT_NE(previous, DOS_SIG_ERR) << number;
        dos_signal(number, previous);
    }
}

TEST_F(signals, a_handler_runs_once) {
    calls = 0;
    // The return value is the handler being replaced, which lets the later calls here show what
    // the raise left installed.
    EXPECT_EQ(dos_signal(DOS_SIGALRM, count_call), DOS_SIG_DFL);
    EXPECT_EQ(dos_raise(DOS_SIGALRM), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last_signal, DOS_SIGALRM);
    // Reset before the call: the default is back.
    EXPECT_EQ(dos_signal(DOS_SIGALRM, DOS_SIG_IGN), DOS_SIG_DFL);
    // Ignored, the signal still raises successfully, but the count stays at 1.
    EXPECT_EQ(dos_raise(DOS_SIGALRM), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dos_signal(DOS_SIGALRM, DOS_SIG_DFL), DOS_SIG_IGN);
}

TEST_F(signals, an_interrupted_read_fails_with_error_0) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    calls = 0;
    dos_signal(DOS_SIGALRM, count_call);
    // One shot after 50 ms, as the repeat interval stays zero. The write end of the pipe is open
    // and unused, so the read blocks until SIGALRM arrives.
    itimerval timer{};
    timer.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &timer, nullptr);
    char c;
    EXPECT_EQ(dos_read(ends[0], &c, 1), -1);
    EXPECT_EQ(dos_errno, 0);
    EXPECT_EQ(calls, 1);
    dos_signal(DOS_SIGALRM, DOS_SIG_DFL);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(signals, default_actions_end_the_program_as_dos_does) {
    // This style runs the test binary afresh for each death test instead of only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct row {
        int number;
        int status;
        const char* message;
    };
    // The message is a pattern searched for in standard error, so the empty one accepts any
    // output.
    const row rows[] = {
        {DOS_SIGINT, 1, ""},
        {DOS_SIGABRT, 3, ""},
        {DOS_SIGFPE, 1, "Floating exception"},
        {DOS_SIGALRM, 1, ""},
    };
    for (const row& r : rows) {
        EXPECT_EXIT(
            {
                dos_signal(r.number, DOS_SIG_DFL);
                dos_raise(r.number);
            },
            ::testing::ExitedWithCode(r.status),
            r.message)
            << r.number;
    }
}

TEST_F(signals, local_time_follows_tz) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved_value = saved != nullptr ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    dos_local_time local;
    ASSERT_EQ(dos_localtime(0, &local), 0);
    EXPECT_EQ(local.year, 1970);
    EXPECT_EQ(local.hour, 0);
    // EST5 is five hours behind UTC, so second 0 falls at 19:00 on 31 December 1969, and
    // dos_mktime must turn that back into 0.
    setenv("TZ", "EST5", 1);
    tzset();
    ASSERT_EQ(dos_localtime(0, &local), 0);
    EXPECT_EQ(local.year, 1969);
    EXPECT_EQ(local.hour, 19);
    EXPECT_EQ(dos_mktime(&local), 0);
    if (saved != nullptr) setenv("TZ", saved_value.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(signals, process_id_has_15_bits) {
    // A host number of 40000, for example, becomes 40000 - 32768 = 7232.
    EXPECT_EQ(dos_process_id(), getpid() & 0x7FFF);
    EXPECT_LE(dos_process_id(), 0x7FFF);
    std::int32_t now = dos_time_now();
    // The two clocks are read one after the other, so a second may tick over between them.
    EXPECT_LE(std::abs(now - static_cast<std::int32_t>(std::time(nullptr))), 1);
}

TEST_F(signals, exit_flushes_and_keeps_the_low_byte) {
    EXPECT_EXIT(
        {
            stream_write(dos_stderr, "bye\n", 4);
            dos_exit(0x105);
        },
        ::testing::ExitedWithCode(5),
        "bye\r\n");
}
