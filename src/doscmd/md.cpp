#include "doscmd/doscmd.h"
#include "fs/fs.h"
#include "doscmd/helpers.h"

std::int16_t md(int word_count, const string_vector& words) {
    if (check_one_argument(word_count, words)) return 1;
    if (make_dir(words[1].c_str()) < 0) {
        report_system_error(words[1].c_str());
        return 1;
    }
    return 0;
}
