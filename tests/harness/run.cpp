/*
 * Runs the shell once without a terminal and returns its output, errors and exit status. run_shell
 * prepares the arguments, environment and input, forks, and then reads both output pipes in one
 * poll loop until both close or the deadline passes. The child goes through exec_shell and never
 * returns to the test code. run_command and run_stdin only fill in the options and hand over to
 * run_shell.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "child.h"
#include "harness.h"

namespace harness {

namespace {

// Runs in the child after its descriptors 1 and 2 are the pipes, so the perror texts end up in
// run_result::err beside status 126 or 127. _exit skips the parent's exit handlers and stdio
// flushing.
[[noreturn]] void exec_shell(temp_drive& drive, const run_options& options, std::vector<std::string>& args,
                             std::vector<std::string>& env) {
    std::string cwd = drive.host_path(options.cwd);
    if (chdir(cwd.c_str()) != 0) {
        std::perror(cwd.c_str());
        _exit(126);
    }
    std::vector<char*> argv = pointers_to(args);
    std::vector<char*> envp = pointers_to(env);
    execve(options.binary.c_str(), argv.data(), envp.data());
    std::perror(options.binary.c_str());
    _exit(127);
}

}  // namespace

run_result run_shell(temp_drive& drive, const run_options& options) {
    run_result result;
    // Everything the child needs is built before fork.
    std::vector<std::string> args = arguments_of(options);
    std::vector<std::string> env = environment_of(drive, options);

    // Standard input is a regular file outside the drives (or /dev/null), so
    // the shell sees what a redirected DOS program would.
    std::string input_path = "/dev/null";
    if (options.has_stdin) {
        input_path = drive.base() + "/stdin";
        FILE* file = std::fopen(input_path.c_str(), "wb");
        if (file != nullptr) {
            std::fwrite(options.stdin_text.data(), 1, options.stdin_text.size(), file);
            std::fclose(file);
        }
    }
    // Opened afresh for reading, so the child starts at offset 0. O_CLOEXEC closes the original
    // descriptors on exec, while the dup2 copies on 0, 1 and 2 do not carry the flag and stay
    // open.
    int input = open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
    int out_pipe[2], err_pipe[2];
    if (input < 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        std::perror("run_shell");
        return result;
    }

    pid_t pid = fork();
    if (pid == 0) {
        // A session of its own has no controlling terminal, so CON never
        // opens the terminal ctest was started from: a case behaves the same
        // from a terminal as in CI.
        setsid();
        dup2(input, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        exec_shell(drive, options, args, env);
    }
    // The parent must drop its write ends, or the pipes would never report end of file and the
    // loop would run to the deadline.
    close(input);
    close(out_pipe[1]);
    close(err_pipe[1]);

    // Both pipes are polled together; reading one to its end first could stall a child that has
    // filled the other.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    long deadline = now_ms() + options.timeout_seconds * 1000L;
    while (open_count > 0) {
        long left = deadline - now_ms();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores a negative descriptor, so the finished pipe stays in the array
                // while the other one is read.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = decode_status(raw);
    return result;
}

run_result run_command(temp_drive& drive, const std::string& text) {
    run_options options;
    options.args = {"-c", text};
    return run_shell(drive, options);
}

run_result run_stdin(temp_drive& drive, const std::string& text) {
    run_options options;
    options.has_stdin = true;
    options.stdin_text = text;
    return run_shell(drive, options);
}

}  // namespace harness
