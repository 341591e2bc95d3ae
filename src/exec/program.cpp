#include "exec/program.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exec/run.h"
#include "core/exit.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "exec/call.h"
#include "exec/capture.h"
#include "exec/hash.h"
#include "fs/tempfile.h"
#include "exec/search.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/strings.h"
#include "traps/trap.h"
#include "vars/environment.h"
#include "vars/vars.h"

namespace {

// The environment block as the platform takes it: the NAME=value strings of
// env_table, null-terminated.
std::vector<char*> environment_block() {
    std::vector<char*> pointers;
    pointers.reserve(env_table.size() + 1);
    for (std::string& entry : env_table) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

bool locate_program(command_call& call, std::string& file) {
    std::string& word = call.words[0];

    // Search the hash, the current directory and PATH.
    hash_entry* hashed = nullptr;
    const std::uint16_t bits = find_command(&hashed, word.c_str(), nullptr);

    // Not found, or a path named where the shell is restricted.
    if (bits & SEARCH_NOT_FOUND) {
        report_error(nullptr, word.c_str(), ERR_COMMAND_NOT_FOUND, report_level::leaves_loops);
        shell.exit_status = STATUS_NOT_FOUND;
        return false;
    }
    if (options.restricted && (bits & SEARCH_EXPLICIT)) {
        report_error(nullptr, word.c_str(), ERR_RESTRICTED, report_level::prints);
        shell.exit_status = 1;
        return false;
    }

    // A path as typed, with the extension the search added; else the
    // hashed file.
    if (bits & SEARCH_EXPLICIT) {
        if (bits & SEARCH_ADDED_EXT) {
            word += found_extension(bits);
        }
        file = word;
    } else {
        file = hashed->path;
        // A 16-bit count that stops at its top rather than wrapping.
        if (hashed->hits < INT16_MAX) ++hashed->hits;
    }

    // A batch file runs under the command interpreter.
    if (bits & SEARCH_BATCH) {
        batch_words(file, call);
    }
    return true;
}

const char* command_interpreter() {
    if (const char* comspec = get_var("COMSPEC", 7)) {
        return comspec;
    }
    if (const char* shell = get_var("SHELL", 5)) {
        return shell;
    }
    return DEFAULT_COMMAND_INTERPRETER;
}

void batch_words(std::string& file, command_call& call) {
    std::string interpreter = command_interpreter();
    string_vector& words = call.words;
    words[0] = file;
    words.insert(words.begin(), {interpreter, COMMAND_INTERPRETER_SWITCH});
    call.count = static_cast<std::int16_t>(call.count + 2);
    file = std::move(interpreter);
}

std::string command_tail(const std::string* words, std::size_t count) {
    std::string tail;
    for (std::size_t i = 1; i < count; ++i) {
        tail += ' ';
        tail += words[i];
    }
    return tail;
}

std::int16_t run_program(command_call& call) {
    std::string file;
    if (!locate_program(call, file)) {
        return shell.exit_status;
    }

    // Start it and wait. env_table holds the command's own assignments for its duration.
    const std::string tail = command_tail(call.words.data(), static_cast<std::size_t>(call.count));
    stream_flush(dos_stdout);
    stream_flush(dos_stderr);
    const long status = dos_spawn(file.c_str(), tail.c_str(), environment_block().data());

    // The child's status, or why it did not start.
    if (status >= 0) {
        if ((status & 0xFF00) == DOS_EXIT_BREAK) take_program_break();
        return static_cast<std::int16_t>(status);
    }
    if (dos_errno == DOS_ENOENT) {
        report_error(nullptr, call.words[0].c_str(), ERR_COMMAND_NOT_FOUND, report_level::leaves_loops);
        return STATUS_NOT_FOUND;
    }
    return -1;
}

namespace {

// The file is not a program: the shell reads it as a script, the words as
// its positional parameters.
int run_as_script(const std::string& file, command_call& call) {
    const char* word = call.words[0].c_str();
    int fd = dos_open(file.c_str(), DOS_O_RDONLY, 0666);
    if (fd >= 0) {
        fd = move_descriptor_high(fd);
    }
    if (fd < 0) {
        report_errno(nullptr, word);
        return STATUS_CANNOT_EXECUTE;
    }
    dos_set_private(fd, true);
    parameter_list words(string_vector(call.words.begin(), call.words.begin() + call.count));
    std::swap(positional_params, words);
    source_script(fd, word, 0);
    dos_close(fd);
    std::swap(positional_params, words);
    return shell.exit_status;
}

}  // namespace

void exec_program(command_call& call) {
    std::string file;
    if (!locate_program(call, file)) {
        exit_shell(1);
    }

    // The signals get back the handlers found at start. The environment
    // stays with the shell: should the start fail and the file be read as a
    // script, its programs still need it.
    leave_trap_section(true);

    // The process is replaced, so no temporary file could be deleted
    // afterwards; descriptors already open on them keep their text. Only
    // once the start is certain: a file read as a script instead may still
    // call functions whose here-documents live in those files.
    const std::string tail = command_tail(call.words.data(), static_cast<std::size_t>(call.count));
    dos_exec(file.c_str(), tail.c_str(), environment_block().data(), remove_temp_files);

    // The start failed: a file that is no program is read as a script.
    int status;
    if (dos_errno == DOS_ENOEXEC) {
        status = run_as_script(file, call);
    } else if (dos_errno == DOS_EACCES) {
        report_error(nullptr, call.words[0].c_str(), ERR_CANNOT_EXECUTE, report_level::leaves_loops);
        status = STATUS_CANNOT_EXECUTE;
    } else {
        report_errno(nullptr, call.words[0].c_str());
        status = 1;
    }

    // The shell ends with that status; the exit trap does not run.
    leave_trap_section(true);
    capture_end_all();
    dos_exit(status);
}
