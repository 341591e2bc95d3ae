/*
 * Removes one directory by handing dos_rmdir to directory_command.
 */
#include "doscmd/doscmd.h"
#include "doscmd/helpers.h"
#include "platform/dos.h"

std::int16_t rd(int word_count, const string_vector& words) {
    return directory_command(word_count, words, dos_rmdir);
}
