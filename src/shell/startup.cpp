#include "shell/dos_prompt.h"
#include "shell/startup.h"

#include <cstring>
#include <string>
#include <utility>

#include "exec/run.h"
#include "shell/exit.h"
#include "shell/loop.h"
#include "shell/usage.h"
#include "core/exit.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "fs/fs.h"
#include "exec/function.h"
#include "exec/hash.h"
#include "fs/tempfile.h"
#include "expand/expand.h"
#include "exec/command_output.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/memory.h"
#include "support/path.h"
#include "support/strings.h"
#include "traps/trap.h"
#include "vars/environment.h"
#include "vars/vars.h"

namespace {

const char* environment_value(char** envp, const char* name) {
    std::size_t length = std::strlen(name);
    for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
    }
    return nullptr;
}

// A base name of r or R, after one optional `-`, makes a restricted shell.
bool names_restricted_shell(const char* path) {
    int restricted = 0;
    parse_invocation_prefix(base_name(path), nullptr, &restricted);
    return restricted != 0;
}

void apply_restricted_mode(int candidate) {
    if (!options.restricted) options.restricted = static_cast<std::int16_t>(candidate);
    if (!options.restricted) {
        const char* shell = get_var("SHELL");
        if (shell != nullptr && names_restricted_shell(shell)) options.restricted = 1;
    }
}

void read_profiles() {
    read_profile("\\etc\\profile", 0);
    read_profile("~\\profile.rc", 0);
}

void set_positional_params(int count, char** vector, int first, int offset) {
    positional_params.clear();
    if (shell.prompting && offset == 0) {
        positional_params.push_back(shell.name);
    } else if (first < count) {
        if (offset == 1) positional_params.push_back(shell.name);
        checked_count(static_cast<std::size_t>(count - first) + 1);
        for (int i = first; i < count; ++i) positional_params.push_back(vector[i]);
    } else {
        positional_params.push_back(shell.name);
    }
}

void set_default_variables() {
    if (get_var("PATH") == nullptr) {
        set_var_value("PATH", ":", 1);
    } else {
        convert_path_to_colons();
    }
    if (shell.prompting) {
        if (get_var("PS1") == nullptr) {
            set_var_value("PS1", "$ ", 0);
            note_default_ps1();
        }
        if (get_var("PS2") == nullptr) set_var_value("PS2", "> ", 0);
    } else {
        clear_unsettable_name("PS1");
        clear_unsettable_name("PS2");
        unset_var("PS1", 3);
        unset_var("PS2", 3);
    }
    set_var_value("IFS", " \t\n", 0);
    if (options.login) {
        if (get_var("HOME") == nullptr) set_var_value("HOME", "\\", 1);
        if (get_var("SHELL") == nullptr) set_var_value("SHELL", shell.name.c_str(), 1);
    }
}

int open_script(const char* name) {
    int fd = dos_open(name, DOS_O_RDONLY, 0666);
    if (fd >= 0) {
        // Programs the script starts must not inherit the shell's input.
        fd = move_descriptor_high(fd, true);
    }
    return fd;
}

// The script named on the command line becomes the input; -i keeps a
// script that is a character device interactive, on descriptor 0. -1 after
// a message.
int use_script(const char* script) {
    int fd = open_script(script);
    if (fd < 0) {
        shell_fprintf(dos_stderr, "%k: cannot open\n", script);
        return -1;
    }
    if (options.interactive && dos_is_char_device(fd)) {
        if (dos_dup2(fd, 0) < 0) {
            dos_close(fd);
            shell_fprintf(dos_stderr, "%k: cannot open\n", script);
            return -1;
        }
        dos_close(fd);
        shell.input_fd = 0;
    } else {
        shell.input_fd = static_cast<std::int16_t>(fd);
        shell.prompting = 0;
    }
    return 0;
}

// Where commands come from: a -c text, a script, or standard input.
struct command_source {
    bool command_mode = false;      // -c
    const char* command = nullptr;  // its text
    bool from_stdin = false;
};

int choose_input(int count, char** vector, int first, command_source& source) {
    source.command_mode = first == 3;
    if (source.command_mode) {
        shell.prompting = options.interactive;
        source.command = vector[2];
    } else if (first < count && !options.stdin_commands) {
        if (use_script(vector[first]) < 0) return -1;
    } else {
        source.from_stdin = true;
    }
    options.interactive = shell.prompting;
    return 0;
}

// The console; an interactive shell reads its commands from it, so that
// redirecting descriptor 0 inside a command never steals them.
int open_console() {
    if (open_console_stream(&shell.console_fd, &shell.console_stream) < 0) {
        if (shell.prompting) {
            report_errno(nullptr, nullptr);
            return -1;
        }
    }
    if (shell.console_fd >= 0 && shell.input_fd == 0 && dos_is_char_device(0))
        shell.input_fd = shell.console_fd;
    return 0;
}

void set_up_variables(int count, char** vector, int first, int offset) {
    set_positional_params(count, vector, first, offset);
    // The shell's own defaults for PATH and SHELL are no assignments a
    // restricted user makes: -r must not refuse them.
    std::int16_t restricted = options.restricted;
    options.restricted = 0;
    set_default_variables();
    options.restricted = restricted;
}

[[noreturn]] void run_command_text(const char* command) {
    if (options.login) read_profiles();
    if (options.verbose) {
        put_stderr(command, 0);
        stream_flush(dos_stderr);
    }
    int status;
    {
        trap_section handlers;
        status = run_string(command);
    }
    exit_shell(status);
}

// A login shell on a terminal starts in HOME.
void enter_home() {
    const char* home = get_var("HOME");
    if (home == nullptr || change_dir(home) < 0) {
        put_stderr("No directory", 1);
        exit_shell(1);
    }
}

}  // namespace

int shell_entry(int argc, char** argv, char** envp) {
    install_alloc_failure_handler();
    dos_stack_left();
    connect_layers();
    // DOS hands a program its own name with backslashes.
    if (argc > 0) {
        for (char* p = argv[0]; *p != '\0'; ++p) {
            if (*p == '/') *p = '\\';
        }
    }
    // Answered before anything else, whatever the drives are.
    if (argc > 1 && answer_help_or_version(argv[1]) == 0) dos_exit(0);
    char message[256];
    if (dos_init_drives(environment_value(envp, "DOSSH_DRIVES"), message, sizeof message) < 0) {
        shell_fprintf(dos_stderr, "%s\n", message);
        stream_flush(dos_stderr);
        dos_exit(1);
    }
    // Whatever way the shell ends, even out of memory, no temporary file of
    // a pipe, capture or here-document stays in a drive root.
    dos_at_exit(remove_temp_files);
    exit_shell(shell_main(argc, argv, envp));
}

int shell_main(int argc, char** argv, char** envp) {
    load_environment(envp);
    if (start_shell(argc, argv) < 0) return 1;
    shell.exit_status = 0;
    if (options.login) read_profiles();
    read_execute_loop();
    return shell.exit_status;
}

int start_shell(int count, char** vector) {
    // A leading `-` in the name makes a login shell.
    shell.name = count > 0 ? vector[0] : "";
    int login = 0;
    int restricted_candidate = 0;
    parse_invocation_prefix(base_name(shell.name.c_str()), &login, &restricted_candidate);
    if (login) options.login = 1;

    // The terminal test comes before the options, so -i only matters
    // for -c and for a script that is a character device.
    shell.input_fd = 0;
    if (dos_is_char_device(0) && dos_is_char_device(1)) shell.prompting = 1;
    shell.process_number = static_cast<std::int16_t>(dos_process_id());

    int first = parse_option_word(count, vector, 1);
    if (first < 0) return -1;
    shell.errexit_latch = options.errexit;

    command_source source;
    if (choose_input(count, vector, first, source) < 0) return -1;
    if (open_console() < 0) return -1;

    release_functions();
    hash_discard();

    const bool command_mode = source.command_mode;
    int offset = command_mode ? options.stdin_commands : (source.from_stdin ? 1 : 0);
    set_up_variables(count, vector, first, offset);

    record_inherited_handlers();

    // Restricted mode is settled before anything runs, so that
    // `rdossh -c TEXT` is restricted too.
    apply_restricted_mode(restricted_candidate);

    if (command_mode) run_command_text(source.command);
    if (options.login && shell.prompting) enter_home();
    return 0;
}

int read_profile(const char* name, int report_lines) {
    trap_section handlers;
    std::string path = name;
    const char* home = get_var("HOME");
    if (name[0] == '~' && name[1] == '\\' && home != nullptr) {
        char joined[DOS_PATH_MAX];
        join_path(joined, home, name + 2);
        path = joined;
    }
    std::string expanded = expand_trimmed_text(path);

    int result = 0;
    if (!options.no_profiles && absolute_part(expanded.c_str()) != nullptr) {
        int fd = dos_open(expanded.c_str(), DOS_O_RDONLY, 0666);
        if (fd < 0) {
            if (dos_errno == DOS_ENOENT) {
                dos_errno = 0;
            } else {
                report_errno(nullptr, expanded.c_str());
                result = 1;
            }
        } else {
            fd = move_descriptor_high(fd, true);
            // Profiles run unrestricted, with only their own name as $0.
            std::int16_t saved_restricted = options.restricted;
            options.restricted = 0;
            parameter_list saved_params = std::move(positional_params);
            positional_params = string_vector{expanded};
            result = source_script(fd, expanded.c_str(), report_lines);
            positional_params = std::move(saved_params);
            options.restricted = saved_restricted;
            dos_close(fd);
        }
    }
    return result;
}
