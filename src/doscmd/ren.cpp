/*
 * Renames the files that match a pattern, one by one, building each new name from the old one and
 * a second pattern. All matches are collected before the first rename, and the first failure ends
 * the run with 1, leaving earlier renames in place.
 */
#include <cstring>
#include <string>

#include "doscmd/copy.h"
#include "doscmd/doscmd.h"
#include "doscmd/helpers.h"
#include "expand/glob.h"
#include "platform/dos.h"
#include "support/path.h"

std::int16_t rename_files(int word_count, const string_vector& words) {
    if (word_count < 3) {
        report_command_error(nullptr, DOS_MSG_PARAMETER_MISSING);
        return 1;
    }
    const char* old_name = words[1].c_str();
    const char* new_name = words[2].c_str();
    // The new name is a name only: ren never moves a file.
    if (first_separator(new_name, 1)) {
        report_command_error(new_name, DOS_MSG_INVALID_PARAMETER);
        return 1;
    }
    string_vector matches;
    if (int found = match_names(old_name, matches); found <= 0) {
        if (found == 0) report_command_error(old_name, DOS_MSG_FILE_NOT_FOUND);
        return 1;
    }
    for (const std::string& match : matches) {
        const char* base = base_name(match.c_str());
        char built[DOS_PATH_MAX];
        apply_name_pattern(built, base, new_name, old_name);
        char new_path[DOS_PATH_MAX];
        std::size_t directory_length = static_cast<std::size_t>(base - match.c_str());
        std::memcpy(new_path, match.c_str(), directory_length);
        // A long new name in a deep directory would not fit the path.
        if (append_to_path(new_path, new_path + directory_length, built) < 0) {
            report_system_error(match.c_str());
            return 1;
        }

        unsigned attributes;
        if (dos_get_attributes(new_path, &attributes) == 0) {
            report_command_error(new_path, DOS_MSG_DUPLICATE_NAME);
            return 1;
        }
        // Only DOS_ENOENT shows that the new name is free; another lookup error is reported and
        // nothing is renamed.
        if (dos_errno != DOS_ENOENT || dos_rename(match.c_str(), new_path) < 0) {
            report_system_error(match.c_str());
            return 1;
        }
    }
    return 0;
}
