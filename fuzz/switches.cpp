// The switch parsers of dir and copy on the words of a DIRCMD or COPYCMD
// value: the input split at blanks, tabs and newlines as the commands split
// those variables.
#include "doscmd/copy.h"
#include "doscmd/dir.h"
#include "expand/split.h"
#include "fuzz_shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_shell_start();
    std::string value = fuzz_text(data, size, 4096);
    value = value.substr(0, value.find('\0'));
    for (const char* command : {"dir", "copy"}) {
        string_vector words{command, value};
        const std::int16_t count = split_fields(2, words, " \t\n");
        if (command[0] == 'd') {
            reset_dir_settings();
            dir_parse_switches(count, words);
        } else {
            copy_settings = 0;
            copy_parse_switches(count, words);
        }
    }
    return 0;
}
