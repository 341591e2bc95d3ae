#include "doscmd/usage.h"

#include <cstring>

const char dir_usage[] =
    "Lists the files and subdirectories of a directory.\n"
    "\n"
    "DIR [drive:][path][name] [/W] [/B] [/L] [/P] [/S] [/A[[:]attributes]]\n"
    "    [/O[[:]order]]\n"
    "\n"
    "  /W  wide: five names to a row        /B  bare names, no header or summary\n"
    "  /L  names in lower case              /P  pauses after every screen\n"
    "  /S  the subdirectories too           /-x undoes switch x (one from DIRCMD)\n"
    "  /A  only entries with these attributes (/A alone: every entry)\n"
    "      D directories  R read-only  H hidden  S system  A archive  - not\n"
    "  /O  sorted in this order (/O alone: by name)\n"
    "      N name  S size  E extension  D date  G directories first\n"
    "      A last access  - the next key reversed\n"
    "\n"
    "Switches may be written together (/W/O:N) and preset in DIRCMD.\n";

const char copy_usage[] =
    "Copies files, or joins several into one.\n"
    "\n"
    "COPY [/Y | /-Y] [/V] [/A | /B] source [/A | /B] [+ source [/A | /B] ...]\n"
    "     [target [/A | /B]]\n"
    "\n"
    "  source  the files to copy (wildcards allowed); + joins them into one\n"
    "  target  the file or directory to copy to (default: the current directory)\n"
    "  /A      text: reads up to the first Ctrl-Z and ends the target with one\n"
    "  /B      binary: every byte (the default unless files are joined)\n"
    "  /V      reads every piece back to verify it\n"
    "  /Y      replaces existing files without asking\n"
    "  /-Y     asks before replacing a file (undoes /Y from COPYCMD)\n"
    "\n"
    "Switches may be preset in COPYCMD.\n";

const char del_usage[] =
    "Deletes files.\n"
    "\n"
    "DEL [/P] [drive:][path]name\n"
    "ERASE [/P] [drive:][path]name\n"
    "\n"
    "  name  the files to delete (wildcards allowed; *.* asks first)\n"
    "  /P    asks before deleting each file\n";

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

bool asks_for_usage(int word_count, const string_vector& words) {
    for (int i = 1; i < word_count; ++i) {
        if (std::strcmp(words[i].c_str(), "/?") == 0) return true;
    }
    return false;
}
