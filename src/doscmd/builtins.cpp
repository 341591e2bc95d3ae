// The builtin-table entries of the DOS commands: each hands its record's
// words to the command, or shows its usage when asked with /?.
#include "doscmd/doscmd.h"

#include "doscmd/usage.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"

namespace {

using dos_command = std::int16_t (*)(int word_count, const string_vector& words);

std::int16_t run_command(command_node* node, dos_command command, const char* usage) {
    const command_record* record = node_record(node);
    if (!record || record->word_count < 1) return 0;
    if (asks_for_usage(record->word_count, record->words)) {
        put_stdout(usage);
        stream_flush(dos_stdout);
        return 0;
    }
    return command(record->word_count, record->words);
}

}  // namespace

std::int16_t builtin_dir(command_node* node) { return run_command(node, dir, dir_usage); }
std::int16_t builtin_mkdir(command_node* node) { return run_command(node, md, md_usage); }
std::int16_t builtin_rmdir(command_node* node) { return run_command(node, rd, rd_usage); }
std::int16_t builtin_erase(command_node* node) { return run_command(node, delete_files, del_usage); }
std::int16_t builtin_rename(command_node* node) { return run_command(node, rename_files, ren_usage); }
std::int16_t builtin_copy(command_node* node) { return run_command(node, copy, copy_usage); }
std::int16_t builtin_cls(command_node* node) { return run_command(node, cls, cls_usage); }
std::int16_t builtin_dtype(command_node* node) { return run_command(node, dtype, dtype_usage); }
