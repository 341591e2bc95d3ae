/*
 * Recognises a request for help or the version in the first argument and answers it on standard
 * output. The result tells shell_entry whether to exit with 0 at once, before the drive table is
 * set up, or to carry on with normal start-up.
 */
#include "shell/usage.h"

#include <cstring>

#include "platform/dos.h"
#include "support/format.h"

#ifndef DOSSH_VERSION
// Used only when the build does not define the macro itself.
#define DOSSH_VERSION "unknown"
#endif

namespace {

constexpr char usage_text[] =
    "Usage: dossh [option word] [script [argument ...]]\n"
    "       dossh [option word] -c text [name [argument ...]]\n"
    "       dossh --help | /? | --version\n"
    "A command interpreter for MS-DOS with the grammar of the Bourne shell.\n"
    "\n"
    "The option word is one argument: - sets and + clears the letters after it;\n"
    "-- or - alone is skipped.\n"
    "  c  run the next argument as commands          s  read commands from standard input\n"
    "  i  interactive                                l  login shell (reads the profiles)\n"
    "  r  restricted                                 N  read no profiles\n"
    "  x  xtrace     n  noexec     v  verbose     t  onecmd      e  errexit\n"
    "  k  keyword    u  nounset    h  hashahead   f  noglob (on at start)\n"
    "  a  allexport\n"
    "\n"
    "Environment:\n"
    "  DOSSH_DRIVES  drives on host directories, LETTER=HOSTDIR entries separated\n"
    "                by ';'; without it C: is the directory the shell starts in\n"
    "  HISTFILE      the file that keeps the console history between sessions\n"
    "\n"
    "See dossh(1) for the language, the commands and the editing keys.\n";

}  // namespace

// The whole word must match: `--helpx` gives -1 and prints nothing.
int answer_help_or_version(const char* word) {
    if (word == nullptr) return -1;
    // DOS users ask with /?.
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "/?") == 0) {
        // Passed through %s so that a percent sign added to the text would print as itself.
        shell_printf("%s", usage_text);
    } else if (std::strcmp(word, "--version") == 0) {
        shell_printf("dossh %s\n", DOSSH_VERSION);
    } else {
        return -1;
    }
    // shell_entry calls dos_exit right after a 0, so the text is pushed out here.
    stream_flush(dos_stdout);
    return 0;
}
