// The environment imported at start-up, and the state behind the parameters
// $? $$ $! (the positional parameters live in core/state.h).
#pragma once

#include <cstdint>

#include "core/state.h"
#include "support/string_vector.h"

// $!: no background process is ever started, so it stays -1 and $! is never
// substituted.
extern std::int16_t background_pid;

// Fills the four variable vectors from the start-up environment (a
// null-terminated vector of NAME=value strings): var_table and env_table are
// two copies, every name is marked for export, none is read-only. Nothing is
// tested, upper-cased or de-duplicated.
void load_environment(char** environment);

// Start-up's colon form of PATH: every `;` of the var_table value becomes `:`
// in place; env_table keeps the form it was imported with.
void convert_path_to_colons();

// The values behind $?, $$ and $!, as expansion reads them.
int status_value();          // exit_status
int pid_value();             // process_number
int background_pid_value();  // background_pid
