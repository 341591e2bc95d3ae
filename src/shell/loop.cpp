#include "shell/loop.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/input.h"
#include "exec/run.h"
#include "core/options.h"
#include "core/report.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "edit/console_line.h"
#include "edit/line_editor.h"
#include "exec/execute.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "shell/dos_prompt.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/strings.h"
#include "traps/trap.h"
#include "vars/vars.h"

namespace {

// The tree being built from the loop's input, and the node the next line
// continues at; both none between commands.
std::unique_ptr<command_node> pending_root;
command_node* pending_node = nullptr;

// PS2 while a construct is open; else PS1, or the DOS prompt where PROMPT
// is in force. `shown` holds the DOS prompt's text.
const char* prompt(int continuing, std::string& shown) {
    stream_clear_error(dos_stderr);
    const char* text = get_var(continuing ? "PS2" : "PS1");
    const char* codes = continuing ? nullptr : dos_prompt_codes();
    if (codes != nullptr) {
        shown = expand_dos_prompt(codes);
        text = shown.c_str();
    }
    if (text != nullptr) put_stderr(text, 0);
    stream_flush(dos_stderr);
    return text;
}

// The previous line of the command being typed, and whether its lines
// still join into one history entry.
std::string previous_line;
bool joining = false;

bool is_word_nocase(const std::string& word, const char* name) {
    return word.size() == std::strlen(name) && compare_nocase(word.c_str(), name) == 0;
}

// How a line continuing a command joins the history entry of its first
// line: the text between them, so that the joined line runs as the lines
// did. Null where a join would change what they mean: inside quotes, a
// ${ }, a here-document's body, after a % or a comment.
const char* history_separator(const std::string& previous, int state) {
    if (state & (PARSE_LEXICAL | PARSE_PARAM | PARSE_HEREDOC)) return nullptr;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i <= previous.size(); ++i) {
        const char c = i < previous.size() ? previous[i] : ' ';
        if (c == '#' && word.empty()) return nullptr;
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.empty()) return nullptr;
    const std::string& last = words.back();
    const char end = last.back();
    // After an operator, an opening word or a case pattern the new line is
    // only a blank; elsewhere it ended a command.
    if (end == '|' || end == '&' || end == ';' || last == "(" || last == "{") return " ";
    if (is_word_nocase(last, "do") || is_word_nocase(last, "then") || is_word_nocase(last, "else"))
        return " ";
    if (is_word_nocase(last, "in") && words.size() >= 3 && is_word_nocase(words[words.size() - 3], "case"))
        return " ";
    if (end == ')' && (last.size() >= 2 && last.compare(last.size() - 2, 2, "()") == 0)) return " ";
    if (end == ')' && previous.find('(') == std::string::npos) return " ";
    return "; ";
}

// At a terminal the console's line editor reads the line; it takes the keys
// from before the prompt shows. The lines of one command become one history
// entry.
int read_prompted_line(int continuing, std::string& line) {
    std::string shown;
    if (!start_console_line(shell.input_fd)) {
        prompt(continuing, shown);
        return read_line(shell.input_fd, line);
    }
    const char* join_with = nullptr;
    if (continuing == 0) {
        joining = true;
    } else if (joining) {
        join_with = history_separator(previous_line, continuing);
        joining = join_with != nullptr;
    }
    int result = edit_console_line(shell.input_fd, prompt(continuing, shown), line, join_with);
    previous_line = line;
    return result == EDIT_LINE ? READ_LINE : result == EDIT_END_OF_INPUT ? READ_EOF : READ_FAILED;
}

// Ctrl-C at the prompt of an interactive shell throws the pending input away
// and starts afresh on a new line, instead of ending the shell.
void discard_interrupted_input() {
    run_line(nullptr);
    if (shell.prompting) {
        stream_flush(dos_stdout);
        put_stderr("", 1);
    }
    interrupt_pending = 0;
    if (traps.pending) run_pending_traps();
}

}  // namespace

int read_execute_loop() {
    trap_section handlers;
    int continuing = 0;
    // A descriptor above the standard ones is the script the shell opened.
    const std::unique_ptr<script_input> script(new script_input);
    std::string line;
    for (;;) {
        int got;
        {
            safe_point_open safe;
            if (shell.prompting) got = read_prompted_line(continuing, line);
            else if (shell.input_fd > 2 && shell.input_fd != shell.console_fd)
                got = read_script_line(*script, shell.input_fd, line);
            else got = read_line(shell.input_fd, line);
        }
        if (got == READ_FAILED) {
            if (dos_errno == 0 && interrupt_pending && options.interactive) {
                discard_interrupted_input();
                continuing = 0;
                continue;
            }
            // Input that cannot be read is a failure, as it is for a script
            // read by source_script; an interrupt ends the shell quietly.
            if (dos_errno != 0) {
                report_errno(nullptr, "stdin");
                shell.exit_status = 1;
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
    // The shell ends with the status of the last command it ran, so that a
    // failing script is never reported as a success.
    return shell.exit_status;
}

int run_line(const char* line) {
    if (line == nullptr) {
        if (pending_root) free_tree(pending_root.get());
        pending_root.reset();
        pending_node = nullptr;
        return 0;
    }
    trap_section handlers;
    if (options.verbose && line != END_OF_INPUT) put_stderr(line, 1);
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
    return result;
}
