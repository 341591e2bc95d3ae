/*
 * Writes error messages to stderr, flushes them, then hands the kind and level to report_policy if
 * one is installed. Syntax and numbered errors put dos_errno back as they found it, so that the
 * output can't disturb a caller's pending platform error; report_errno consumes it instead. A
 * numbered error also leaves its code in shell.last_error_code, which report_error itself consults
 * to hold back a follow-on message. parse_number stands apart and only converts text.
 */
#include "core/report.h"

#include "core/state.h"
#include "platform/dos.h"
#include "support/format.h"

void (*report_policy)(report_kind kind, report_level level) = nullptr;

namespace {

// Indexed directly by the SYNTAX_ codes, which start at 1; the null fills slot 0.
constexpr const char* syntax_messages[] = {
    nullptr,
    "unexpected token",
    "unexpected newline or `;'",
    "unexpected end of file",
};

struct error_message {
    int code;
    const char* text;
};

// Searched by code rather than indexed, so the numbering may have gaps, as between 19 and 27.
constexpr error_message error_messages[] = {
    {ERR_COMMAND_NOT_FOUND, "command not found"},
    {ERR_NOT_FOUND, "not found"},
    {ERR_CANNOT_EXECUTE, "cannot execute"},
    {ERR_NOT_IDENTIFIER, "is not an identifier"},
    {ERR_BAD_SUBSTITUTION, "bad substitution"},
    {ERR_BAD_NUMBER, "bad number"},
    {ERR_BAD_DIRECTORY, "bad directory"},
    {ERR_RETURN_OUTSIDE_FUNCTION, "cannot return when not in function"},
    {ERR_CANNOT_STAT_DOT, "cannot stat ."},
    {ERR_CANNOT_UNSET, "cannot unset"},
    {ERR_READ_ONLY, "is read only"},
    {ERR_CANNOT_SHIFT, "cannot shift"},
    {ERR_BAD_OPTIONS, "bad option(s)"},
    {ERR_PARAMETER_NOT_SET, "parameter not set"},
    {ERR_RESTRICTED, "restricted"},
    {ERR_BAD_ULIMIT, "bad ulimit"},
    {ERR_BAD_TRAP, "bad trap"},
    {ERR_NUMBER_OUT_OF_RANGE, "number out of range"},
    {ERR_NO_HOME_DIRECTORY, "no home directory"},
    {ERR_INVALID_DRIVE, "invalid drive specification"},
};

// The text of a report code, or null for a code that has none.
const char* error_text(int code) {
    for (const error_message& row : error_messages) {
        if (row.code == code) return row.text;
    }
    return nullptr;
}

struct errno_text {
    int number;
    const char* text;
};

constexpr errno_text errno_texts[] = {
    {0, "Error 0"},
    {DOS_ENOENT, "No such file or directory"},
    {DOS_E2BIG, "Arg list too long"},
    {DOS_ENOEXEC, "Exec format error"},
    {DOS_EBADF, "Bad file number"},
    {DOS_ENOMEM, "Not enough core"},
    {DOS_EACCES, "Permission denied"},
    {DOS_EEXIST, "File exists"},
    {DOS_EXDEV, "Cross-device link"},
    {DOS_ENODEV, "No such device"},
    {DOS_EINVAL, "Invalid argument"},
    {DOS_EMFILE, "Too many open files"},
    {DOS_ENOSPC, "No space left on device"},
    {DOS_EDOM, "Math argument"},
    {DOS_ERANGE, "Result too large"},
};
// Numbers from 0 up to this limit that have no row above give an empty text instead of "Unknown
// error".
constexpr int ERRNO_TEXT_LIMIT = 35;

// $0 when it is set: the script's name in a shell that reads one.
const char* script_name() { return positional_params.empty() ? nullptr : positional_params[0].c_str(); }

void write_script_prefix() {
    const char* name = script_name();
    if (!shell.prompting && name != nullptr) shell_fprintf(dos_stderr, "%k: ", name);
}

}  // namespace

void report_syntax_error(int code, const char* subject) {
    // Guards the index into syntax_messages as well as refusing unknown codes.
    if (code < SYNTAX_UNEXPECTED_TOKEN || code > SYNTAX_UNEXPECTED_EOF) return;
    int saved = dos_errno;
    write_script_prefix();
    if (subject != nullptr) {
        // An empty subject, or any subject of an unexpected newline, is replaced, giving for
        // example "syntax error: unexpected end of file". A null subject leaves the message
        // without this part.
        if (subject[0] == '\0' || code == SYNTAX_UNEXPECTED_NEWLINE) subject = "syntax error";
        shell_fprintf(dos_stderr, "%a: ", subject);
    }
    shell_fprintf(dos_stderr, "%s\n", syntax_messages[code]);
    stream_flush(dos_stderr);
    dos_errno = saved;
    // Comes last because the policy may end the shell at this level; by then the message is
    // flushed and dos_errno restored.
    if (report_policy) report_policy(report_kind::syntax, report_level::ends_script);
}

void report_error(const char* command, const char* subject, int code, report_level level) {
    // A read-only or unset parameter already reported is not followed by a second message. The
    // return also skips the policy and leaves the earlier code in place.
    if (code == ERR_BAD_SUBSTITUTION &&
        (shell.last_error_code == ERR_READ_ONLY || shell.last_error_code == ERR_PARAMETER_NOT_SET))
        return;
    const char* message = error_text(code);
    if (message == nullptr) return;
    int saved = dos_errno;
    write_script_prefix();
    if (command != nullptr) shell_fprintf(dos_stderr, "%k: ", command);
    if (subject != nullptr) shell_fprintf(dos_stderr, "%a: ", subject);
    shell_fprintf(dos_stderr, "%s\n", message);
    stream_flush(dos_stderr);
    dos_errno = saved;

    // Stored before the policy is called, so the policy already finds the new code there.
    shell.last_error_code = static_cast<std::int16_t>(code);
    if (report_policy) report_policy(report_kind::error, level);
}

const char* platform_error_text(int number) {
    for (const errno_text& entry : errno_texts) {
        if (entry.number == number) return entry.text;
    }
    return (number >= 0 && number < ERRNO_TEXT_LIMIT) ? "" : "Unknown error";
}

void report_errno(const char* prefix, const char* subject) {
    int number = dos_errno;
    // A negative number stays in dos_errno, and the policy is not called again.
    if (number < 0) return;
    if (prefix == nullptr) prefix = script_name();
    if (prefix == nullptr) prefix = shell.name.c_str();
    shell_fprintf(dos_stderr, "%k: ", prefix);
    if (subject != nullptr) shell_fprintf(dos_stderr, "%a: ", subject);
    shell_fprintf(dos_stderr, "%s\n", platform_error_text(number));
    stream_flush(dos_stderr);
    // Cleared before the policy runs. Zero has a text of its own, so a second call would print
    // "Error 0"; callers test dos_errno first.
    dos_errno = 0;
    if (report_policy) report_policy(report_kind::error, report_level::ends_special);
}

int parse_number(const char* text) {
    if (*text == '\0') return -1;
    int value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return -1;
        value = value * 10 + (*text - '0');
        // Checked after each digit, so the value can't grow without bound on a long string: 32767
        // passes, 32768 fails at its last digit. Leading zeros are accepted, so 007 gives 7.
        if (value > 32767) return -1;
    }
    return value;
}
