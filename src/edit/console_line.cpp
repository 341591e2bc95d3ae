#include "edit/console_line.h"

#include "core/report.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "edit/completion.h"
#include "edit/history_file.h"
#include "edit/keys.h"
#include "edit/line_editor.h"
#include "fs/fs.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/path.h"
#include "vars/vars.h"

namespace {

line_editor console_editor;
bool history_started = false;
// HISTFILE as it was when the history was read, and the file it named then,
// so that a change of directory does not move the file.
std::string history_name;
char history_path[DOS_PATH_MAX];
// The HISTFILE whose failure was reported already: once is enough.
std::string reported_name;

void report_history_failure(const char* name) {
    if (reported_name == name) return;
    reported_name = name;
    report_errno(nullptr, name);
}

int console_key(void* context) {
    int fd = *static_cast<int*>(context);
    safe_point_open safe;
    int key = KEY_FAILED;
    for (;;) {
        if (interrupt_pending) {
            dos_errno = 0;
            break;
        }
        if (dos_end_requested()) {
            // The terminal has gone, or the shell is told to end: what was
            // typed in this session is kept first.
            save_console_history();
            dos_end_as_requested();
        }
        key = dos_console_key(fd);
        // 256 is the closed console; an extended key is read whole here, so
        // that a scan code (0 for a key the console could not name) is never
        // taken for it.
        if (key == 256) {
            key = KEY_END_OF_INPUT;
        } else if (key == 0) {
            int scan_code = dos_console_key(fd);
            key = scan_code > 0 && scan_code < 256 ? KEY_EXTENDED + scan_code : KEY_UNKNOWN;
        }
        if (key >= 0 || dos_errno != 0) break;
        if (dos_console_resized()) {
            key = KEY_RESIZED;
            break;
        }
        // As at a plain prompt, a trapped signal's action runs at once.
        if (interrupted_read_hook) interrupted_read_hook();
    }
    return key;
}

void console_write(void*, const char* text, std::size_t length) {
    while (length > 0) {
        long written = dos_write(2, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

int console_columns(void* context) { return dos_console_columns(*static_cast<int*>(context)); }
int console_rows(void* context) { return dos_console_rows(*static_cast<int*>(context)); }

const char* history_file_for(const char* name) {
    if (name == history_name) return history_path;
    static char path[DOS_PATH_MAX];
    return canonical_path(name, path);
}

void start_history() {
    history_started = true;
    console_editor.complete = find_completions;
    const char* name = get_var("HISTFILE");
    if (name == nullptr || *name == '\0') return;
    // A file the shell could not write at its end is told of now, before
    // the history typed into it is lost.
    if (canonical_path(name, history_path) == nullptr) {
        report_history_failure(name);
        return;
    }
    history_name = name;
    if (history_load(console_editor.lines, history_path) < 0 || history_check(history_path) < 0) {
        report_history_failure(name);
    }
}

}  // namespace

// The console gets the editor when it is a terminal on which the prompt is
// seen too: the error stream goes to the console, not to NUL or a file.
bool start_console_line(int fd) {
    unsigned error_stream = 0;
    bool usable = shell.prompting && fd == shell.console_fd && fd >= 0 &&
                  dos_device_info(2, &error_stream) == 0 && (error_stream & DOS_DEVICE_CONSOLE_OUT) &&
                  dos_console_raw(fd, true) == 0;
    if (usable && !history_started) start_history();
    return usable;
}

int edit_console_line(int fd, const char* prompt, std::string& line, const char* join_with) {
    edit_console console{&fd, console_key, console_write, console_columns, console_rows};
    console_editor.join_with = join_with;
    int result = edit_line(console_editor, console, prompt, line);
    console_editor.join_with = nullptr;
    int error = dos_errno;
    dos_console_raw(fd, false);
    if (result == EDIT_BREAK) {
        // The key the terminal no longer turns into the console break.
        {
            safe_point_open safe;
            dos_raise(DOS_SIGINT);
            if (interrupted_read_hook) interrupted_read_hook();
        }
        dos_errno = 0;
        return EDIT_FAILED;
    }
    dos_errno = error;
    return result;
}

void save_console_history() {
    const char* name = get_var("HISTFILE");
    if (name == nullptr || *name == '\0' || console_editor.lines.added.empty()) return;
    const char* path = history_file_for(name);
    if (path == nullptr || history_save(console_editor.lines, path) < 0) report_history_failure(name);
}
