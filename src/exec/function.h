// Shell functions: the table, definition, removal and calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct command_node;
struct command_call;

struct function_entry {
    std::string name;
    std::unique_ptr<command_node> body;  // a root: its `up` is none
};

// In definition order; a redefinition replaces its entry in place.
extern std::vector<function_entry> function_table;

// Changes whenever an entry of the table is added or removed (so whenever an
// entry pointer may have gone stale).
extern std::uint32_t function_table_version;

// Letter case is ignored. The pointer stays valid until the table changes.
function_entry* find_function(const char* name);

// `name` is the function's word, `definition` the `(` clause of the
// definition. 0; 1 when the name cannot be used; -1 when it is not an
// identifier.
int define_function(const char* name, command_node* definition);

// Stores or replaces the function; the table takes both.
void store_function(std::string name, std::unique_ptr<command_node> body);

// The first `length` bytes of `name` name the function. 0 (also when there is
// none), -1 when the name is read-only.
int remove_function(const char* name, int length);

// `call` is the calling command (its words become the positional parameters).
std::int16_t call_function(const command_call& call, function_entry* entry);

// Releases every function (the shell is ending).
void release_functions();
