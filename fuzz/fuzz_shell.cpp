#include "fuzz_shell.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/options.h"
#include "core/state.h"
#include "platform/dos.h"
#include "shell/exit.h"
#include "shell/reset.h"
#include "support/memory.h"

namespace {

bool started = false;
char drive_root[64];
bool open_at_start[DOS_MAX_FD];
int saved_standard[3] = {-1, -1, -1};

// What start-up would have set for a shell that reads commands: it counts as
// interactive, so that errors do not end it.
void set_start_values() {
    options.interactive = 1;
    positional_params = {"dossh"};
    shell.name = "dossh";
}

int remove_entry(const char* path, const struct stat*, int, struct FTW* walk) {
    if (walk->level > 0) std::remove(path);
    return 0;
}

void remove_drive() {
    nftw(drive_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    rmdir(drive_root);
}

}  // namespace

void fuzz_shell_start() {
    if (started) return;
    started = true;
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
    std::strcpy(drive_root, "/tmp/dossh-fuzz-XXXXXX");
    if (mkdtemp(drive_root) == nullptr) std::abort();
    std::atexit(remove_drive);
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
    if (size > limit) size = limit;
    return std::string(reinterpret_cast<const char*>(data), size);
}
