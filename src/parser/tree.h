// The command tree. One kind of node, linked into chains by connectors; a node
// holds a simple command, a group (a nested chain made by precedence
// regrouping) or a compound record that stands for a clause, a subshell or a
// whole construct. The tree is built one input line at a time, and the node
// at which the next line continues records what the parser still waits for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "support/string_vector.h"

struct command_record;
struct keyword_entry;

// Connector codes: the operator between a node and its `next`.
constexpr std::uint8_t CONNECTOR_NONE = 0;
constexpr std::uint8_t CONNECTOR_SEMICOLON = 1;  // also newline
constexpr std::uint8_t CONNECTOR_AMPERSAND = 2;
constexpr std::uint8_t CONNECTOR_AND = 3;
constexpr std::uint8_t CONNECTOR_OR = 4;
constexpr std::uint8_t CONNECTOR_PIPE = 5;

// A lower precedence number binds tighter.
constexpr std::uint8_t PRECEDENCE_PIPE = 2;
constexpr std::uint8_t PRECEDENCE_AND_OR = 3;
constexpr std::uint8_t PRECEDENCE_LIST = 4;

struct connector_entry {
    std::uint8_t code;
    std::uint8_t precedence;
    const char* text;
};

constexpr connector_entry connector_table[] = {
    {CONNECTOR_SEMICOLON, PRECEDENCE_LIST, ";"},
    {CONNECTOR_AMPERSAND, PRECEDENCE_LIST, "&"},
    {CONNECTOR_AND, PRECEDENCE_AND_OR, "&&"},
    {CONNECTOR_OR, PRECEDENCE_AND_OR, "||"},
    {CONNECTOR_PIPE, PRECEDENCE_PIPE, "|"},
};

// The row of a connector code, or null for a code not in the table.
const connector_entry* find_connector(int code);
// 0 for a code not in the table, which never regroups anything.
int connector_precedence(int code);

// `parse_state` bits.
constexpr std::uint8_t PARSE_ESCAPE = 0x01;     // the line ended with `%`
constexpr std::uint8_t PARSE_QUOTE = 0x02;      // the line ended inside quotes
constexpr std::uint8_t PARSE_OPEN = 0x04;       // a construct or pipeline is open
constexpr std::uint8_t PARSE_PARAM = 0x08;      // inside ${ }
constexpr std::uint8_t PARSE_HEREDOC = 0x40;    // a here-document body is awaited
constexpr std::uint8_t PARSE_INHERITED = 0x78;  // passed on to every new node
constexpr std::uint8_t PARSE_LEXICAL = PARSE_ESCAPE | PARSE_QUOTE;

// `node_flags` bits.
constexpr std::uint8_t NODE_GROUP = 0x01;         // body is a nested chain
constexpr std::uint8_t NODE_SUCCESSOR = 0x02;     // up is the previous node
constexpr std::uint8_t NODE_COPY = 0x08;          // owns no here-document files
constexpr std::uint8_t NODE_HEREDOC_TEXT = 0x20;  // body lines come from the text

// `command_record` kinds and the keywords that are not reserved-word rows.
constexpr std::uint8_t RECORD_SIMPLE = 0;
constexpr std::uint8_t RECORD_COMPOUND = 1;
constexpr std::uint8_t KEYWORD_SUBSHELL = 62;
constexpr std::uint8_t KEYWORD_HOLDER = 63;

// Rows of the reserved-word table (the keyword of a clause record).
constexpr std::uint8_t KEYWORD_IF = 1;
constexpr std::uint8_t KEYWORD_THEN = 2;
constexpr std::uint8_t KEYWORD_ELIF = 3;
constexpr std::uint8_t KEYWORD_ELSE = 4;
constexpr std::uint8_t KEYWORD_FI = 5;
constexpr std::uint8_t KEYWORD_WHILE = 6;
constexpr std::uint8_t KEYWORD_UNTIL = 7;
constexpr std::uint8_t KEYWORD_DO = 8;
constexpr std::uint8_t KEYWORD_DONE = 9;
constexpr std::uint8_t KEYWORD_FOR = 10;
constexpr std::uint8_t KEYWORD_FOR_IN = 11;
constexpr std::uint8_t KEYWORD_CASE = 12;
constexpr std::uint8_t KEYWORD_CASE_IN = 13;
constexpr std::uint8_t KEYWORD_BRANCH = 14;      // `)` of a case branch
constexpr std::uint8_t KEYWORD_BRANCH_END = 15;  // `;;`
constexpr std::uint8_t KEYWORD_ESAC = 16;
constexpr std::uint8_t KEYWORD_FUNCTION_OPEN = 17;  // `(` of a definition
constexpr std::uint8_t KEYWORD_FUNCTION_BODY = 18;  // `)` of a definition
constexpr std::uint8_t KEYWORD_BRACE = 19;
constexpr std::uint8_t KEYWORD_BRACE_CLOSE = 20;

// `redirection_entry` kind bits.
constexpr std::uint16_t REDIR_INPUT = 0x01;
constexpr std::uint16_t REDIR_OUTPUT = 0x02;
constexpr std::uint16_t REDIR_APPEND = 0x04;  // with REDIR_HEREDOC: strip tabs (<<-)
constexpr std::uint16_t REDIR_DUPLICATE = 0x08;
constexpr std::uint16_t REDIR_HEREDOC = 0x20;
constexpr std::uint16_t REDIR_COPY = 0x100;  // entry of a copied tree

// `heredoc_entry` flags.
constexpr std::uint8_t HEREDOC_STRIP = 0x01;
constexpr std::uint8_t HEREDOC_QUOTED = 0x02;  // the body is taken literally

// The lexer's state between lines. The token buffer keeps the text of the
// last flushed word beyond `length` until it is overwritten, which is what a
// syntax error at the end of a line names.
struct lex_state {
    std::int16_t descriptor = -1;  // written before the pending operator
    std::string token;             // the word being collected, up to `length`
    std::size_t length = 0;
    std::uint16_t pending = 0;  // kind bits of a redirection awaiting its target
    std::uint16_t quote = 0;    // quote character open at the end
};

// A here-document: open while `collecting`, that is while its body is still
// being read. The body stays unexpanded: an expanded one (the delimiter was
// not quoted) is kept here as text, to be expanded each time the command
// runs; a literal one goes into a temporary file once complete, which the
// command then reads in place.
struct heredoc_entry {
    std::string delimiter;     // quotes removed
    std::string body;          // the lines, each ended by a newline
    std::string pending;       // a body line continued with `%`
    bool has_pending = false;  // an empty pending text differs from none
    bool collecting = true;
    std::int16_t file = -1;  // the literal body's temporary file, -1 none
    std::uint8_t flags = 0;

    heredoc_entry() = default;
    heredoc_entry(const heredoc_entry&) = delete;
    heredoc_entry& operator=(const heredoc_entry&) = delete;
};

// One redirection. `fd` is the descriptor written before the operator, or 0
// for the input forms and 1 for the output forms. A here-document has its
// entry in `heredoc`; any other form has its word in `target`, which is empty
// for the closing forms (a parsed target word is never empty).
struct redirection_entry {
    std::int16_t fd = 0;
    std::uint16_t flags = 0;
    std::string target;
    std::unique_ptr<heredoc_entry> heredoc;
    std::unique_ptr<redirection_entry> next;

    redirection_entry() = default;
    redirection_entry(const redirection_entry&) = delete;
    redirection_entry& operator=(const redirection_entry&) = delete;
    // Unless the entry belongs to a copied tree, closes a here-document's
    // temporary file; keeps dos_errno.
    ~redirection_entry();
};

struct command_node;

// A simple command or a compound record (clause, subshell, construct holder).
struct command_record {
    // Simple: -1 while only redirections are carried; while words are added,
    // the index of the last word; once closed, the number of words.
    // Compound: 0.
    std::int16_t word_count = -1;
    string_vector words;                              // simple: exactly as typed
    std::unique_ptr<command_node> body;               // compound: its body chain
    std::unique_ptr<redirection_entry> redirections;  // newest first
    std::uint8_t kind = RECORD_SIMPLE;
    std::uint8_t keyword = 0;

    command_record() = default;
    command_record(const command_record&) = delete;
    command_record& operator=(const command_record&) = delete;
    // Releases the list without recursing along it.
    ~command_record();
};

// What a node holds: a record, or (with NODE_GROUP) the first node of a
// nested chain. Both are empty for an empty node.
struct node_body {
    std::unique_ptr<command_record> record;
    std::unique_ptr<command_node> chain;
    explicit operator bool() const { return record || chain; }
};

struct command_node {
    node_body body;
    // The previous node of the chain for a successor; for the first node of a
    // chain the node that holds the chain; null for a root.
    command_node* up = nullptr;
    std::unique_ptr<command_node> next;
    // The lexer state kept while the line is incomplete (PARSE_LEXICAL).
    std::unique_ptr<lex_state> saved_state;
    std::uint8_t connector = CONNECTOR_NONE;
    std::uint8_t parse_state = 0;
    std::uint8_t node_flags = 0;

    command_node() = default;
    command_node(const command_node&) = delete;
    command_node& operator=(const command_node&) = delete;
    // Releases the chain after the node without recursing along it.
    ~command_node();
};

// Construction.
std::unique_ptr<command_node> new_node(command_node* parent);
std::unique_ptr<command_record> new_record();
command_node* open_clause(command_node* node, int keyword);
// Both set `error` to a SYNTAX_* code where an operator lacks its command.
command_node* append_connector(command_node* node, int connector, int& error);
command_node* regroup(command_node* node, command_node* predecessor, int connector, int& error);
std::unique_ptr<redirection_entry> new_redirection(std::int16_t fd, std::string target,
                                                   std::unique_ptr<heredoc_entry> heredoc, std::uint16_t kind,
                                                   std::unique_ptr<redirection_entry> next);
std::unique_ptr<heredoc_entry> new_heredoc(std::string delimiter, std::uint8_t flags);

// Navigation.
command_node* logical_parent(const command_node* node);
command_node* enclosing_construct(const command_node* node);
int clause_keyword(const command_node* node);
const keyword_entry* keyword_row(const command_node* node);
int clause_class(const command_node* node);

inline bool is_group(const command_node* node) { return node->node_flags & NODE_GROUP; }
inline bool is_successor(const command_node* node) { return node->node_flags & NODE_SUCCESSOR; }
// The node's record, null for an empty node and for a group.
inline command_record* node_record(const command_node* node) {
    return is_group(node) ? nullptr : node->body.record.get();
}
inline bool is_compound(const command_node* node) {
    const command_record* record = node_record(node);
    return record && record->kind == RECORD_COMPOUND;
}
// A construct holder whose first clause is `(`: the definition part of
// `name() body`, standing right after the node with the name.
bool is_function_definition(const command_node* node);

// Release and copy.
void free_tree(command_node* node);
std::unique_ptr<command_node> copy_tree(const command_node* source, command_node* parent);
