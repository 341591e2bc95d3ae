// What both ways of starting the shell as a child need (run.cpp, pty.cpp):
// its argument and environment vectors, a clock for timeouts and the
// reading of its wait status.
#pragma once

#include <sys/wait.h>
#include <time.h>

#include <string>
#include <vector>

#include "harness.h"

namespace harness {

inline long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

inline std::vector<std::string> arguments_of(const run_options& options) {
    std::vector<std::string> args{options.argv0};
    args.insert(args.end(), options.args.begin(), options.args.end());
    return args;
}

inline std::vector<std::string> environment_of(temp_drive& drive, const run_options& options) {
    std::vector<std::string> env;
    // A case may give its own (malformed) DOSSH_DRIVES.
    if (options.env.count("DOSSH_DRIVES") == 0) env.push_back("DOSSH_DRIVES=" + drive.drives_setting());
    for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
    return env;
}

// For execve: pointers into the strings, then null.
inline std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The exit status, or 128 + the signal that ended the child.
inline int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace harness
