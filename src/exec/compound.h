// Runners of the compound commands. Each takes the construct's first clause
// node (the subshell runner: the node holding the subshell record); they are
// found by the reserved word that opens the construct.
#pragma once

#include <cstdint>

struct command_node;

std::int16_t run_if(command_node* clause);
std::int16_t run_while(command_node* clause);
std::int16_t run_until(command_node* clause);
std::int16_t run_for(command_node* clause);
std::int16_t run_case(command_node* clause);
std::int16_t run_brace(command_node* clause);
std::int16_t run_subshell(command_node* node);

using construct_runner = std::int16_t (*)(command_node* clause);

// The runner of the construct that reserved word `keyword` opens; null for a
// word that opens none.
construct_runner find_construct_runner(int keyword);
