// What the lexer and the parser's operator steps share while one text is
// scanned. Internal to the parser.
#pragma once

#include "parser/tree.h"

struct scanner {
    command_node* node;  // the current node; steps may replace it
    lex_state* state;
    const char* text;
    int i;  // position of the character being handled
    int quiet;
    // Set when a step failed after reporting its own error (a here-document
    // file that could not be made): the text is abandoned without a syntax
    // error.
    bool failed;
    // The SYNTAX_* code of the syntax error a step met, 0 for none; the scan
    // ends after the step that set it.
    int error;
};

// Appends one byte to the token being collected.
inline void token_put(lex_state& state, char c) {
    if (state.length < state.token.size()) state.token[state.length] = c;
    else state.token.push_back(c);
    ++state.length;
}

// Ends the token at its length (the buffer keeps that text afterwards).
inline void token_terminate(lex_state& state) { state.token.resize(state.length); }

// A flush whose failure was reported elsewhere (no syntax error code) marks
// the scan as failed.
int flush_step(scanner& s, const std::string* word, int end);

// The operator steps, called by the lexer. Each may set the scan's error.
void newline_step(scanner& s);
void semicolon_step(scanner& s);
void and_step(scanner& s);
void pipe_step(scanner& s);
void open_paren_step(scanner& s);
void close_paren_step(scanner& s);
// After a newline, when the current node awaits a here-document body.
void take_first_body_line(scanner& s);
// Closes the node's simple command (add_word without a word).
void close_command(scanner& s);
