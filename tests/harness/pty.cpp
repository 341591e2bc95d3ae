/*
 * Runs a child program on a pseudo-terminal and collects what it writes. start forks the child and
 * keeps the master side, through which the input, output and resize calls go. Output is gathered
 * only while a call reads: send, wait_for and finish pull it into output_ through read_some, and
 * wait_for moves consumed_ past each match so that successive waits match in order. A positive
 * pid_ means a child that has not been reaped; finish clears it once the status is known, and the
 * destructor kills a child that is left.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "child.h"
#include "harness.h"

namespace harness {

pty_session::~pty_session() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool pty_session::start(temp_drive& drive, const run_options& options) {
    std::vector<std::string> args = arguments_of(options);
    std::vector<std::string> env = environment_of(drive, options);
    std::vector<char*> argv = pointers_to(args);
    std::vector<char*> envp = pointers_to(env);
    std::string cwd = drive.host_path(options.cwd);

    // Starting from all zeros leaves ECHO off, so text that was sent cannot satisfy a later
    // wait_for.
    termios mode;
    std::memset(&mode, 0, sizeof mode);
    mode.c_iflag = ICRNL;
    mode.c_oflag = 0;  // no CR insertion: the shell writes CR LF itself
    mode.c_cflag = CS8 | CREAD;
    mode.c_lflag = ICANON | ISIG;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = 28;
    mode.c_cc[VERASE] = 127;
    mode.c_cc[VKILL] = 21;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    winsize size{24, 80, 0, 0};

    pid_t pid = forkpty(&master_, nullptr, &mode, &size);
    if (pid < 0) return false;
    // The vectors were built before the fork, so the child only changes directory and executes.
    // Its failures come back through finish as exit status 126 or 127.
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(options.binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
}

// A long text (a paste) does not fit the terminal's buffer at once, and the
// shell stops reading it while its own output waits to be read: what it
// wrote is read meanwhile.
void pty_session::send(const std::string& text) {
    // Without O_NONBLOCK a full terminal buffer would block write here, and nobody would read the
    // child's output. The old flags are put back at the end.
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(master_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            read_some(10);
            continue;
        }
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    fcntl(master_, F_SETFL, flags);
}

bool pty_session::read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    int ready = poll(&fd, 1, timeout_ms);
    if (ready <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the shell has gone
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool pty_session::wait_for(const std::string& text, int timeout_ms) {
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        // The search restarts at consumed_ after each read, so a text split over two reads is
        // still found.
        std::size_t found = output_.find(text, consumed_);
        if (found != std::string::npos) {
            consumed_ = found + text.size();
            return true;
        }
        long left = deadline - now_ms();
        if (left <= 0 || !read_some(static_cast<int>(left))) return false;
    }
}

int pty_session::finish(int timeout_ms) {
    if (pid_ <= 0) return status_;
    long deadline = now_ms() + timeout_ms;
    for (;;) {
        int raw = 0;
        pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            status_ = decode_status(raw);
            // The child can exit with output still in the terminal's buffer; zero-timeout reads
            // collect it before returning.
            while (read_some(0)) {
            }
            return status_;
        }
        long left = deadline - now_ms();
        if (left <= 0) return -1;
        // Drain output so the shell never blocks on a full terminal buffer.
        if (!read_some(left < 50 ? static_cast<int>(left) : 50)) usleep(10000);
    }
}

void pty_session::signal(int number) {
    // The guard matters after finish: pid_ is then -1, and kill(-1) would signal every process it
    // may.
    if (pid_ > 0) kill(pid_, number);
}

void pty_session::resize(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
}

}  // namespace harness
