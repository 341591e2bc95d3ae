// The shell's ways out and its error policy, owned here beside the loop:
// the lower layers only report and ask to leave (core/report.h, core/exit.h).
#pragma once

// Installs every call that a lower layer makes upward: the error policy and
// the exit path, trap actions, the parser's and the expander's hooks, the
// variable table's change actions and the builtin table. Start-up calls it
// first; tests that run commands through the library call it too.
void connect_layers();
