// The console: a key read without echo (function 07h), and the key-at-a-time
// mode a line editor reads in. A terminal sends the keys DOS calls extended
// (arrows, function keys, Home, Insert ...) as escape sequences; they read
// as DOS reads them, a 0 and then the key's scan code on the next call.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

constexpr int KEY_BREAK = 3;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_HOST_ERASE = 127;   // what a terminal's Backspace sends
constexpr int SEQUENCE_WAIT_MS = 30;  // the rest of a sequence arrives at once

struct key_row {
    const char* sequence;  // after the escape byte
    int scan_code;
};

// CSI and SS3 forms of xterm, the Linux console and rxvt.
constexpr key_row extended_keys[] = {
    {"[A", 0x48},   {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},    {"OA", 0x48},    {"OB", 0x50},
    {"OC", 0x4D},   {"OD", 0x4B},   {"[H", 0x47},   {"[F", 0x4F},    {"OH", 0x47},    {"OF", 0x4F},
    {"[1~", 0x47},  {"[7~", 0x47},  {"[4~", 0x4F},  {"[8~", 0x4F},   {"[2~", 0x52},   {"[3~", 0x53},
    {"[5~", 0x49},  {"[6~", 0x51},  {"OP", 0x3B},   {"OQ", 0x3C},    {"OR", 0x3D},    {"OS", 0x3E},
    {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E},  {"[15~", 0x3F},  {"[17~", 0x40},
    {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44},  {"[[A", 0x3B},   {"[[B", 0x3C},
    {"[[C", 0x3D},  {"[[D", 0x3E},  {"[[E", 0x3F},  {"[1;5D", 0x73}, {"[1;5C", 0x74}, {"[5D", 0x73},
    {"[5C", 0x74},  {"Od", 0x73},   {"Oc", 0x74},   {"[1;5H", 0x77}, {"[1;5F", 0x75},
};

int pending_scan_code = -1;

bool byte_follows(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    return poll(&waiting, 1, SEQUENCE_WAIT_MS) == 1 && (waiting.revents & POLLIN);
}

// After an escape byte on a terminal: the scan code of the sequence, 0 for
// one this table does not know, or -1 for a lone Escape key.
int read_sequence(int fd) {
    if (!byte_follows(fd)) return -1;
    char sequence[8] = {};
    std::size_t length = 0;
    // A sequence is '[' or 'O', then parameters, ended by a letter or '~'.
    while (length + 1 < sizeof sequence && byte_follows(fd)) {
        unsigned char c = 0;
        if (read(fd, &c, 1) != 1) break;
        sequence[length++] = static_cast<char>(c);
        bool introducer =
            (length == 1 && (c == '[' || c == 'O')) || (length == 2 && c == '[' && sequence[0] == '[');
        if (!introducer && ((c >= '@' && c <= '~') || length == 1)) break;
    }
    for (const key_row& row : extended_keys) {
        if (std::strcmp(row.sequence, sequence) == 0) return row.scan_code;
    }
    return 0;
}

// A byte read from the terminal as DOS would deliver the key.
int translate_key(int fd, int key) {
    if (key == KEY_HOST_ERASE) return KEY_BACKSPACE;
    // DOS reads Ctrl-@ as an extended key of its own.
    if (key == 0) {
        pending_scan_code = 3;
        return 0;
    }
    if (key == KEY_ESCAPE) {
        int scan_code = read_sequence(fd);
        if (scan_code >= 0) {
            pending_scan_code = scan_code;
            return 0;
        }
    }
    return key;
}

void make_raw(termios& mode) {
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
}

// The requests to end that raw mode holds until the editor has kept its
// history.
constexpr int end_signals[] = {SIGHUP, SIGTERM};
constexpr int END_SIGNALS = sizeof end_signals / sizeof end_signals[0];

// Raw mode of the line editor: the mode to go back to, and the window-size
// notice and the requests to end it listens to.
struct raw_console {
    int fd = -1;
    termios saved{};
    struct sigaction saved_resize {};
    struct sigaction saved_end[END_SIGNALS] {};
    bool exit_registered = false;
};
raw_console raw_state;
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t end_signal = 0;

void note_resize(int) { window_resized = 1; }
void note_end(int number) { end_signal = number; }

void add_waking_signals(sigset_t& set) {
    sigaddset(&set, SIGWINCH);
    for (int number : end_signals) sigaddset(&set, number);
}

// Waits for a key with the window-size notice held back until the wait
// itself, so that a change just before it still ends the wait. -1 with
// error 0 when a signal or a size change ended it.
int wait_for_key(int fd) {
    sigset_t resize;
    sigset_t previous;
    sigemptyset(&resize);
    add_waking_signals(resize);
    sigprocmask(SIG_BLOCK, &resize, &previous);
    int result = 0;
    if (window_resized || end_signal) {
        dos_errno = 0;
        result = -1;
    } else {
        pollfd waiting{fd, POLLIN, 0};
        if (ppoll(&waiting, 1, nullptr, &previous) < 0) result = fail_from_host();
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

}  // namespace

void restore_console_mode() {
    if (raw_state.fd < 0) return;
    tcsetattr(raw_state.fd, TCSANOW, &raw_state.saved);
    sigaction(SIGWINCH, &raw_state.saved_resize, nullptr);
    for (int i = 0; i < END_SIGNALS; ++i) sigaction(end_signals[i], &raw_state.saved_end[i], nullptr);
    raw_state.fd = -1;
}

int dos_read_key() {
    if (pending_scan_code >= 0) {
        int scan_code = pending_scan_code;
        pending_scan_code = -1;
        return scan_code;
    }
    termios saved;
    if (tcgetattr(0, &saved) != 0) {
        unsigned char c = 0;
        // End of input and a failed read both answer as Ctrl-C, so a
        // question asked of a script or a closed input never hangs.
        return read(0, &c, 1) == 1 ? c : KEY_BREAK;
    }
    termios raw = saved;
    make_raw(raw);
    tcsetattr(0, TCSANOW, &raw);
    unsigned char c = 0;
    int key = read(0, &c, 1) == 1 ? translate_key(0, c) : KEY_BREAK;
    tcsetattr(0, TCSANOW, &saved);
    return key;
}

int dos_console_raw(int fd, bool raw) {
    if (!raw) {
        if (raw_state.fd == fd) restore_console_mode();
        return 0;
    }
    if (raw_state.fd == fd) return 0;
    restore_console_mode();
    termios mode;
    if (tcgetattr(fd, &mode) != 0) return fail_from_host();
    raw_state.saved = mode;
    make_raw(mode);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) return fail_from_host();
    struct sigaction action {};
    action.sa_handler = note_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read returns to redraw
    sigaction(SIGWINCH, &action, &raw_state.saved_resize);
    // A request to end that the shell was started ignoring stays ignored.
    action.sa_handler = note_end;
    for (int i = 0; i < END_SIGNALS; ++i) {
        sigaction(end_signals[i], nullptr, &raw_state.saved_end[i]);
        if (raw_state.saved_end[i].sa_handler != SIG_IGN) sigaction(end_signals[i], &action, nullptr);
    }
    raw_state.fd = fd;
    if (!raw_state.exit_registered) {
        raw_state.exit_registered = true;
        std::atexit(restore_console_mode);
    }
    return 0;
}

int dos_console_key(int fd) {
    if (pending_scan_code >= 0) {
        int scan_code = pending_scan_code;
        pending_scan_code = -1;
        return scan_code;
    }
    if (raw_state.fd == fd && wait_for_key(fd) < 0) return -1;
    unsigned char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (n == 0) return 256;
    if (n < 0) return fail_from_host();  // EINTR maps to error 0
    return translate_key(fd, c);
}

int dos_console_columns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

int dos_console_rows(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return 25;
    return size.ws_row;
}

int dos_console_resized() {
    if (!window_resized) return 0;
    window_resized = 0;
    return 1;
}

int dos_end_requested() { return end_signal != 0; }

void dos_end_as_requested() {
    int number = end_signal != 0 ? end_signal : SIGTERM;
    restore_console_mode();
    ::signal(number, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(number);
    _exit(128 + number);
}

void dos_delay(unsigned milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
