// Running command text: one line at a time into a tree that runs once it is
// complete, a whole string (-c, eval, trap actions), a script file (`.`,
// profiles), with the option policy for each tree: noexec and hashahead
// decide whether it runs, errexit and onecmd apply after it.
#pragma once

#include <cstdint>

struct command_node;

// What run_tree did with a tree: `ran` is false when the options kept it from
// running (noexec, or a hash-ahead check that failed, status 1).
struct tree_run {
    std::int16_t status;
    bool ran;
};

// The one way a complete tree runs, for the loop, eval, `.`, -c strings,
// traps and substitutions: noexec and hash-ahead decide whether it runs,
// errexit is latched after it, and a platform failure (a negative status)
// is told here. The caller releases the tree.
tree_run run_tree(command_node* root);

// The end-of-input value given to run_line and parse_and_run in place of a
// line; compared by identity, distinct from every line and from null.
extern const char* const END_OF_INPUT;

// Returns the node the next line continues at, or null when the tree has been
// run, discarded or rejected. `root` stays allocated for the caller.
command_node* parse_and_run(const char* line, command_node* root, command_node* current, int nested);
int run_string(const char* text);
int source_script(int fd, const char* name, int report_lines);
