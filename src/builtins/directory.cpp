// The builtins of the current directory and of reading scripts: cd (chdir),
// pwd and `.`.
#include <cstring>
#include <string>

#include "builtins/builtins.h"
#include "exec/call.h"
#include "exec/run.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "fs/fs.h"
#include "exec/hash.h"
#include "expand/expand.h"
#include "exec/search.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/path.h"
#include "support/strings.h"
#include "vars/vars.h"

namespace {

// CDPATH is only for names below the current directory: no drive, no root,
// and not starting at "." or "..".
bool searches_cdpath(const char* dir) {
    if (drive_prefix_length(dir) != 0 || absolute_part(dir) != nullptr) return false;
    const char* separator = first_separator(dir, 0);
    std::size_t length = separator ? static_cast<std::size_t>(separator - dir) : std::strlen(dir);
    if (length > 2) return true;
    char component[3] = {};
    std::memcpy(component, dir, length);
    return dot_name_kind(component) == 0;
}

// The end of a path-list element: the first `:` after its drive prefix.
const char* element_end(const char* element) {
    const char* colon = sjis_find_char(element + drive_prefix_length(element), ':');
    return colon ? colon : element + std::strlen(element);
}

int change_directory(const char* path) {
    if (change_dir(path) < 0) return -1;
    // Names found in or after relative directories now mean other files.
    find_command(nullptr, "", "");
    return 0;
}

// The candidate of a non-empty CDPATH element, or false when it is too long
// to be a DOS path.
bool cdpath_candidate(const char* start, const char* end, const char* dir, char* buffer) {
    std::string directory = expand_text(start, end);
    std::size_t dir_length = std::strlen(dir);
    if (directory.size() + 1 + dir_length >= static_cast<std::size_t>(DOS_PATH_MAX)) return false;
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    char* tail = terminate_dir_path(buffer);
    std::memcpy(tail, dir, dir_length + 1);
    return true;
}

// The file `.` reads: the one the command search found, with the extension
// the search appended.
std::string found_file(const char* name, std::uint16_t flags, const hash_entry* entry) {
    if (!(flags & SEARCH_EXPLICIT)) return entry ? entry->path : std::string(name);
    std::string file = name;
    if (flags & SEARCH_ADDED_EXT) {
        file += found_extension(flags);
    }
    return file;
}

}  // namespace

std::int16_t builtin_cd(command_call& call) {
    const char* command = call.words[0].c_str();
    const char* dir;
    if (call.count > 1) {
        dir = call.words[1].c_str();
    } else {
        dir = get_var("HOME");
        if (!dir) {
            report_error(command, command, ERR_NO_HOME_DIRECTORY, report_level::ends_special);
            return 1;
        }
        if (!*dir) return 0;
    }
    // The value may move when a CDPATH element is expanded.
    std::string target = dir;
    dir = target.c_str();

    const char* cdpath = searches_cdpath(dir) ? get_var("CDPATH") : nullptr;
    if (!cdpath) {
        if (change_directory(dir) == 0) return 0;
        report_error(command, dir, ERR_BAD_DIRECTORY, report_level::ends_special);
        return 1;
    }

    std::string elements = cdpath;
    for (const char* element = elements.c_str();;) {
        const char* end = element_end(element);
        char buffer[DOS_PATH_MAX];
        const char* candidate = dir;
        if (end != element) candidate = cdpath_candidate(element, end, dir, buffer) ? buffer : nullptr;
        if (candidate && change_directory(candidate) == 0) {
            shell_printf("%s\n", candidate);
            return 0;
        }
        if (!*end) break;
        element = end + 1;
    }
    report_error(command, dir, ERR_BAD_DIRECTORY, report_level::ends_special);
    return 1;
}

std::int16_t builtin_pwd(command_call& call) {
    char buffer[DOS_PATH_MAX];
    if (!current_dir(buffer)) {
        report_error(call.words[0].c_str(), nullptr, ERR_CANNOT_STAT_DOT, report_level::ends_special);
        return 1;
    }
    shell_printf("%s\n", buffer);
    return 0;
}

std::int16_t builtin_dot(command_call& call) {
    if (call.count < 2) return 0;
    const char* command = call.words[0].c_str();
    const char* name = call.words[1].c_str();

    hash_entry* entry = nullptr;
    std::uint16_t flags = find_command(&entry, name, nullptr);
    if (options.restricted && (flags & SEARCH_EXPLICIT)) {
        report_error(command, name, ERR_RESTRICTED, report_level::prints);
        return 1;
    }
    if (flags & SEARCH_NOT_FOUND) {
        report_error(command, name, ERR_NOT_FOUND, report_level::leaves_loops);
        return 1;
    }

    std::string file = found_file(name, flags, entry);
    int fd = dos_open(file.c_str(), DOS_O_RDONLY, 0666);
    if (fd >= 0) fd = move_descriptor_high(fd);
    if (fd < 0) {
        report_errno(command, name);
        return 1;
    }
    dos_set_private(fd, true);
    // The script's name outlives the command's words, which it may replace.
    std::string script = name;
    source_script(fd, script.c_str(), 0);
    dos_close(fd);
    return shell.exit_status;
}
