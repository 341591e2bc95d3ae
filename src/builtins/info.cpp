// The builtins that report on the shell and its commands: times, wait,
// umask, ulimit, trap and type.
#include <string>

#include "builtins/builtins.h"
#include "builtins/listing.h"
#include "core/options.h"
#include "core/report.h"
#include "exec/call.h"
#include "exec/execute.h"
#include "exec/function.h"
#include "exec/hash.h"
#include "exec/search.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/format.h"
#include "traps/trap.h"

// Answers questions about the shell's state. Some builtins have nothing to measure here: times
// prints fixed zeros, wait succeeds at once and ulimit fails with an error whatever its operands.
// umask and trap show the current setting when given no operand and change it otherwise. For type,
// builtin_type prints the name and classifies it, then either finishes the line itself or leaves
// that to type_program, whose result feeds the exit status.
std::int16_t builtin_times(command_call&) {
    // DOS keeps no process times.
    shell_printf("%dm%ds %dm%ds\n", 0, 0, 0, 0);
    return 0;
}

std::int16_t builtin_wait(command_call&) { return 0; }

std::int16_t builtin_umask(command_call& call) {
    if (call.count < 2) {
        // The platform tells the mask only by replacing it.
        unsigned mask = dos_umask(022);
        dos_umask(mask);
        shell_printf("%04o\n", static_cast<int>(mask & 0777));
        return 0;
    }
    unsigned mask = 0;
    // Reading stops at the first character that is no octal digit, and the mask keeps the last
    // three digits: 1022 ends as 022.
    for (const char* p = call.words[1].c_str(); *p >= '0' && *p <= '7'; ++p) {
        mask = ((mask << 3) | static_cast<unsigned>(*p - '0')) & 0777;
    }
    dos_umask(mask);
    return 0;
}

std::int16_t builtin_ulimit(command_call& call) {
    report_error(call.words[0].c_str(), nullptr, ERR_BAD_ULIMIT, report_level::leaves_loops);
    return 1;
}

std::int16_t builtin_trap(command_call& call) {
    if (call.count < 2) {
        list_traps();
        return 0;
    }
    return set_traps(static_cast<std::int16_t>(call.count - 1), &call.words[1]);
}

namespace {

// Describes one program name; false when it is not found.
bool type_program(const char* name) {
    // The name is already on the output line, so every path here must print the rest of that line,
    // newline included.
    hash_entry* entry = nullptr;
    std::uint16_t flags = find_command(&entry, name, nullptr);
    std::string shown = (flags & SEARCH_HASHED) && entry ? entry->path : std::string(name);
    if (options.restricted && (flags & SEARCH_EXPLICIT)) {
        shell_printf(": restricted\n");
        return true;
    }
    // An explicit path runs with the extension the search found, so that is
    // the file to show.
    if ((flags & (SEARCH_EXPLICIT | SEARCH_NOT_FOUND | SEARCH_ADDED_EXT)) ==
        (SEARCH_EXPLICIT | SEARCH_ADDED_EXT)) {
        shown += found_extension(flags);
    }
    unsigned attributes = 0;
    // The attribute call is a mere probe, so the error number is put back whatever it finds.
    int saved_errno = dos_errno;
    bool exists = dos_get_attributes(shown.c_str(), &attributes) == 0;
    dos_errno = saved_errno;
    if ((flags & SEARCH_NOT_FOUND) || !exists) {
        shell_printf(" not found\n");
        return false;
    }
    shell_printf(" is %k\n", shown.c_str());
    return true;
}

}  // namespace

std::int16_t builtin_type(command_call& call) {
    std::int16_t status = 0;
    for (std::int16_t i = 1; i < call.count; ++i) {
        const char* name = call.words[i].c_str();
        shell_printf("%k", name);
        command_reference reference;
        switch (classify_command(name, &reference, 1)) {
        case CLASS_BUILTIN:
            shell_printf(" is a shell builtin\n");
            break;
        case CLASS_DRIVE:
            shell_printf(" is a change drive command\n");
            break;
        case CLASS_FUNCTION:
            shell_printf(" is a function\n");
            print_function(*reference.function, dos_stdout);
            shell_printf("\n");
            break;
        default:
            // One missing name makes the status 1, but the remaining names are still described.
            if (!type_program(name)) status = 1;
            break;
        }
    }
    stream_flush(dos_stdout);
    return status;
}
