// Function definitions written back as shell text, for `set` and `type`.
#pragma once

#include <cstdint>

struct command_node;
struct function_entry;
struct redirection_entry;
struct dos_stream;

// The definition, without a final newline.
void print_function(const function_entry& entry, dos_stream* stream);
void print_tree(const command_node* node, std::int16_t level, dos_stream* stream);
// `list` is newest first, as the parser builds it; it is written oldest first.
void print_redirections(const redirection_entry* list, dos_stream* stream);
