/*
 * Deletes the files that one name or wildcard matches, asking before each with /P, or once before
 * a whole directory is emptied without it. delete_files checks the words first, then expands the
 * name into a full list of matches, and only then begins to unlink. The first file that cannot be
 * deleted ends the run with status 1, and those already deleted stay deleted. Answering no to the
 * directory question, or Ctrl-C at a single file, ends it with status 0.
 */
#include <cstring>
#include <string>

#include "doscmd/doscmd.h"
#include "fs/fs.h"
#include "doscmd/helpers.h"
#include "expand/glob.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/path.h"
#include "support/strings.h"

namespace {

// Only the last part of the path counts: SUB\*.* qualifies, SUB\*.BAK does not.
bool names_whole_directory(const char* name) {
    const char* last = base_name(name);
    return std::strcmp(last, "*") == 0 || std::strcmp(last, "*.*") == 0;
}

// false when the answer is no or input has ended.
bool confirm_whole_directory() {
    for (;;) {
        put_stdout("All files in directory will be deleted!");
        newline_stdout();
        std::string answer;
        if (!prompt_and_read_line("Are you sure (Y/N)?", answer)) return false;
        // The answer came from a file or pipe, so it was not echoed.
        if (!dos_is_char_device(0)) newline_stdout();
        // Only the first character is looked at. An empty line gives '\0', which matches neither
        // letter, so the question is put again.
        int first = ascii_upper(static_cast<unsigned char>(answer.empty() ? '\0' : answer[0]));
        if (first == 'N') return false;
        if (first == 'Y') return true;
    }
}

// 1 delete, 0 keep, -1 Ctrl-C.
int ask_delete(const char* match) {
    for (;;) {
        shell_printf("%K,    Delete (Y/N)?", match);
        stream_flush(dos_stdout);
        int key = wait_key();
        if (key < 0) return -1;
        // Control keys and codes above 0x7E are not echoed, but the line is still ended before the
        // question is repeated.
        if (key >= 0x20 && key <= 0x7E) put_char_stdout(key);
        newline_stdout();
        int answer = ascii_upper(key);
        if (answer == 'Y') return 1;
        if (answer == 'N') return 0;
    }
}

}  // namespace

std::int16_t delete_files(int word_count, const string_vector& words) {
    bool ask_each = false;
    for (int i = 1; i < word_count; ++i) {
        if (words[i][0] != '/') continue;
        // A switch is accepted only as the first word, so "del FOO.TXT /P" stops here with nothing
        // deleted.
        if (i > 1) {
            report_command_error(words[i].c_str(), DOS_MSG_TOO_MANY_PARAMETERS);
            return 1;
        }
        if (words[i] != "/P" && words[i] != "/p") {
            report_command_error(words[i].c_str(), DOS_MSG_INVALID_SWITCH);
            return 1;
        }
        ask_each = true;
    }
    int name_index = ask_each ? 2 : 1;
    if (name_index >= word_count) {
        report_command_error(word_count > 1 ? words[1].c_str() : nullptr, DOS_MSG_PARAMETER_MISSING);
        return 1;
    }
    if (name_index + 1 < word_count) {
        report_command_error(words[name_index + 1].c_str(), DOS_MSG_TOO_MANY_PARAMETERS);
        return 1;
    }
    const char* name = words[name_index].c_str();

    if (!ask_each && names_whole_directory(name) && !confirm_whole_directory()) return 0;

    string_vector matches;
    if (int found = match_names(name, matches); found <= 0) {
        if (found == 0) report_command_error(name, DOS_MSG_FILE_NOT_FOUND);
        return 1;
    }
    // A wildcard names files: DOS never finds directories for a delete, so
    // `del *.*` passes over subdirectories instead of failing at the first,
    // and a wildcard that finds only directories finds nothing.
    const bool wildcard = std::strpbrk(name, "*?[") != nullptr;
    bool found_file = false;
    for (const std::string& match : matches) {
        file_status status;
        if (wildcard && stat_path(match.c_str(), &status) == 0 && is_directory_mode(status.mode)) {
            continue;
        }
        // Set before the question, so that refusing every file does not end in a file-not-found
        // report.
        found_file = true;
        if (ask_each) {
            int answer = ask_delete(match.c_str());
            if (answer < 0) return 0;
            if (answer == 0) continue;
        }
        if (dos_unlink(match.c_str()) < 0) {
            report_system_error(match.c_str());
            return 1;
        }
    }
    if (!found_file) {
        report_command_error(name, DOS_MSG_FILE_NOT_FOUND);
        return 1;
    }
    return 0;
}
