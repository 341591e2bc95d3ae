/*
 * Gives each fuzz input the same starting state inside one long-lived process. The first start
 * mounts a temporary host directory as C: and records which descriptors are open, copies of the
 * standard ones and the option values. Each reset undoes an input by going back to that record, so
 * a start must have run before any reset. The directory itself lives until the process exits.
 */
#include "fuzz_shell.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/options.h"
#include "core/state.h"
#include "exec/capture.h"
#include "exec/function.h"
#include "fs/tempfile.h"
#include "platform/dos.h"
#include "shell/exit.h"
#include "support/fdio.h"
#include "support/memory.h"
#include "traps/trap.h"

namespace {

bool started = false;
char drive_root[64];
bool open_at_start[DOS_MAX_FD];
int saved_standard[3] = {-1, -1, -1};
std::int16_t saved_options[OPTION_COUNT];

// Level 0 is the walk's own root, which is kept so that C: stays mounted between inputs. FTW_DEPTH
// visits contents before their directory, so each directory is already empty when its turn comes.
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
    // The copies are numbered 100 or higher, clear of the low descriptors scripts use.
    for (int fd = 0; fd < 3; ++fd) saved_standard[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    options.interactive = 1;
    positional_params = {"dossh"};
    shell.name = "dossh";
    for (int row = 0; row < OPTION_COUNT; ++row) saved_options[row] = *option_table[row].flag;
}

void fuzz_shell_reset() {
    interrupt_pending = 0;
    capture_end_all();
    remove_temp_files();
    release_functions();
    take_exit_trap();
    leave_trap_section(true);
    // Flushed while the input's descriptors are still in place; a failed write here leaves an
    // error that is cleared further down.
    stream_flush(dos_stdout);
    stream_flush(dos_stderr);
    for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
        if (!open_at_start[fd] && fd > 2) close(fd);
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (saved_standard[fd] >= 0) dup2(saved_standard[fd], fd);
    }
    stream_clear_error(dos_stdout);
    stream_clear_error(dos_stderr);
    for (int row = 0; row < OPTION_COUNT; ++row) *option_table[row].flag = saved_options[row];
    shell.exit_status = 0;
    shell.safe_point = 0;
    execution.reset();
    shell.syntax_error_code = 0;
    shell.last_error_code = 0;
    // Drives count from 0 for A:, so 2 is C:. Moving to its root comes before the emptying, which
    // may delete the directory the input was in.
    dos_select_drive(2);
    dos_chdir("C:\\");
    nftw(drive_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string fuzz_text(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    // The explicit length keeps NUL bytes, which several targets use as separators.
    if (size > limit) size = limit;
    return std::string(reinterpret_cast<const char*>(data), size);
}
