// The shell's shared state. The DOS shell keeps these as 16-bit globals; the
// types here keep that width wherever it can be observed.
#pragma once

#include <cstdint>
#include <string>

#include "support/string_vector.h"

struct dos_stream;

// Statuses that carry a meaning of their own.
constexpr std::int16_t STATUS_SYNTAX_ERROR = 2;     // a line that did not parse
constexpr std::int16_t STATUS_CANNOT_EXECUTE = 126; // found, but could not be run
constexpr std::int16_t STATUS_NOT_FOUND = 127;      // no such command
constexpr std::int16_t STATUS_INTERRUPTED = 130;    // Ctrl-C: 128 plus the interrupt signal

// Read-execute loop and line input.
extern std::int16_t input_fd;        // descriptor command lines come from (-1 at load)
extern std::int16_t prompting;       // prompts are written; messages carry no script name
extern std::int16_t exit_status;     // $?
extern std::int16_t errexit_latch;   // copy of errexit taken after each tree
extern std::int16_t pending_exit;
extern std::int16_t safe_point;      // 1 while a trap action may run at once; -1 in handlers

// Parser and error reporting.
extern std::int16_t syntax_error_code;
extern std::int16_t last_error_code;

// Execution.
extern std::int16_t loop_depth;
extern std::int16_t break_count;
extern std::int16_t continue_count;
extern std::int16_t function_depth;
extern std::int16_t return_depth;
extern std::int16_t subshell_depth;
extern std::int16_t special_command;

// $0, $1, ...: element 0 is $0; $# counts the elements after it. Replaced as
// a whole (a function call, a script or a profile swaps in its own vector and
// puts the previous one back afterwards).
extern string_vector positional_params;

// Start-up.
extern std::string shell_name;       // argv[0] exactly
extern std::int16_t console_fd;      // private descriptor on CON, or -1
extern dos_stream* console_stream;
extern std::int16_t process_number;  // $$
