/*
 * Holds the help texts of the DOS commands and the test that tells whether a command line asks for
 * one. The include of the header must stay: its extern declarations give these const arrays
 * external linkage, which const alone would make local to this source.
 */
#include "doscmd/usage.h"

#include <cstring>

// Kept short: on DOS every byte here stays in the one data segment, which
// the stack shares.
const char dir_usage[] =
    "Lists the files and subdirectories of a directory.\n"
    "\n"
    "DIR [drive:][path][name] [/W] [/B] [/L] [/P] [/S] [/A[:]attr] [/O[:]order]\n"
    "\n"
    "  /W wide  /B bare names  /L lower case  /P pause  /S subdirectories too\n"
    "  /A  attributes: D dir R read-only H hidden S system A archive, - not\n"
    "  /O  order: N name S size E extension D date G dirs first A access\n"
    "      - reverses a key; /A alone shows all, /O alone sorts by name\n"
    "  /-x undoes /x. Switches may go together (/W/O:N) and in DIRCMD.\n";

const char copy_usage[] =
    "Copies files, or joins several into one.\n"
    "\n"
    "COPY [/Y | /-Y] [/V] [/A | /B] source [/A | /B] [+ source ...] [target]\n"
    "\n"
    "  /A text, up to a Ctrl-Z   /B every byte   /V reads back what it wrote\n"
    "  /Y replaces files without asking   /-Y asks first\n"
    "  Switches may be set in COPYCMD.\n";

const char del_usage[] =
    "Deletes files.\n"
    "\n"
    "DEL [/P] [drive:][path]name\n"
    "ERASE [/P] [drive:][path]name\n"
    "\n"
    "  name  the files to delete (wildcards allowed; *.* asks first)\n"
    "  /P    asks before deleting each file\n";

// REN and RENAME share this one text, as the other commands with two spellings do.
const char ren_usage[] =
    "Renames files.\n"
    "\n"
    "REN [drive:][path]name newname\n"
    "RENAME [drive:][path]name newname\n"
    "\n"
    "  newname  a name without a directory; its wildcards keep the\n"
    "           characters of the old name\n";

const char md_usage[] =
    "Makes a directory.\n"
    "\n"
    "MD [drive:]path\n"
    "MKDIR [drive:]path\n";

const char rd_usage[] =
    "Removes an empty directory.\n"
    "\n"
    "RD [drive:]path\n"
    "RMDIR [drive:]path\n";

const char cls_usage[] =
    "Clears the screen.\n"
    "\n"
    "CLS\n";

const char dtype_usage[] =
    "Shows a text file up to its first Ctrl-Z.\n"
    "\n"
    "DTYPE [drive:][path]name\n";

// The scan starts at 1 because words[0] is the command name; words must hold at least word_count
// entries.
bool asks_for_usage(int word_count, const string_vector& words) {
    for (int i = 1; i < word_count; ++i) {
        // Alone, or the last of switches written together (/W/?): a word
        // that starts with `/` is a switch word for every DOS command.
        const std::string& word = words[i];
        // The size test comes first because size() - 2 would wrap on a shorter word. For /W/? the
        // size is 4, so the comparison starts at 2 and matches; a plain /? starts at 0. A/? fails
        // on its first character.
        if (word.size() >= 2 && word[0] == '/' && word.compare(word.size() - 2, 2, "/?") == 0) return true;
    }
    return false;
}
