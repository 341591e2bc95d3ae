// The builtin-table entries of the DOS commands: each hands its record's
// words to the command.
#include "doscmd/doscmd.h"

#include "parser/tree.h"

namespace {

using dos_command = std::int16_t (*)(int word_count, const string_vector& words);

// A node without a record, or with no words, gives status 0 without calling the command. The
// commands may therefore read words[0], their own name, without a test of their own, as copy does.
std::int16_t run_command(command_node* node, dos_command command) {
    const command_record* record = node_record(node);
    if (!record || record->word_count < 1) return 0;
    return command(record->word_count, record->words);
}

}  // namespace

// The entries differ in the command they pass on; its status comes back unchanged as the status of
// the builtin.
std::int16_t builtin_dir(command_node* node) { return run_command(node, dir); }
std::int16_t builtin_mkdir(command_node* node) { return run_command(node, md); }
std::int16_t builtin_rmdir(command_node* node) { return run_command(node, rd); }
std::int16_t builtin_erase(command_node* node) { return run_command(node, delete_files); }
std::int16_t builtin_rename(command_node* node) { return run_command(node, rename_files); }
std::int16_t builtin_copy(command_node* node) { return run_command(node, copy); }
std::int16_t builtin_cls(command_node* node) { return run_command(node, cls); }
std::int16_t builtin_dtype(command_node* node) { return run_command(node, dtype); }
