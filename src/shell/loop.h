// The read-execute loop: lines from the shell's input into the parser's
// pending tree, each tree run as soon as it is complete.
#pragma once

// The final status of the loop: the status of the last command run.
int read_execute_loop();
// `line`: a line, END_OF_INPUT, or null (discard the pending tree). Returns
// the parse_state of the node the next line continues at (0: nothing pending).
int run_line(const char* line);
