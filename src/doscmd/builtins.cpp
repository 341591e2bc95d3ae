// The builtin-table entries of the DOS commands: each hands its command's
// words to the command, or shows its usage when asked with /?.
#include "doscmd/doscmd.h"

#include "doscmd/usage.h"
#include "exec/call.h"
#include "platform/dos.h"
#include "support/fdio.h"

namespace {

using dos_command = std::int16_t (*)(int word_count, const string_vector& words);

std::int16_t run_command(const command_call& call, dos_command command, const char* usage) {
    if (call.count < 1) return 0;
    if (asks_for_usage(call.count, call.words)) {
        put_stdout(usage);
        stream_flush(dos_stdout);
        return 0;
    }
    return command(call.count, call.words);
}

}  // namespace

std::int16_t builtin_dir(command_call& call) { return run_command(call, dir, dir_usage); }
std::int16_t builtin_mkdir(command_call& call) { return run_command(call, md, md_usage); }
std::int16_t builtin_rmdir(command_call& call) { return run_command(call, rd, rd_usage); }
std::int16_t builtin_erase(command_call& call) { return run_command(call, delete_files, del_usage); }
std::int16_t builtin_rename(command_call& call) { return run_command(call, rename_files, ren_usage); }
std::int16_t builtin_copy(command_call& call) { return run_command(call, copy, copy_usage); }
std::int16_t builtin_cls(command_call& call) { return run_command(call, cls, cls_usage); }
std::int16_t builtin_dtype(command_call& call) { return run_command(call, dtype, dtype_usage); }
