// The builtins that steer execution: `:`, break, continue, return, exec,
// eval, exit, shift and echo, with the option scanner shared by read and
// echo.
#include <string>

#include "builtins/builtins.h"
#include "exec/call.h"
#include "exec/kept_text.h"
#include "exec/run.h"
#include "core/exit.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "exec/program.h"
#include "exec/redirect.h"
#include "parser/heredoc.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/strings.h"
#include "vars/environment.h"

int builtin_options(std::int16_t word_count, const string_vector& words, const char* letters,
                    std::int16_t* first) {
    bool lenient = letters[0] == '-';
    if (lenient) ++letters;
    int remembered = 0;
    std::int16_t i = 1;
    for (; i < word_count; ++i) {
        const std::string& word = words[i];
        if (word[0] != '-') break;
        if (word == "--") {
            ++i;
            break;
        }
        if (word == "-") break;
        bool accepted = false;
        bool operand = false;
        for (std::size_t k = 1; k < word.size(); ++k) {
            unsigned char c = static_cast<unsigned char>(word[k]);
            if (!is_sjis_pair(word.c_str(), k) && sjis_find_char(letters, c)) {
                remembered = c;
                accepted = true;
                continue;
            }
            if (!lenient) {
                report_error(words[0].c_str(), word.c_str(), ERR_BAD_OPTIONS, report_level::prints);
                return -1;
            }
            // Lenient: an unknown letter after a known one drops the rest of
            // the word; as the first letter it makes the word an operand.
            operand = !accepted;
            break;
        }
        if (operand) break;
    }
    if (first) *first = i;
    return remembered;
}

namespace {

// The status word of break, continue, return, exit and shift: -1 after
// "bad number" has been reported.
int number_argument(const command_call& call) {
    const string_vector& words = call.words;
    int n = parse_number(words[1].c_str());
    if (n < 0) report_error(words[0].c_str(), words[1].c_str(), ERR_BAD_NUMBER, report_level::ends_special);
    return n;
}

std::int16_t loop_control(const command_call& call, std::int16_t& count) {
    if (execution.loop_depth == 0) return 1;
    int n = 1;
    if (call.count > 1) {
        const string_vector& words = call.words;
        n = parse_number(words[1].c_str());
        // No loop would ever bring a count of 0 down to rest, so 0 is refused.
        if (n <= 0) {
            report_error(words[0].c_str(), words[1].c_str(), ERR_BAD_NUMBER, report_level::ends_special);
            return 1;
        }
    }
    if (n > execution.loop_depth) n = execution.loop_depth;
    count = static_cast<std::int16_t>(n);
    return 0;
}

command_node* tree_root(command_node* node) {
    while (node->up) node = node->up;
    return node;
}

}  // namespace

std::int16_t builtin_colon(command_call&) { return 0; }

std::int16_t builtin_break(command_call& call) { return loop_control(call, execution.break_count); }

std::int16_t builtin_continue(command_call& call) { return loop_control(call, execution.continue_count); }

std::int16_t builtin_return(command_call& call) {
    const string_vector& words = call.words;
    if (execution.function_depth == 0) {
        report_error(words[0].c_str(), nullptr, ERR_RETURN_OUTSIDE_FUNCTION, report_level::ends_special);
        return 1;
    }
    std::int16_t status = shell.exit_status;
    if (call.count > 1) {
        int n = number_argument(call);
        status = static_cast<std::int16_t>(n < 0 ? 1 : n);
    }
    execution.return_depth = execution.function_depth;
    return status;
}

std::int16_t builtin_exec(command_call& call) {
    if (call.redirections) call.redirections->keep();

    if (call.count > 1) {
        if (options.restricted) {
            report_error(call.words[0].c_str(), call.words[1].c_str(), ERR_RESTRICTED, report_level::prints);
            return 1;
        }
        call.words.erase(call.words.begin());
        --call.count;
        find_heredoc(tree_root(call.node), 1);
        exec_program(call);
    }

    // `exec <file` in an interactive shell makes the file the command input;
    // once descriptor 0 is a terminal again, the console takes over again.
    if (call.redirections && call.node->connector != CONNECTOR_AMPERSAND) {
        if (shell.console_fd >= 0 && shell.input_fd == shell.console_fd && !dos_is_char_device(0)) {
            shell.input_fd = 0;
        } else if (shell.console_fd >= 0 && shell.input_fd == 0 && dos_is_char_device(0)) {
            shell.input_fd = shell.console_fd;
        }
    }
    return 0;
}

std::int16_t builtin_eval(command_call& call) {
    const string_vector& words = call.words;
    std::int16_t count = call.count;
    if (count <= 1) return 0;

    std::string text = words[1];
    for (std::int16_t i = 2; i < count; ++i) {
        text += ' ';
        text += words[i];
    }

    if (std::int16_t status; run_kept_text(text, status)) {
        return last_syntax_error() != 0 ? 2 : shell.exit_status;
    }
    std::unique_ptr<command_node> root = new_node(nullptr);
    command_node* current = parse_and_run(text.c_str(), root.get(), root.get(), 1);
    bool syntax_error = last_syntax_error() != 0;
    // An unfinished construct is ended where the text left it, so that it is
    // reported rather than run half-built.
    parse_and_run(END_OF_INPUT, root.get(), current ? current : root.get(), 1);
    syntax_error = syntax_error || last_syntax_error() != 0;
    free_tree(root.get());
    return syntax_error ? 2 : shell.exit_status;
}

std::int16_t builtin_exit(command_call& call) {
    int status = shell.exit_status;
    if (call.count > 1) {
        int n = number_argument(call);
        status = n < 0 ? 1 : n;
    }
    exit_shell(status);
}

std::int16_t builtin_shift(command_call& call) {
    int n = 1;
    if (call.count > 1) {
        n = number_argument(call);
        if (n < 0) return 1;
    }
    if (n == 0) return 0;
    const std::size_t removed = positional_params.shift(static_cast<std::size_t>(n));
    if (removed < static_cast<std::size_t>(n)) {
        report_error(call.words[0].c_str(), nullptr, ERR_CANNOT_SHIFT, report_level::ends_special);
        return 1;
    }
    return 0;
}

std::int16_t builtin_echo(command_call& call) {
    const string_vector& words = call.words;
    std::int16_t count = call.count;
    int letter = builtin_options(count, words, "-nN", nullptr);
    std::int16_t i = letter > 0 ? 2 : 1;
    stream_clear_error(dos_stdout);
    stream_hold(dos_stdout);
    for (std::int16_t first = i; i < count; ++i) {
        if (i > first) stream_putc(dos_stdout, ' ');
        stream_write(dos_stdout, words[i].data(), words[i].size());
    }
    if (letter == 'N') stream_write(dos_stdout, "\r\n", 2);
    else if (letter != 'n') stream_putc(dos_stdout, '\n');
    stream_flush(dos_stdout);
    // A full disk, say: what was not written is no success.
    if (int error = standard_output_error()) {
        dos_errno = error;
        report_errno(nullptr, words[0].c_str());
        return 1;
    }
    return 0;
}
