// Running command text: one line at a time into a tree that runs once it is
// complete, a whole string (-c, eval, trap actions), a script file (`.`,
// profiles), with the option policy (noexec, hashahead, errexit, onecmd)
// applied after each tree.
#pragma once

struct command_node;

// The end-of-input value given to run_line and parse_and_run in place of a
// line; compared by identity, distinct from every line and from null.
extern const char* const END_OF_INPUT;

// Returns the node the next line continues at, or null when the tree has been
// run, discarded or rejected. `root` stays allocated for the caller.
command_node* parse_and_run(const char* line, command_node* root, command_node* current,
                            int nested);
int run_string(const char* text);
int source_script(int fd, const char* name, int report_lines);
