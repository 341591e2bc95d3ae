#include "exec/command_output.h"

#include <memory>

#include "core/input.h"
#include "exec/hashahead.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "exec/capture.h"
#include "exec/execute.h"
#include "expand/classify.h"
#include "expand/expand.h"
#include "parser/heredoc.h"
#include "parser/parser.h"
#include "platform/dos.h"

namespace {

// Only empty nodes: the text held no command at all.
bool is_empty_tree(const command_node* root) {
    for (const command_node* node = root; node != nullptr; node = node->next.get()) {
        if (node->body) {
            return false;
        }
    }
    return true;
}

// Keeps safe_point at -1 while the substitution runs, so that a trapped
// signal's action waits instead of running from the handler.
struct unsafe_section {
    std::int16_t saved = shell.safe_point;
    unsafe_section() { shell.safe_point = -1; }
    ~unsafe_section() { shell.safe_point = saved; }
    unsafe_section(const unsafe_section&) = delete;
    unsafe_section& operator=(const unsafe_section&) = delete;
};

}  // namespace

bool capture_command_output(const char* text, std::string& output) {
    // Trap actions wait until the text is in.
    unsafe_section unsafe;
    output.clear();

    // Parse the whole text, then send standard output into a file.
    std::unique_ptr<command_node> tree = parse_string(text);
    dos_errno = 0;
    const int key = capture_begin(nullptr, 1, 1);
    bool failed = key < 0;

    // Run it; a text that does not parse, or holds no command, runs nothing.
    if (!failed) {
        if (!tree) {
            shell.exit_status = STATUS_SYNTAX_ERROR;
        } else if (is_empty_tree(tree.get())) {
            shell.exit_status = 0;
        } else if (options.noexec) {
            failed = true;
        } else if (options.hashahead && hashahead_check(tree.get()) < 0) {
            failed = true;
        } else if (execute_list(tree.get(), 0) < 0) {
            failed = true;
        }
    }

    // The tree goes, its here-document files with it.
    if (tree) {
        find_heredoc(tree.get(), 1);
        tree.reset();
    }
    shell.errexit_latch = options.errexit;

    // Standard output comes back; the file is opened for reading.
    int reader = -1;
    if (!failed) {
        reader = capture_switch(key, shell.exit_status);
    } else if (key >= 0) {
        capture_end(key);
    }

    // No output to read: the capture failed, or the text did not run.
    if (reader < 0) {
        if (dos_errno != 0) {
            report_errno(nullptr, nullptr);
        }
        shell.exit_status = STATUS_CANNOT_EXECUTE;
        return false;
    }

    // Read the text in. Also on a read error the file goes at once: nothing else would
    // delete it. A read stopped by Ctrl-C leaves no error number: that is
    // no failure to tell about (there is no text for it, and the report
    // would end a script).
    if (!read_all(reader, output)) {
        if (dos_errno != 0) {
            report_errno(nullptr, nullptr);
        }
        capture_end(reader);
        output.clear();
        shell.exit_status = 2;
        return false;
    }

    // One trailing newline goes; any others stay and separate fields.
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }

    // The file goes; $? is the status of the command that ran.
    shell.exit_status = static_cast<std::int16_t>(capture_end(reader));
    return true;
}
