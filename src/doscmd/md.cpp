/*
 * Creates one directory by handing make_dir to directory_command.
 */
#include "doscmd/doscmd.h"
#include "fs/fs.h"
#include "doscmd/helpers.h"

std::int16_t md(int word_count, const string_vector& words) {
    return directory_command(word_count, words, make_dir);
}
