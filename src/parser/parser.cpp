#include "parser/parser.h"

#include <utility>

#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "parser/heredoc.h"
#include "parser/lexer.h"
#include "parser/steps.h"
#include "support/strings.h"
#include "support/memory.h"
#include "traps/trap.h"

parser_hook_set parser_hooks = {};

namespace {

// What the last parse_line or finish_input met: 0, or a SYNTAX_* code.
int last_error = 0;

// Whole-word comparison ignoring ASCII letter case; Shift-JIS pairs compare
// exactly, which a byte-wise ASCII fold already does.
bool same_word(const char* word, std::size_t length, const char* name) {
    std::size_t k = 0;
    for (; k < length; ++k) {
        if (name[k] == '\0' || ascii_lower(static_cast<unsigned char>(word[k])) !=
                                   ascii_lower(static_cast<unsigned char>(name[k])))
            return false;
    }
    return name[k] == '\0';
}

inline bool holds_record(const command_node* node) { return node_record(node) != nullptr; }

int enclosing_keyword(const command_node* node) { return clause_keyword(enclosing_construct(node)); }

// Parsing goes on at a node made before the current one (the holder of a
// closed construct) or from one (the next clause); a here-document opened
// at the current node must keep the tree waiting for its body there too.
command_node* move_up_to(command_node* next, const command_node* current) {
    next->parse_state |= current->parse_state & PARSE_HEREDOC;
    return next;
}

// `flags`: the enclosing clause's row. A construct may open where a command
// list stands, and as the body of a function definition.
bool construct_may_open(int flags) {
    return (flags & KEYWORD_LIST) || (flags & CLAUSE_MASK) == CLAUSE_FUNCTION_BODY;
}

// `in` ends no list, and a case branch may be empty (`a) ;;`); every other
// word that continues a construct needs a command before it.
bool may_follow_empty_list(const keyword_entry& entry) {
    const int word_class = entry.flags & CLAUSE_MASK;
    return word_class == CLAUSE_FOR_IN || word_class == CLAUSE_CASE_IN || word_class == CLAUSE_BRANCH_END;
}

}  // namespace

// ---------------------------------------------------------------- words

// simple_command -> { WORD | redirection }
// redirection -> operator WORD
// A finished word is a redirection's target, a reserved word where one may
// stand, or the next word of the command.
int flush_word(command_node*& node, lex_state& state, const std::string* word, int end, int& error) {
    const std::uint16_t kind = state.pending;
    state.pending = 0;
    if (is_group(node)) {
        error = SYNTAX_UNEXPECTED_TOKEN;
        return -1;
    }
    const bool own_token = word == nullptr;
    const std::size_t length = own_token ? state.length : word->size();
    if (length == 0) {
        if (kind != 0 && end) {
            error = SYNTAX_UNEXPECTED_TOKEN;
            return -1;
        }
        state.pending = kind;
        return 0;
    }
    if (own_token) {
        token_terminate(state);
        state.length = 0;
        word = &state.token;
    }

    if (kind != 0) return attach_redirection(node, state.descriptor, word, kind, error) < 0 ? -1 : 0;

    command_node* construct = enclosing_construct(node);
    const int keyword = clause_keyword(construct);
    const int flags = keyword > 0 ? keyword_table[keyword].flags : 0;

    const command_record* record = node_record(node);
    const bool operand = (flags & KEYWORD_OPERAND) && construct == node->up;
    if (!operand && (!record || record->keyword == KEYWORD_SUBSHELL) && word->size() <= LONGEST_KEYWORD) {
        for (int row = 1; row < KEYWORD_ROWS; ++row) {
            if (!same_word(word->data(), word->size(), keyword_table[row].name)) continue;
            const int result = reserved_word(node, row, keyword, flags);
            if (result == 1) return 0;
            if (result < 0) {
                error = SYNTAX_UNEXPECTED_TOKEN;
                return -1;
            }
        }
    }
    if (is_compound(node)) {
        error = SYNTAX_UNEXPECTED_TOKEN;
        return -1;
    }
    node = add_word(node, word, error);
    return 0;
}

// compound -> if_clause | while_clause | until_clause | for_clause
//           | case_clause | brace_group
// A reserved word opens a construct, continues it in an order its row
// allows (then, elif, else, do, in, `)`, `;;`) or closes it (fi, done,
// esac, `}`). 1 taken, 0 an ordinary word here, -1 out of place.
int reserved_word(command_node*& node, int row, int keyword, int flags) {
    const keyword_entry& entry = keyword_table[row];

    if (entry.predecessors[0] == 0) {
        if (node->body) return -1;
        if (keyword > 0 && !construct_may_open(flags)) return -1;
        node = open_clause(node, KEYWORD_HOLDER);
        node = open_clause(node, row);
        return 1;
    }

    if (keyword <= 0) return -1;
    command_node* clause = enclosing_construct(node);
    if (!clause) return -1;
    bool accepted = false;
    for (const std::uint8_t before : entry.predecessors) {
        if (before == 0) continue;
        if (before == KEYWORD_ORDINARY_ELSEWHERE) return 0;
        if (before == keyword) {
            accepted = true;
            break;
        }
    }
    if (!accepted) return -1;

    // An empty list, as in `if then`, `while do` or `{ }`.
    if ((flags & KEYWORD_LIST) && !may_follow_empty_list(entry) && !clause->body.record->body->body)
        return -1;

    if (entry.flags & KEYWORD_CLOSES) {
        command_node* holder = enclosing_construct(clause);
        if (!holder) return -1;
        // The construct is the body of a function definition.
        if (holder->up && clause_keyword(holder->up) == KEYWORD_FUNCTION_BODY) {
            holder = enclosing_construct(holder->up);
            if (!holder) return -1;
        }
        node = move_up_to(holder, node);
        return 1;
    }

    clause->next = new_node(clause);
    command_node* successor = clause->next.get();
    successor->node_flags = NODE_SUCCESSOR;
    node = move_up_to(open_clause(successor, row), node);
    return 1;
}

// simple_command -> WORD { WORD }
// for_clause -> for NAME [in { WORD }] do list done
// case_clause -> case WORD in { case_item } esac
// A null word closes the command; the clause around it decides what comes
// next (the operand of for and case, the body of a definition).
command_node* add_word(command_node* node, const std::string* word, int& error) {
    if (is_group(node)) return node;
    command_record* record = node->body.record.get();

    if (!record || record->keyword != KEYWORD_SUBSHELL) {
        if (record) {
            if (record->kind == RECORD_COMPOUND) return node;
            record->word_count = checked_count(static_cast<std::size_t>(record->word_count) + 1);
            if (word) record->words.push_back(*word);
        } else if (word) {
            if (is_successor(node)) {
                const keyword_entry* row = keyword_row(enclosing_construct(node));
                // A second command where only one operand command may stand.
                if (row && !(row->flags & KEYWORD_LIST)) {
                    error = SYNTAX_UNEXPECTED_TOKEN;
                    return node;
                }
            }
            node->body.record = new_record();
            node->body.record->word_count = 0;
            node->body.record->words.push_back(*word);
        }
    }

    const keyword_entry* row = keyword_row(node->up);
    if (!row) return node;
    switch (row->flags & CLAUSE_MASK) {
    case CLAUSE_FUNCTION_BODY:
        if (!word && record) {
            command_node* body_clause = enclosing_construct(node);
            command_node* holder = body_clause ? enclosing_construct(body_clause) : nullptr;
            if (!holder) {
                error = SYNTAX_UNEXPECTED_NEWLINE;
                return node;
            }
            return move_up_to(holder, node);
        }
        break;
    case CLAUSE_FOR_IN:
        if (!node->body) error = SYNTAX_UNEXPECTED_NEWLINE;
        break;
    case CLAUSE_FOR:
    case CLAUSE_CASE: {
        command_record* operand = node_record(node);
        if (!operand || operand->word_count != 0) {
            error = SYNTAX_UNEXPECTED_NEWLINE;
            break;
        }
        operand->word_count = 1;
        node->next = new_node(node);
        node->next->node_flags = NODE_SUCCESSOR;
        return node->next.get();
    }
    default:
        break;
    }
    return node;
}

// ---------------------------------------------------------------- operator steps

int flush_step(scanner& s, const std::string* word, int end) {
    const int result = flush_word(s.node, *s.state, word, end, s.error);
    if (result < 0 && s.error == 0) s.failed = true;
    return result;
}

// The end of a simple_command.
void close_command(scanner& s) { s.node = add_word(s.node, nullptr, s.error); }

namespace {

// Closes the command and attaches the connector, unless closing failed.
void close_and_connect(scanner& s, int connector) {
    close_command(s);
    if (s.error == 0) s.node = append_connector(s.node, connector, s.error);
}

// `&` or `&&`, `|` or `||`: the operator character doubled is the second
// connector.
void single_or_double_step(scanner& s, char c, int single, int doubled) {
    int connector = single;
    if (s.text[s.i + 1] == c) {
        ++s.i;
        connector = doubled;
    }
    close_and_connect(s, connector);
}

}  // namespace

// The rest of a multi-line text after the newline becomes the first body
// line of the awaited here-document.
void take_first_body_line(scanner& s) {
    lex_state& state = *s.state;
    // CR LF is one line end, not an empty body line.
    if (s.text[s.i] == '\r' && s.text[s.i + 1] == '\n') ++s.i;
    int end = s.i + 1;
    while (s.text[end] != '\0' && s.text[end] != '\r' && s.text[end] != '\n') ++end;
    state.length = 0;
    for (int k = s.i + 1; k < end; ++k) token_put(state, s.text[k]);
    s.i = end - 1;
    s.node->node_flags |= NODE_HEREDOC_TEXT;
}

// list -> and_or { separator and_or }
// separator -> `;` | `&` | NEWLINE
// A newline ends a command as `;` does; where a list may not end yet (after
// for NAME, case WORD, in) it is out of place.
void newline_step(scanner& s) {
    if (s.node->body) {
        close_and_connect(s, CONNECTOR_SEMICOLON);
    } else if (!is_successor(s.node)) {
        const int keyword = enclosing_keyword(s.node);
        if (keyword == KEYWORD_FOR || keyword == KEYWORD_CASE || keyword == KEYWORD_FOR_IN) {
            s.error = SYNTAX_UNEXPECTED_NEWLINE;
            return;
        }
    }
    if (s.error == 0 && (s.node->parse_state & PARSE_HEREDOC)) take_first_body_line(s);
}

// separator -> `;`
// case_item -> pattern { `|` pattern } `)` list `;;`
void semicolon_step(scanner& s) {
    if (s.text[s.i + 1] == ';') {
        if (enclosing_keyword(s.node) != KEYWORD_BRANCH) {
            s.error = SYNTAX_UNEXPECTED_TOKEN;
            return;
        }
        if (s.node->body) close_command(s);
        if (s.error != 0) return;
        s.node = append_connector(s.node, CONNECTOR_SEMICOLON, s.error);
        if (s.error != 0) return;
        ++s.i;
        static const std::string branch_end = ";;";
        flush_step(s, &branch_end, 0);
        return;
    }
    if (!s.node->body && !is_successor(s.node) && enclosing_construct(s.node)) {
        s.error = SYNTAX_UNEXPECTED_NEWLINE;
        return;
    }
    close_and_connect(s, CONNECTOR_SEMICOLON);
}

// and_or -> pipeline { (`&&` | `||`) pipeline }
// separator -> `&`
void and_step(scanner& s) { single_or_double_step(s, '&', CONNECTOR_AMPERSAND, CONNECTOR_AND); }

// pipeline -> command { `|` command }
// and_or -> pipeline `||` pipeline
void pipe_step(scanner& s) { single_or_double_step(s, '|', CONNECTOR_PIPE, CONNECTOR_OR); }

// subshell -> `(` list `)`
// function_definition -> NAME `(` `)` command
void open_paren_step(scanner& s) {
    static const std::string open_paren = "(";
    lex_state& state = *s.state;
    const command_record* record = node_record(s.node);

    // A definition cannot be the body of another (as in `a() b() c`): its
    // name would close the outer definition and leave it without one.
    if (clause_keyword(s.node->up) == KEYWORD_FUNCTION_BODY &&
        ((record && record->kind == RECORD_SIMPLE && record->word_count >= 0) ||
         (!record && state.length != 0))) {
        s.error = SYNTAX_UNEXPECTED_TOKEN;
        return;
    }
    if (record && record->kind == RECORD_SIMPLE && record->word_count >= 0) {
        if (state.pending == 0 && state.length == 0 && record->word_count == 0) {
            close_and_connect(s, CONNECTOR_NONE);
            if (s.error == 0) flush_step(s, &open_paren, 0);
            return;
        }
        s.error = SYNTAX_UNEXPECTED_TOKEN;
        return;
    }
    const bool no_command = !record || (record->kind == RECORD_SIMPLE && record->word_count < 0);
    if (no_command && state.length != 0) {
        // A name directly followed by `(`; a pending redirection would take
        // the name as its target and leave the definition without one.
        // The name must stay a simple command: a reserved word is no name.
        if (state.pending != 0 || flush_step(s, nullptr, 0) < 0 || !node_record(s.node) ||
            node_record(s.node)->kind != RECORD_SIMPLE || node_record(s.node)->word_count != 0) {
            if (!s.failed) s.error = SYNTAX_UNEXPECTED_TOKEN;
            return;
        }
        close_and_connect(s, CONNECTOR_NONE);
        if (s.error == 0) flush_step(s, &open_paren, 0);
        return;
    }
    if (state.pending != 0 || !no_command || is_group(s.node)) {
        s.error = SYNTAX_UNEXPECTED_TOKEN;
        return;
    }
    s.node = open_clause(s.node, KEYWORD_SUBSHELL);
}

// subshell -> `(` list `)`
// function_definition -> NAME `(` `)` command
void close_paren_step(scanner& s) {
    lex_state& state = *s.state;
    if (clause_class(s.node) == CLAUSE_FUNCTION_OPEN) {
        if (state.length != 0 || s.node->body) {
            s.error = SYNTAX_UNEXPECTED_TOKEN;
            return;
        }
        static const std::string close_paren = ")";
        flush_step(s, &close_paren, 0);
        return;
    }
    if (flush_step(s, nullptr, 1) < 0) return;
    command_node* subshell = enclosing_construct(s.node);
    if ((s.node->body || is_successor(s.node)) && subshell &&
        subshell->body.record->keyword == KEYWORD_SUBSHELL) {
        const std::uint8_t inner = s.node->parse_state & PARSE_INHERITED;
        close_command(s);
        if (s.error != 0) return;
        command_node* outer = add_word(subshell, nullptr, s.error);
        if (s.error != 0) return;
        outer->parse_state = static_cast<std::uint8_t>((outer->parse_state & ~PARSE_INHERITED) | inner);
        s.node = outer;
        return;
    }
    s.error = SYNTAX_UNEXPECTED_TOKEN;
}

// ---------------------------------------------------------------- lines

namespace {

// A word or quote left open by the last line goes on: its state comes
// back, and the line end joins the token unless an escape took it.
void resume_lexical_state(command_node* node, lex_state& state, const char* line) {
    if (node->saved_state) {
        state = std::move(*node->saved_state);
        node->saved_state.reset();
    }
    state.length = state.token.size();
    if (node->parse_state & PARSE_ESCAPE) {
        if (state.length != 0) --state.length;
    } else if (line) {
        token_put(state, '\n');
    }
    if (!line && state.quote != 0) {
        token_put(state, static_cast<char>(state.quote));
        state.quote = 0;
    }
}

// The line is a here-document body line: the node while the body goes on,
// null once it has ended or a write failed.
command_node* take_body_line(const char* line, command_node* node, int quiet) {
    const int result = heredoc_line(line, node);
    if (result < 0) {
        if (!quiet) report_errno(nullptr, nullptr);
        return nullptr;
    }
    if (result == 0) {
        node->parse_state &= static_cast<std::uint8_t>(~PARSE_HEREDOC);
        return nullptr;
    }
    return node;
}

// The line end outside quotes: the last word is flushed and the command
// ends as at a `;`, or the open pipeline or construct waits for more.
// false after an error (a syntax error is reported unless quiet).
// list -> and_or { NEWLINE and_or }
bool end_line(command_node*& node, lex_state& state, int quiet, int& error) {
    if (clause_class(node) == CLAUSE_CASE_IN && (node->body || state.length != 0)) {
        error = SYNTAX_UNEXPECTED_NEWLINE;
    } else if (flush_word(node, state, nullptr, 1, error) == 0) {
        node = add_word(node, nullptr, error);
        if (error == 0) {
            if (holds_record(node)) node = append_connector(node, CONNECTOR_SEMICOLON, error);
            else if (node->up && node->up->connector != CONNECTOR_SEMICOLON &&
                     node->up->connector != CONNECTOR_AMPERSAND)
                node->parse_state |= PARSE_OPEN;
        }
    } else if (error == 0) {
        // A here-document file could not be made; already reported.
        return false;
    }
    if (error != 0) {
        if (!quiet) report_syntax_error(error, state.token.c_str());
        return false;
    }
    return true;
}

}  // namespace

command_node* parse_line(const char* line, command_node* node, int quiet) {
    last_error = 0;
    lex_state state;

    if (node->parse_state & PARSE_LEXICAL) {
        resume_lexical_state(node, state, line);
    } else if (node->parse_state & PARSE_HEREDOC) {
        return take_body_line(line, node, quiet);
    } else if (!line) {
        return nullptr;
    }

    node->saved_state.reset();
    node->parse_state &= static_cast<std::uint8_t>(~(PARSE_LEXICAL | PARSE_OPEN));
    run_pending_traps();
    last_error = 0;  // a trap action's own text is parsed apart from this line

    if (line) {
        node = scan_line(node, state, line, quiet, last_error);
        if (!node) return nullptr;
    }

    if (state.quote != 0) node->parse_state |= PARSE_QUOTE;
    if (node->parse_state & PARSE_LEXICAL) {
        token_terminate(state);
        node->saved_state.reset(new lex_state(std::move(state)));
    } else if (!end_line(node, state, quiet, last_error)) {
        return nullptr;
    }

    if (enclosing_construct(node)) node->parse_state |= PARSE_OPEN;
    return node;
}

command_node* finish_input(command_node* node) {
    while (node && node->parse_state != 0) {
        if (node->parse_state & (PARSE_LEXICAL | PARSE_HEREDOC)) {
            node = parse_line(nullptr, node, 0);
            continue;
        }
        // Only a finished pipeline may run with its last stage empty: inside
        // an open construct or ${ the tree is no command yet.
        if (is_successor(node) && node->up->connector == CONNECTOR_PIPE &&
            (node->parse_state & ~PARSE_OPEN) == 0 && !enclosing_construct(node))
            return node;
        last_error = SYNTAX_UNEXPECTED_EOF;
        report_syntax_error(last_error, "");
        return nullptr;
    }
    return node;
}

int last_syntax_error() { return last_error; }

void clear_last_syntax_error() { last_error = 0; }

std::unique_ptr<command_node> parse_string(const char* text) {
    std::unique_ptr<command_node> root = new_node(nullptr);
    command_node* node = finish_input(parse_line(text, root.get(), 0));
    if (node && options.hashahead && parser_hooks.check_text && parser_hooks.check_text(root.get()) != 0)
        node = nullptr;
    if (!node) return nullptr;
    return root;
}
