// Program start (function 4B00h) in wait and overlay mode. A COM or EXE file
// is a host executable: a native binary or a script with a "#!" line. It gets
// the DOS command tail split by the rules of the Microsoft C runtime, and the
// shell's environment block string for string.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

constexpr std::size_t TAIL_LIMIT = 126;  // 127 bytes less the carriage return
constexpr std::size_t ENVIRONMENT_LIMIT = 32767;

struct program_start {
    std::string host;
    std::vector<std::string> arguments;  // argument 0 is the host name
};

// Blanks and tabs separate; double quotes group and are removed; 2n
// backslashes before a quote give n and the quote toggles grouping, 2n+1 give
// n and a literal quote; other backslashes are literal.
void split_tail(const std::string& tail, std::vector<std::string>& arguments) {
    const char* p = tail.c_str();
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return;
        std::string argument;
        bool quoted = false;
        while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                std::size_t run = 0;
                while (p[run] == '\\') ++run;
                if (p[run] == '"') {
                    argument.append(run / 2, '\\');
                    if (run % 2 == 1) argument += '"';
                    else quoted = !quoted;
                    p += run + 1;
                } else {
                    argument.append(run, '\\');
                    p += run;
                }
            } else if (*p == '"') {
                quoted = !quoted;
                ++p;
            } else {
                argument += *p++;
            }
        }
        arguments.push_back(std::move(argument));
    }
}

bool last_component_has_extension(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; p += is_sjis_pair(p) ? 2 : 1) {
        if (is_dos_separator(*p) || (*p == ':' && p == path + 1)) base = p + 1;
    }
    return std::strchr(base, '.') != nullptr;
}

// 0 when the name is an existing entry that is not a device.
int find_program_file(const std::string& path, std::string& host) {
    host_path target;
    if (resolve_path(path.c_str(), target) < 0 || !target.exists || target.device != DEVICE_NONE) {
        return fail_with(DOS_ENOENT);
    }
    host = target.host;
    return 0;
}

// A host executable begins with the ELF magic or "#!"; anything else is not
// a program for this machine.
int check_program_format(const std::string& host) {
    struct stat info;
    if (stat(host.c_str(), &info) != 0) return fail_from_host();
    if (S_ISDIR(info.st_mode)) return fail_with(DOS_EACCES);
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail_from_host();
    char head[4] = {};
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    bool elf = n == 4 && std::memcmp(head,
                                     "\x7f"
                                     "ELF",
                                     4) == 0;
    bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    if (!elf && !script) return fail_with(DOS_ENOEXEC);
    if (access(host.c_str(), X_OK) != 0) return fail_with(DOS_EACCES);
    return 0;
}

int prepare_start(const char* path, const char* tail, program_start& start) {
    std::string text = tail != nullptr ? tail : "";
    std::size_t carriage_return = text.find('\r');
    if (carriage_return != std::string::npos) text.resize(carriage_return);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.size() > TAIL_LIMIT) return fail_with(DOS_E2BIG);

    if (last_component_has_extension(path)) {
        if (find_program_file(path, start.host) < 0) return -1;
    } else if (find_program_file(std::string(path) + ".com", start.host) < 0 &&
               find_program_file(std::string(path) + ".exe", start.host) < 0) {
        return -1;
    }
    if (check_program_format(start.host) < 0) return -1;

    start.arguments.push_back(start.host);
    split_tail(text, start.arguments);
    return 0;
}

// The environment block holds every string and its terminator, and one more
// terminator, within 32767 bytes (DOS error 10, bad environment).
int check_environment(char* const* environment) {
    std::size_t total = 1;
    for (char* const* p = environment; p != nullptr && *p != nullptr; ++p) total += std::strlen(*p) + 1;
    return total > ENVIRONMENT_LIMIT ? fail_with(DOS_E2BIG) : 0;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

long status_word(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    int host_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (host_signal == SIGINT) return DOS_EXIT_BREAK;
    return DOS_EXIT_SIGNAL + (host_signal & 0xFF);
}

int map_start_error(int host_error) {
    int error = map_host_error(host_error);
    switch (error) {
    case DOS_ENOENT:
    case DOS_E2BIG:
    case DOS_ENOEXEC:
    case DOS_ENOMEM:
    case DOS_EACCES:
        return error;
    default:
        return DOS_EACCES;
    }
}

}  // namespace

long dos_spawn(const char* path, const char* tail, char* const* environment) {
    program_start start;
    if (prepare_start(path, tail, start) < 0 || check_environment(environment) < 0) return -1;
    std::vector<char*> arguments = pointers_to(start.arguments);
    char* empty_environment[] = {nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int i = 0; i < passed_signal_count; ++i) {
        if (!start_disposition_ignored(passed_signals[i])) sigaddset(&defaults, passed_signals[i]);
    }
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The shell's pending output comes before the program's.
    stream_flush_all();
    dos_ignore_console_break(true);
    pid_t child = 0;
    int error = posix_spawn(&child,
                            start.host.c_str(),
                            nullptr,
                            &attributes,
                            arguments.data(),
                            environment != nullptr ? environment : empty_environment);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    if (error == 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    dos_ignore_console_break(false);
    if (error != 0) return fail_with(map_start_error(error));
    return status_word(status);
}

int dos_exec(const char* path, const char* tail, char* const* environment, void (*before_start)()) {
    program_start start;
    if (prepare_start(path, tail, start) < 0 || check_environment(environment) < 0) return -1;
    std::vector<char*> arguments = pointers_to(start.arguments);
    char* empty_environment[] = {nullptr};

    if (before_start != nullptr) before_start();
    stream_flush_all();
    prepare_overlay_signals(false);
    execve(start.host.c_str(), arguments.data(), environment != nullptr ? environment : empty_environment);
    int error = errno;
    prepare_overlay_signals(true);
    return fail_with(map_start_error(error));
}

int dos_process_id() { return static_cast<int>(getpid() & 0x7FFF); }

std::size_t dos_stack_left() {
    static const char* top = nullptr;
    static std::size_t size = 0;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (top == nullptr) {
        top = here;
        // What lies above the first caller (the environment, the frames
        // before it), guard pages and the frames between two checks of the
        // shell (larger under the sanitizers) take their share: a quarter
        // is kept.
        rlimit limit{};
        std::size_t total = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < total)
            total = static_cast<std::size_t>(limit.rlim_cur);
        size = total - total / 4;
    }
    const std::size_t used = top > here ? static_cast<std::size_t>(top - here) : 0;
    return used < size ? size - used : 0;
}

// A sanitizer's leak report runs at a normal exit, after the destructors.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool RUN_DESTRUCTORS_AT_EXIT = true;
#else
constexpr bool RUN_DESTRUCTORS_AT_EXIT = false;
#endif

int dos_at_exit(void (*handler)()) {
    if (std::atexit(handler) != 0 || std::at_quick_exit(handler) != 0) return fail_with(DOS_ENOMEM);
    return 0;
}

namespace {
void (*exit_hook)(int status) = nullptr;
}  // namespace

void dos_set_exit_hook(void (*hook)(int status)) { exit_hook = hook; }

void dos_exit(int status) {
    stream_flush_all();
    if (exit_hook) exit_hook(status);
    // The shell's own memory goes with the process: releasing it piece by
    // piece first would only make the exit slower.
    if (!RUN_DESTRUCTORS_AT_EXIT) std::quick_exit(status & 0xFF);
    std::exit(status & 0xFF);
}
