// The shell's shared state, grouped by the part of the shell that owns it.
// The DOS shell keeps these as 16-bit globals; the types here keep that width
// wherever it can be observed. Each record's reset() puts it back as it is at
// load.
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

// The read-execute loop, error reporting and start-up.
struct shell_state {
    std::int16_t input_fd = -1;         // descriptor command lines come from
    std::int16_t prompting = 0;         // prompts are written; messages carry no script name
    std::int16_t exit_status = 0;       // $?
    std::int16_t errexit_latch = 0;     // copy of errexit taken after each tree
    std::int16_t pending_exit = 0;
    std::int16_t safe_point = 0;        // 1 while a trap action may run at once; -1 in handlers
    std::int16_t syntax_error_code = 0; // SYNTAX_* of the last syntax error, 0 for none
    std::int16_t last_error_code = 0;   // ERR_* of the last report
    std::string name;                   // argv[0] exactly
    std::int16_t console_fd = -1;       // private descriptor on CON, or -1
    dos_stream* console_stream = nullptr;
    std::int16_t process_number = 0;    // $$

    void reset() { *this = shell_state{}; }
};
extern shell_state shell;

// The executor's counters: how deep it is and what break, continue and
// return still have to leave.
struct execution_state {
    std::int16_t loop_depth = 0;
    std::int16_t break_count = 0;
    std::int16_t continue_count = 0;
    std::int16_t function_depth = 0;
    std::int16_t return_depth = 0;
    std::int16_t subshell_depth = 0;
    std::int16_t special_command = 0;   // the running command is a builtin, function or drive change

    void reset() { *this = execution_state{}; }
};
extern execution_state execution;

// $0, $1, ...: element 0 is $0; $# counts the elements after it. Replaced as
// a whole (a function call, a script or a profile swaps in its own vector and
// puts the previous one back afterwards).
extern string_vector positional_params;
