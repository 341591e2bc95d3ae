// The tree executor: command lists, elements and simple commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/string_vector.h"

struct command_node;
struct command_call;
class applied_redirections;
struct builtin_entry;
struct function_entry;

enum command_class : std::int16_t {
    CLASS_NONE = 0,  // no command word
    CLASS_BUILTIN = 1,
    CLASS_PROGRAM = 2,  // found and started as a DOS program
    CLASS_FUNCTION = 3,
    CLASS_DRIVE = 4,  // a bare drive name such as A: or a:\ .
};

// What a class refers to: the builtin row, the function, or for CLASS_DRIVE
// the command word itself.
struct command_reference {
    const builtin_entry* builtin = nullptr;
    function_entry* function = nullptr;
    const char* word = nullptr;
};

// An assignment word taken out of a command, with the offset of its `=`.
struct assignment_word {
    std::string word;
    std::int16_t equals = 0;
    // The word as typed, while `word` has not been filled from it yet.
    const std::string* typed = nullptr;
};
using assignment_list = std::vector<assignment_word>;

// in_condition is 1 while running the condition of if, while or until.
// Returns the status of the last element run, or a negative value after a
// platform failure (the rest of the list is then abandoned).
std::int16_t execute_list(command_node* node, int in_condition);
// `redirections`: what the element's own redirections put in force (null for
// none), for `exec` to keep.
std::int16_t execute_element(command_node* node, applied_redirections* redirections);
std::int16_t run_simple_command(command_node* node, applied_redirections* redirections);

// Moves the assignment words out of `words` (the first `count` of them) into
// `assignments` in source order and shrinks `count`. With `keyword_option`
// every word is a candidate, else only those before the first other word.
void split_assignments(string_vector& words, std::int16_t& count, int keyword_option,
                       assignment_list& assignments);

// Expands (when `expanding`), splits, classifies and unquotes the first
// `count` words of a simple command in place; `count` becomes the number of
// words that result. Returns the class, or -1 after a reported expansion
// failure.
int prepare_command(string_vector& words, std::int16_t& count, int expanding, command_reference* reference);

command_class classify_command(const char* word, command_reference* reference, int use_functions);
std::int16_t dispatch_command(command_call& call, command_class cls, const command_reference& reference);
