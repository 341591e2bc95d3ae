#include "exec/run.h"

#include <memory>
#include <string>

#include "core/exit.h"
#include "core/input.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "exec/execute.h"
#include "exec/hashahead.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/format.h"

namespace {

const char end_of_input_mark[] = "";

// Set when the last line given to parse_and_run could not be parsed, so that
// source_script abandons its script after any such line.
bool parse_failed = false;

}  // namespace

const char* const END_OF_INPUT = end_of_input_mark;

tree_run run_tree(command_node* root) {
    tree_run result{0, false};
    if (options.noexec) {
        // Parsed for its syntax only.
    } else if (options.hashahead && hashahead_check(root) < 0) {
        shell.exit_status = 1;
        result.status = 1;
    } else {
        result.status = execute_list(root, 0);
        result.ran = true;
    }
    shell.errexit_latch = options.errexit;
    // A program that could not start, say, is told as the loop tells it, or
    // a -c command would fail silently.
    if (result.status < 0 && dos_errno != 0) report_errno(nullptr, nullptr);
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
            if (shell.errexit_latch && !nested) exit_shell(STATUS_SYNTAX_ERROR);
            // A here-document that could not be set up (its file, its
            // delimiter) leaves its body lines to come as commands: a shell
            // reading a script ends here as it does at a syntax error.
            exit_if_noninteractive();
            return nullptr;
        }
        if (result->parse_state != 0) return result;
    }

    const int status = run_tree(root).status;
    free_tree(root);
    parse_failed = false;
    if ((shell.errexit_latch && status != 0 && !nested) || options.onecmd) exit_shell(status);
    return nullptr;
}

int run_string(const char* text) {
    if (text == nullptr) return 0;
    std::unique_ptr<command_node> tree = parse_string(text);
    if (!tree) return STATUS_SYNTAX_ERROR;
    const int status = run_tree(tree.get()).status;
    free_tree(tree.get());
    return status < 0 ? 1 : status;
}

int source_script(int fd, const char* name, int report_lines) {
    std::int16_t saved_prompting = shell.prompting;
    shell.prompting = 0;
    std::unique_ptr<command_node> root = new_node(nullptr);
    command_node* current = root.get();
    std::int32_t line_number = 0;
    int errors = 0;
    dos_errno = 0;

    // Every caller opened the script for itself.
    const std::unique_ptr<script_input> input(new script_input);
    std::string line;
    for (;;) {
        int got = read_script_line(*input, fd, line);
        if (got == READ_EOF) break;
        if (got == READ_FAILED) {
            if (dos_errno != 0) report_errno(nullptr, name);
            ++errors;
            shell.exit_status = 1;
            break;
        }
        if (current == nullptr) current = root.get();
        current = parse_and_run(line.c_str(), root.get(), current, 1);
        ++line_number;
        if (shell.exit_status == 255 || last_syntax_error() != 0 || shell.last_error_code != 0 ||
            parse_failed) {
            ++errors;
            if (report_lines) shell_fprintf(dos_stderr, "%k:%ld: %s\n", name, line_number, line.c_str());
            shell.exit_status = 1;
        }
        if (last_syntax_error() != 0 || shell.last_error_code != 0 || parse_failed) break;
    }
    parse_and_run(END_OF_INPUT, root.get(), current != nullptr ? current : root.get(), 1);
    if (last_syntax_error() != 0) shell.exit_status = STATUS_SYNTAX_ERROR;
    shell.prompting = saved_prompting;
    return errors;
}
