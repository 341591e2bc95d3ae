// The parser: words and operators from the lexer change the command tree at
// once. There is no parse stack; the grammar position is the current node,
// and what is still open is read from the tree itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "parser/tree.h"

// Clause classes: the low four bits of a keyword row's flags.
constexpr std::uint8_t CLAUSE_PLAIN = 0;
constexpr std::uint8_t CLAUSE_FOR = 1;
constexpr std::uint8_t CLAUSE_CASE = 2;
constexpr std::uint8_t CLAUSE_FOR_IN = 3;
constexpr std::uint8_t CLAUSE_CASE_IN = 4;
constexpr std::uint8_t CLAUSE_BRANCH_END = 5;  // `;;`
constexpr std::uint8_t CLAUSE_BRACE = 6;
constexpr std::uint8_t CLAUSE_FUNCTION_OPEN = 7;
constexpr std::uint8_t CLAUSE_FUNCTION_BODY = 8;
constexpr std::uint8_t CLAUSE_MASK = 0x0f;

constexpr std::uint8_t KEYWORD_LIST = 0x10;     // the clause holds a command list
constexpr std::uint8_t KEYWORD_OPERAND = 0x20;  // its first body word is an operand
constexpr std::uint8_t KEYWORD_CLOSES = 0x40;   // the word closes the construct
constexpr std::uint8_t KEYWORD_OPENS = 0x80;    // the word opens a construct

// A predecessor byte: anywhere else the word is an ordinary word.
constexpr std::uint8_t KEYWORD_ORDINARY_ELSEWHERE = 61;

struct keyword_entry {
    const char* name;
    std::uint8_t flags;
    std::uint8_t predecessors[4];  // rows; 0 is an empty slot
};

// Row 0 is empty and never matches; rows 1 to 20 are the reserved words.
constexpr int KEYWORD_ROWS = 21;
extern const keyword_entry keyword_table[KEYWORD_ROWS];
// No name in the table is longer: a longer word is never looked up.
constexpr std::size_t LONGEST_KEYWORD = 5;

// The parser's calls upward, all empty at load; start-up installs them.
//   check_text            under option h, parse_string checks the whole text
//                         in advance: 0, or non-zero after a message
struct parser_hook_set {
    int (*check_text)(command_node* root);
};
extern parser_hook_set parser_hooks;

// Between lines: the node at which input continues (its parse_state says
// whether the tree is complete), or null after a syntax error or a failed
// here-document. A null line is the end of input.
command_node* parse_line(const char* line, command_node* node, int quiet);
command_node* finish_input(command_node* node);
// What the last parse_line or finish_input, at any depth, met: 0, or the
// SYNTAX_* code of the syntax error that ended it.
int last_syntax_error();
// As after a parse that met no error (a tree kept from an earlier parse
// runs in place of a new one).
void clear_last_syntax_error();
// The whole text as one input followed by its end; null after an error.
std::unique_ptr<command_node> parse_string(const char* text);

// The steps the lexer drives. `word` null means the state's token text.
// A syntax error puts its SYNTAX_* code in `error`.
int flush_word(command_node*& node, lex_state& state, const std::string* word, int end, int& error);
int reserved_word(command_node*& node, int row, int keyword, int flags);
command_node* add_word(command_node* node, const std::string* word, int& error);
