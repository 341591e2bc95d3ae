// Redirections attached to command records, and here-document bodies, which
// are collected into temporary files while the following lines are read, so
// that a here-document works with line-at-a-time input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "parser/tree.h"

// -1 with `error` set to a SYNTAX_* code for an empty target word, or
// after a here-document failure that was reported (error left alone).
int attach_redirection(command_node* node, int descriptor, const std::string* word, std::uint16_t kind,
                       int& error);
std::unique_ptr<heredoc_entry> open_heredoc(const std::string& word, int strip);
// 1 line consumed or body closed, 0 no open here-document, -1 write failed.
// A null line is the end of input.
int heredoc_line(const char* line, command_node* node);
// Closes the file a literal body is kept in (the entry must own it).
void close_literal_body(heredoc_entry& heredoc);
// Without release: the first open here-document below the node. With
// release: deletes the temporary files of the subtree and returns null.
heredoc_entry* find_heredoc(command_node* node, int release);
