// Error reports: numbered messages with levels, syntax errors and platform
// error texts. A report only reports; what it means for the running shell
// is the policy that start-up installs.
#pragma once

#include <cstdint>

enum : int {
    ERR_COMMAND_NOT_FOUND = 1,
    ERR_NOT_FOUND = 2,
    ERR_CANNOT_EXECUTE = 3,
    ERR_NOT_IDENTIFIER = 4,
    ERR_BAD_SUBSTITUTION = 5,
    ERR_BAD_NUMBER = 6,
    ERR_BAD_DIRECTORY = 7,
    ERR_RETURN_OUTSIDE_FUNCTION = 8,
    ERR_CANNOT_STAT_DOT = 9,
    ERR_CANNOT_UNSET = 10,
    ERR_READ_ONLY = 11,
    ERR_CANNOT_SHIFT = 12,
    ERR_BAD_OPTIONS = 13,
    ERR_PARAMETER_NOT_SET = 14,
    ERR_RESTRICTED = 15,
    ERR_BAD_ULIMIT = 16,
    ERR_BAD_TRAP = 17,
    ERR_NUMBER_OUT_OF_RANGE = 18,
    ERR_NO_HOME_DIRECTORY = 19,
    ERR_INVALID_DRIVE = 27,
};

// Syntax error codes, as the parser gives them.
enum : int {
    SYNTAX_UNEXPECTED_TOKEN = 1,
    SYNTAX_UNEXPECTED_NEWLINE = 2,
    SYNTAX_UNEXPECTED_EOF = 3,
};

// What a report means for the running shell, as the policy reads it. Every
// level but the last also leaves the running loops.
enum class report_level : std::int8_t {
    ends_script,   // a shell that is not interactive ends (not in a subshell)
    ends_special,  // the same, when the failing command is special (builtin, function, drive change)
    leaves_loops,
    prints,
};

// Called after every report with its kind and level (a syntax error has
// level ends_script, a platform error ends_special); empty at load.
enum class report_kind : std::uint8_t { syntax, error };
extern void (*report_policy)(report_kind kind, report_level level);

// `code`: a SYNTAX_* code (any other reports nothing); `subject`: the
// offending text, or null for none.
void report_syntax_error(int code, const char* subject);
// `command`: the command name, or null for none.
void report_error(const char* command, const char* subject, int code, report_level level);
// Prints the text of dos_errno and clears it; a negative number means the
// error was reported already.
void report_errno(const char* prefix, const char* subject);
// The runtime's text for an error number ("" for unused numbers below 35,
// "Unknown error" from 35 on).
const char* platform_error_text(int number);

// Decimal digits only, at most 32767; -1 otherwise.
int parse_number(const char* text);
