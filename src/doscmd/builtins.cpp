// The builtin-table entries of the DOS commands: each hands its command's
// words to the command.
#include "doscmd/doscmd.h"

#include "exec/call.h"

namespace {

using dos_command = std::int16_t (*)(int word_count, const string_vector& words);

std::int16_t run_command(const command_call& call, dos_command command) {
    if (call.count < 1) return 0;
    return command(call.count, call.words);
}

}  // namespace

std::int16_t builtin_dir(command_call& call) { return run_command(call, dir); }
std::int16_t builtin_mkdir(command_call& call) { return run_command(call, md); }
std::int16_t builtin_rmdir(command_call& call) { return run_command(call, rd); }
std::int16_t builtin_erase(command_call& call) { return run_command(call, delete_files); }
std::int16_t builtin_rename(command_call& call) { return run_command(call, rename_files); }
std::int16_t builtin_copy(command_call& call) { return run_command(call, copy); }
std::int16_t builtin_cls(command_call& call) { return run_command(call, cls); }
std::int16_t builtin_dtype(command_call& call) { return run_command(call, dtype); }
