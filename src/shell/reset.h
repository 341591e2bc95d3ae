// One clean slate for the whole shell, for a fuzz target between inputs and
// for a test fixture between tests.
#pragma once

// Puts the shell's state back as it is at load: the pending tree, captures
// and temporary files, functions, traps, the command hash, the variables,
// the positional parameters, the options, the loop's, the reports' and the
// executor's state, the DOS commands' settings and the standard streams'
// error marks. What the process holds (drives, descriptors, the current
// directory) and the connected layers stay as they are.
void reset_shell_state();
