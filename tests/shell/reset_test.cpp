// The one reset: whatever a run left behind is gone, so that the next run (a
// fuzz input, a test) starts as the shell does at load.
#include <gtest/gtest.h>

#include <memory>

#include "core/options.h"
#include "core/state.h"
#include "doscmd/copy.h"
#include "doscmd/dir.h"
#include "exec/function.h"
#include "exec/hash.h"
#include "exec/run.h"
#include "harness/connected_shell.h"
#include "parser/tree.h"
#include "shell/reset.h"
#include "traps/trap.h"
#include "vars/environment.h"
#include "vars/vars.h"

namespace {

TEST(Reset, PutsBackWhatARunLeft) {
    reset_shell_state();
    options.interactive = 1;  // nothing below may end the test program
    ASSERT_EQ(run_string("X=1; export X; readonly R=2; set -- a b; f() { :; }; trap 'echo bye' 0 2;"
                         "set -ux"),
              0);
    clear_unsettable_name("PS1");  // as start-up of a non-interactive shell does
    command_hash = std::make_unique<hash_table>();
    dir_state.display_mode = DIR_WIDE;
    copy_settings = COPY_OVERWRITE;
    background_pid = 7;
    shell.exit_status = 3;
    execution.loop_depth = 2;

    // Each row is true as at load; the run above made every one false.
    struct row {
        const char* what;
        bool (*as_at_load)();
    };
    const row rows[] = {
        {"variables", [] { return var_table.empty() && env_table.empty(); }},
        {"export and read-only marks", [] { return export_names.empty() && readonly_names.empty(); }},
        {"PS1 unsettable", [] { return unsettable_names[1] != nullptr; }},
        {"positional parameters", [] { return positional_params.empty(); }},
        {"functions", [] { return function_table.empty(); }},
        {"exit trap", [] { return !traps.action[0]; }},
        {"trap on INT", [] { return !traps.action[2]; }},
        {"command hash", [] { return !command_hash; }},
        {"options", [] { return options.nounset == 0 && options.xtrace == 0 && options.interactive == 0; }},
        {"dir settings", [] { return dir_state.display_mode == DIR_LONG; }},
        {"copy settings", [] { return copy_settings == 0; }},
        {"$!", [] { return background_pid == -1; }},
        {"$?", [] { return shell.exit_status == 0; }},
        {"executor counters", [] { return execution.loop_depth == 0; }},
    };
    for (const row& r : rows) EXPECT_FALSE(r.as_at_load()) << "the run did not change: " << r.what;
    reset_shell_state();
    for (const row& r : rows) EXPECT_TRUE(r.as_at_load()) << "not reset: " << r.what;
}

}  // namespace
