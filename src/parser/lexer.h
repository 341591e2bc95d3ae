// The lexer walks one line character by character and calls the parser's
// step for every completed word or operator; it builds no token list.
#pragma once

#include "parser/tree.h"

// The node at which the text continues, or null after a syntax error
// (its SYNTAX_* code in `error`, reported unless quiet) or a failed
// here-document write.
command_node* scan_line(command_node* node, lex_state& state, const char* text, int quiet, int& error);
