#include "core/loop.h"

#include <memory>
#include <string>

#include "core/input.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "edit/console_line.h"
#include "edit/line_editor.h"
#include "exec/execute.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "traps/trap.h"
#include "vars/vars.h"

namespace {

const char end_of_input_mark[] = "";

// The tree being built from the loop's input, and the node the next line
// continues at; both none between commands.
std::unique_ptr<command_node> pending_root;
command_node* pending_node = nullptr;

// Set when the last line given to parse_and_run could not be parsed, so that
// source_script abandons its script after any such line.
bool parse_failed = false;

const char* prompt(int continuing) {
    stream_clear_error(dos_stderr);
    const char* text = get_var(continuing ? "PS2" : "PS1");
    if (text != nullptr) put_stderr(text, 0);
    stream_flush(dos_stderr);
    return text;
}

// At a terminal the console's line editor reads the line; it takes the keys
// from before the prompt shows.
int read_prompted_line(int continuing, std::string& line) {
    if (!start_console_line(input_fd)) {
        prompt(continuing);
        return read_line(input_fd, line);
    }
    int result = edit_console_line(input_fd, prompt(continuing), line);
    return result == EDIT_LINE ? READ_LINE : result == EDIT_END_OF_INPUT ? READ_EOF : READ_FAILED;
}

// Ctrl-C at the prompt of an interactive shell throws the pending input away
// and starts afresh on a new line, instead of ending the shell.
void discard_interrupted_input() {
    run_line(nullptr);
    if (prompting) {
        stream_flush(dos_stdout);
        put_stderr("", 1);
    }
    interrupt_pending = 0;
    if (traps_pending) run_pending_traps();
}

}  // namespace

const char* const END_OF_INPUT = end_of_input_mark;

int read_execute_loop() {
    enter_trap_section();
    int continuing = 0;
    std::string line;
    for (;;) {
        if (safe_point >= 0) safe_point = 1;
        int got = prompting ? read_prompted_line(continuing, line) : read_line(input_fd, line);
        if (safe_point >= 0) safe_point = 0;
        if (got == READ_FAILED) {
            if (dos_errno == 0 && interrupt_pending && option_i) {
                discard_interrupted_input();
                continuing = 0;
                continue;
            }
            // Input that cannot be read is a failure, as it is for a script
            // read by source_script; an interrupt ends the shell quietly.
            if (dos_errno != 0) {
                report_errno(nullptr, "stdin");
                exit_status = 1;
            }
            run_line(nullptr);
            break;
        }
        if (got == READ_EOF) {
            if (continuing) run_line(END_OF_INPUT);
            break;
        }
        continuing = run_line(line.c_str());
    }
    leave_trap_section(false);
    // The shell ends with the status of the last command it ran, so that a
    // failing script is never reported as a success.
    return exit_status;
}

int run_line(const char* line) {
    if (line == nullptr) {
        if (pending_root) free_tree(pending_root.get());
        pending_root.reset();
        pending_node = nullptr;
        return 0;
    }
    enter_trap_section();
    if (option_verbose && line != END_OF_INPUT) put_stderr(line, 1);
    if (!pending_root) {
        pending_root = new_node(nullptr);
        pending_node = pending_root.get();
    }
    int result = 0;
    command_node* next = parse_and_run(line, pending_root.get(), pending_node, 0);
    if (next != nullptr) {
        pending_node = next;
        result = next->parse_state;
    } else {
        pending_root.reset();
        pending_node = nullptr;
    }
    leave_trap_section(false);
    return result;
}

command_node* parse_and_run(const char* line, command_node* root, command_node* current, int nested) {
    command_node* result;
    if (line == END_OF_INPUT) {
        result = finish_input(current);
        if (result == nullptr) {
            free_tree(root);
            return nullptr;
        }
    } else {
        parse_failed = false;
        result = parse_line(line, current, 0);
        if (result == nullptr) {
            parse_failed = true;
            free_tree(root);
            if (errexit_latch && !nested) exit_shell(2);
            // A here-document that could not be set up (its file, its
            // delimiter) leaves its body lines to come as commands: a shell
            // reading a script ends here as it does at a syntax error.
            exit_if_noninteractive();
            return nullptr;
        }
        if (result->parse_state != 0) return result;
    }

    int status;
    if (option_noexec) {
        status = 0;
    } else if (option_hashahead && hashahead_check(root) < 0) {
        exit_status = 1;
        status = 1;
    } else {
        status = execute_list(root, 0);
    }
    errexit_latch = option_errexit;
    free_tree(root);
    parse_failed = false;
    if (status < 0 && dos_errno != 0) report_errno(nullptr, nullptr);
    if ((errexit_latch && status != 0 && !nested) || option_onecmd) exit_shell(status);
    return nullptr;
}

int run_string(const char* text) {
    if (text == nullptr) return 0;
    std::unique_ptr<command_node> tree = parse_string(text);
    if (!tree) return 2;
    int status;
    if (option_noexec) {
        status = 0;
    } else if (option_hashahead && hashahead_check(tree.get()) < 0) {
        status = 1;
    } else {
        status = execute_list(tree.get(), 0);
    }
    errexit_latch = option_errexit;
    free_tree(tree.get());
    // A platform failure (a program that could not start, say) is told here
    // as the read-execute loop tells it, or a -c command would fail silently.
    if (status < 0 && dos_errno != 0) report_errno(nullptr, nullptr);
    return status < 0 ? 1 : status;
}

int source_script(int fd, const char* name, int report_lines) {
    std::int16_t saved_prompting = prompting;
    prompting = 0;
    std::unique_ptr<command_node> root = new_node(nullptr);
    command_node* current = root.get();
    std::int32_t line_number = 0;
    int errors = 0;
    dos_errno = 0;

    std::string line;
    for (;;) {
        int got = read_line(fd, line);
        if (got == READ_EOF) break;
        if (got == READ_FAILED) {
            if (dos_errno != 0) report_errno(nullptr, name);
            ++errors;
            exit_status = 1;
            break;
        }
        if (current == nullptr) current = root.get();
        current = parse_and_run(line.c_str(), root.get(), current, 1);
        ++line_number;
        if (exit_status == 255 || syntax_error_code != 0 || last_error_code != 0 || parse_failed) {
            ++errors;
            if (report_lines) shell_fprintf(dos_stderr, "%k:%ld: %s\n", name, line_number, line.c_str());
            exit_status = 1;
        }
        if (syntax_error_code != 0 || last_error_code != 0 || parse_failed) break;
    }
    parse_and_run(END_OF_INPUT, root.get(), current != nullptr ? current : root.get(), 1);
    if (syntax_error_code != 0) exit_status = 2;
    prompting = saved_prompting;
    return errors;
}
