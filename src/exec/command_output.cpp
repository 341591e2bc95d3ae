#include "exec/command_output.h"

#include <memory>

#include "core/input.h"
#include "core/options.h"
#include "core/report.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "exec/capture.h"
#include "exec/execute.h"
#include "exec/run.h"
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

}  // namespace

bool capture_command_output(const char* text, std::string& output) {
    // Trap actions wait until the text is in.
    safe_point_closed unsafe;
    output.clear();

    // Parse the whole text, then send standard output into a file.
    std::unique_ptr<command_node> tree = parse_string(text);
    dos_errno = 0;
    capture_scope capture(1, 1);
    bool failed = capture.key() < 0;

    // Run it; a text that does not parse, or holds no command, runs nothing.
    if (!failed) {
        if (!tree) {
            shell.exit_status = STATUS_SYNTAX_ERROR;
        } else if (is_empty_tree(tree.get())) {
            shell.exit_status = 0;
        } else {
            const tree_run run = run_tree(tree.get());
            failed = !run.ran || run.status < 0;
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
        reader = capture.switch_to_reading(shell.exit_status);
    } else if (capture.key() >= 0) {
        capture.end();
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
        capture.end();
        output.clear();
        shell.exit_status = 2;
        return false;
    }

    // One trailing newline goes; any others stay and separate fields.
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }

    // The file goes; $? is the status of the command that ran.
    shell.exit_status = static_cast<std::int16_t>(capture.end());
    return true;
}
