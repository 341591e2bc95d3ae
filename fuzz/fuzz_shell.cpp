#include "fuzz_shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/state.h"
#include "platform/dos.h"
#include "shell/exit.h"
#include "shell/reset.h"
#include "support/memory.h"

// The sanitizers' runtime calls this before a report ends the process; a
// build without them has none.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

bool started = false;
char drive_root[64];
constexpr const char* DRIVE_PREFIX = "dossh-fuzz-";
// Descriptors held from libFuzzer's start to the first input, so that what
// it opens meanwhile (and keeps: merge and fork control files) lies above
// the shell's twenty, which an input may redirect or close at will.
std::vector<int> held_handles;
// libFuzzer's timer handler: an input may set the shell's own (a trap on
// signal 11), whose default action would end the run with status 1 at the
// next tick and no report. It is put back after every input.
struct sigaction fuzzer_alarm {};
bool fuzzer_owns_alarm = false;
bool open_at_start[DOS_MAX_FD];
int saved_standard[3] = {-1, -1, -1};

// What start-up would have set for a shell that reads commands: it counts as
// interactive, so that errors do not end it.
void set_start_values() {
    options.interactive = 1;
    positional_params = {"dossh"};
    shell.name = "dossh";
}

// Level 0 is the walk's own root, which is kept so that C: stays mounted between inputs. FTW_DEPTH
// visits contents before their directory, so each directory is already empty when its turn comes.
int remove_entry(const char* path, const struct stat*, int, struct FTW* walk) {
    if (walk->level > 0) std::remove(path);
    return 0;
}

void remove_drive() {
    if (drive_root[0] == '\0') return;
    nftw(drive_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    rmdir(drive_root);
}

// A run that ended without its exit handlers (a crash, a timeout, a kill)
// left its drive: named after its process, it goes once that has ended.
void remove_orphan_drives() {
    DIR* dir = opendir("/tmp");
    if (dir == nullptr) return;
    std::vector<std::string> orphans;
    while (dirent* entry = readdir(dir)) {
        const std::size_t prefix = std::strlen(DRIVE_PREFIX);
        if (std::strncmp(entry->d_name, DRIVE_PREFIX, prefix) != 0) continue;
        const long owner = std::strtol(entry->d_name + prefix, nullptr, 10);
        if (owner > 0 && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
            orphans.push_back(std::string("/tmp/") + entry->d_name);
        }
    }
    closedir(dir);
    for (const std::string& path : orphans) {
        nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        rmdir(path.c_str());
    }
}

// The shell makes the host's working directory follow its drives, and
// empties its drive after every input: an artifact libFuzzer writes with a
// relative prefix would land there and go, and a corpus named relatively
// (also the seed lists of fork mode, read between inputs) would not be
// found. Its paths are made absolute.
void make_paths_absolute(int* argc, char*** argv) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return;
    bool prefixed = false;
    const std::string here = std::string(cwd) + "/";
    for (int i = 0; i < *argc; ++i) {
        std::string word = (*argv)[i];
        if (i > 0 && !word.empty() && word[0] != '-' && word[0] != '/') word.insert(0, here);
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="}) {
            const std::size_t length = std::strlen(flag);
            if (word.compare(0, length, flag) != 0) continue;
            if (flag[1] == 'a') prefixed = true;
            if (word.size() == length || word[length] != '/') word.insert(length, here);
        }
        words.push_back(word);
    }
    if (!prefixed)
        words.insert(words.begin() + (words.empty() ? 0 : 1), std::string("-artifact_prefix=") + cwd + "/");
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(words.size());
    *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int fd = 3; fd < DOS_MAX_FD; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0) continue;
        int held = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (held < 0) break;
        held_handles.push_back(held);
    }
    make_paths_absolute(argc, argv);
    return 0;
}

void fuzz_shell_start() {
    if (started) return;
    started = true;
    for (int fd : held_handles) close(fd);
    held_handles.clear();
    sigaction(SIGALRM, nullptr, &fuzzer_alarm);
    fuzzer_owns_alarm = fuzzer_alarm.sa_handler != SIG_DFL && fuzzer_alarm.sa_handler != SIG_IGN;
    install_alloc_failure_handler();
    dos_stack_left();
    connect_layers();
    // No terminal to read from or wait on: CON cannot be opened.
    setsid();
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        close(null_fd);
    }
    remove_orphan_drives();
    std::snprintf(
        drive_root, sizeof drive_root, "/tmp/%s%ld-XXXXXX", DRIVE_PREFIX, static_cast<long>(getpid()));
    if (mkdtemp(drive_root) == nullptr) std::abort();
    std::atexit(remove_drive);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(remove_drive);
    std::string setting = std::string("C=") + drive_root;
    char message[256];
    if (dos_init_drives(setting.c_str(), message, sizeof message) < 0) std::abort();
    dos_select_drive(2);
    dos_chdir("C:\\");
    for (int fd = 0; fd < DOS_MAX_FD; ++fd) open_at_start[fd] = fcntl(fd, F_GETFD) >= 0;
    for (int fd = 0; fd < 3; ++fd) saved_standard[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    set_start_values();
}

void fuzz_shell_reset() {
    reset_shell_state();
    if (fuzzer_owns_alarm) sigaction(SIGALRM, &fuzzer_alarm, nullptr);
    for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
        if (!open_at_start[fd] && fd > 2) close(fd);
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (saved_standard[fd] >= 0) dup2(saved_standard[fd], fd);
    }
    set_start_values();
    dos_select_drive(2);
    dos_chdir("C:\\");
    nftw(drive_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string fuzz_text(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    // The explicit length keeps NUL bytes, which several targets use as separators.
    if (size > limit) size = limit;
    return std::string(reinterpret_cast<const char*>(data), size);
}
