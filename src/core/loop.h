// The read-execute loop: lines from a descriptor into the parser's pending
// tree, trees run as soon as they are complete, and the option policy
// (noexec, hashahead, errexit, onecmd) applied after each one.
#pragma once

#include <cstdint>

struct command_node;

// The end-of-input value given to run_line and parse_and_run in place of a
// line; compared by identity, distinct from every line and from null.
extern const char* const END_OF_INPUT;

// The final status of the loop: the status of the last command run.
int read_execute_loop();
// `line`: a line, END_OF_INPUT, or null (discard the pending tree). Returns
// the parse_state of the node the next line continues at (0: nothing pending).
int run_line(const char* line);
// Returns the node the next line continues at, or null when the tree has been
// run, discarded or rejected. `root` stays allocated for the caller.
command_node* parse_and_run(const char* line, command_node* root, command_node* current,
                            int nested);
int run_string(const char* text);
int source_script(int fd, const char* name, int report_lines);
// Resolves the commands of a tree in advance: 0, or -1 after a message.
int hashahead_check(command_node* node);
