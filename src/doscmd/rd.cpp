#include "doscmd/doscmd.h"
#include "doscmd/helpers.h"
#include "platform/dos.h"

std::int16_t rd(int word_count, const string_vector& words) {
    if (check_one_argument(word_count, words)) return 1;
    if (dos_rmdir(words[1].c_str()) < 0) {
        report_system_error(words[1].c_str());
        return 1;
    }
    return 0;
}
