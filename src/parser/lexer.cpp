#include "parser/lexer.h"

#include "core/report.h"
#include "core/state.h"
#include "expand/classify.h"
#include "parser/heredoc.h"
#include "parser/parser.h"
#include "parser/steps.h"
#include "platform/dos.h"
#include "support/strings.h"

namespace {

// The end of the text counts as blank too.
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\0'; }

inline bool has_token(const scanner& s) { return s.state->length != 0; }

void skip_comment(scanner& s) {
    while (s.text[s.i + 1] != '\0' && s.text[s.i + 1] != '\r' && s.text[s.i + 1] != '\n') ++s.i;
}

// `#` inside a word is a character; at a word's start it opens a comment.
void scan_hash(scanner& s) {
    if (has_token(s)) token_put(*s.state, '#');
    else skip_comment(s);
}

// `<` or `>` at the current position.
// redirection -> [DIGITS] (`<` | `>` | `>>` | `<&` | `>&` | `<<` | `<<-`) WORD
//              | [DIGITS] (`<&-` | `>&-` | `<-` | `>-`)
void scan_redirection(scanner& s) {
    lex_state& state = *s.state;
    const char c = s.text[s.i];

    token_terminate(state);
    int value = -1;
    if (state.length != 0 && is_ascii_digit(state.token[0])) {
        value = 0;
        for (std::size_t k = 0; k < state.length && is_ascii_digit(state.token[k]); ++k) {
            value = value * 10 + (state.token[k] - '0');
            if (value > 32767) {
                value = -1;
                break;
            }
        }
    }
    std::int16_t descriptor = -1;
    if (value >= 0) {
        if (state.pending != 0) {
            s.error = SYNTAX_UNEXPECTED_TOKEN;
            return;
        }
        descriptor = static_cast<std::int16_t>(value > DOS_MAX_FD ? DOS_MAX_FD : value);
        state.length = 0;
    } else if (flush_step(s, nullptr, 1) < 0) {
        return;
    }
    state.descriptor = descriptor;

    std::uint16_t kind = c == '<' ? REDIR_INPUT : REDIR_OUTPUT;
    bool closing = false;
    const char next = s.text[s.i + 1];
    if (next == '-') {
        closing = true;
        ++s.i;
    } else if (next == '&') {
        kind |= REDIR_DUPLICATE;
        ++s.i;
        if (s.text[s.i + 1] == '-') {
            closing = true;
            ++s.i;
        }
    } else if (next == c) {
        ++s.i;
        if (c == '<') {
            kind = REDIR_HEREDOC | REDIR_INPUT;
            if (s.text[s.i + 1] == '-') {
                kind = REDIR_HEREDOC | REDIR_APPEND | REDIR_INPUT;
                ++s.i;
            }
        } else {
            kind = REDIR_OUTPUT | REDIR_APPEND;
        }
    }
    if (closing) {
        state.pending = 0;
        if (attach_redirection(s.node, descriptor, nullptr, kind, s.error) < 0 && s.error == 0)
            s.failed = true;
        return;
    }
    state.pending = kind;
}

// A plain character in command context.
void scan_operator(scanner& s) {
    lex_state& state = *s.state;
    const char c = s.text[s.i];
    switch (c) {
    case '#':
        scan_hash(s);
        return;
    case '\n':
    case '\r':
        if (flush_step(s, nullptr, 1) == 0) newline_step(s);
        return;
    case '<':
    case '>':
        scan_redirection(s);
        return;
    case '|':
        if (flush_step(s, nullptr, 1) == 0) pipe_step(s);
        return;
    case '&':
        if (flush_step(s, nullptr, 1) == 0) and_step(s);
        return;
    case ';':
        if (flush_step(s, nullptr, 1) == 0) semicolon_step(s);
        return;
    case ')':
        close_paren_step(s);
        return;
    case '(':
        open_paren_step(s);
        return;
    case '}':
        token_put(state, c);
        if (state.length == 1 && clause_class(s.node) == CLAUSE_BRACE && !s.node->body)
            flush_step(s, nullptr, 0);
        return;
    case '{': {
        if (!is_blank(s.text[s.i + 1])) {
            token_put(state, c);
            return;
        }
        if (flush_step(s, nullptr, 0) < 0) return;
        static const std::string open_brace = "{";
        flush_step(s, &open_brace, 0);
        return;
    }
    case ' ':
    case '\t':
        flush_step(s, nullptr, 0);
        return;
    default:
        token_put(state, c);
        return;
    }
}

// A line end where a pattern is expected. Right after `in` it may not end
// a pattern word; once the word has closed the construct (`esac`) it ends
// the command.
// case_clause -> case WORD in { NEWLINE } { case_item } esac
void pattern_line_end(scanner& s) {
    if (clause_class(s.node) == CLAUSE_CASE_IN && has_token(s)) {
        s.error = SYNTAX_UNEXPECTED_NEWLINE;
        return;
    }
    if (flush_step(s, nullptr, 1) < 0) return;
    if (s.node->body) {
        close_command(s);
        if (s.error == 0) s.node = append_connector(s.node, CONNECTOR_SEMICOLON, s.error);
    }
    if (s.error == 0 && (s.node->parse_state & PARSE_HEREDOC)) take_first_body_line(s);
}

// `;` where a pattern is expected: only after a word that has closed the
// construct (`esac;`).
// case_clause -> case WORD in ... esac `;`
void pattern_semicolon(scanner& s) {
    if (flush_step(s, nullptr, 1) < 0) return;
    const int cls = clause_class(s.node);
    if (cls == CLAUSE_CASE_IN || cls == CLAUSE_BRANCH_END) {
        s.error = SYNTAX_UNEXPECTED_TOKEN;
        return;
    }
    semicolon_step(s);
}

// `)` ends the pattern list and opens the branch.
// case_item -> pattern { `|` pattern } `)` list `;;`
void pattern_close(scanner& s) {
    if (flush_step(s, nullptr, 0) < 0) return;
    close_command(s);
    if (s.error != 0) return;
    s.node = append_connector(s.node, CONNECTOR_NONE, s.error);
    static const std::string close_pattern = ")";
    flush_step(s, &close_pattern, 0);
}

// Blanks after a pattern word: only `|`, `)` or an escaped line end may
// follow, unless the word has closed the construct.
// pattern -> WORD
void pattern_blank(scanner& s) {
    if (!has_token(s)) return;
    if (flush_step(s, nullptr, 0) < 0) return;
    while (s.text[s.i + 1] == ' ' || s.text[s.i + 1] == '\t') ++s.i;
    const int cls = clause_class(s.node);
    if (cls != CLAUSE_CASE_IN && cls != CLAUSE_BRANCH_END) return;
    const char next = s.text[s.i + 1];
    if (next == ')' || next == '|' || (next == '%' && (s.text[s.i + 2] == '\0' || s.text[s.i + 2] == '\n')))
        return;
    s.error = (next == '\0' || next == '\n') ? SYNTAX_UNEXPECTED_NEWLINE : SYNTAX_UNEXPECTED_TOKEN;
}

// A plain character where a `case` pattern is expected.
void scan_pattern(scanner& s) {
    const char c = s.text[s.i];
    switch (c) {
    case '#':
        scan_hash(s);
        return;
    case '\n':
    case '\r':
        pattern_line_end(s);
        return;
    case '(':
    case '>':
    case '<':
    case '&':
    case '{':
    case '}':
        s.error = SYNTAX_UNEXPECTED_TOKEN;
        return;
    case ';':
        pattern_semicolon(s);
        return;
    case '|':
        if (has_token(s)) flush_step(s, nullptr, 0);
        return;
    case ')':
        pattern_close(s);
        return;
    case ' ':
    case '\t':
        pattern_blank(s);
        return;
    default:
        token_put(*s.state, c);
        return;
    }
}

// The text from the position up to the next blank, Shift-JIS pairs whole.
std::string error_subject(const scanner& s, int at) {
    if (is_blank(s.text[at])) return std::string(s.state->token, 0, s.state->length);
    int end = at;
    while (!is_blank(s.text[end])) end += is_sjis_pair(s.text, static_cast<std::size_t>(end)) ? 2 : 1;
    return std::string(s.text + at, static_cast<std::size_t>(end - at));
}

// Hands the collected body line to the here-document: 1 taken, 0 no
// here-document open, -1 the write failed (reported unless quiet).
int pass_body_line(scanner& s) {
    lex_state& state = *s.state;
    token_terminate(state);
    const int result = heredoc_line(state.token.c_str(), s.node);
    state.length = 0;
    if (result < 0 && !s.quiet) report_errno(nullptr, nullptr);
    return result;
}

// One character of a here-document body collected from the text itself.
// Returns false when the scan must end (the failure has been reported).
bool collect_body(scanner& s, bool& rescan) {
    lex_state& state = *s.state;
    rescan = false;
    // The CR of a CR LF line end belongs to no body line.
    if (s.text[s.i] == '\r' && s.text[s.i + 1] == '\n') return true;
    if (s.text[s.i] != '\n') {
        token_put(state, s.text[s.i]);
        return true;
    }
    const int result = pass_body_line(s);
    if (result < 0) return false;
    if (result == 0) {
        s.node->parse_state &= static_cast<std::uint8_t>(~PARSE_HEREDOC);
        rescan = true;
    }
    if (!(s.node->parse_state & PARSE_HEREDOC))
        s.node->node_flags &= static_cast<std::uint8_t>(~NODE_HEREDOC_TEXT);
    return true;
}

inline bool collecting_body(const command_node* node) {
    return (node->parse_state & PARSE_HEREDOC) && (node->node_flags & NODE_HEREDOC_TEXT);
}

// The rest of a body line that the text ended in. false after a failed
// write.
bool end_body_line(scanner& s) {
    if (pass_body_line(s) < 0) return false;
    if (!(s.node->parse_state & PARSE_HEREDOC))
        s.node->node_flags &= static_cast<std::uint8_t>(~NODE_HEREDOC_TEXT);
    return true;
}

// The clause class of the current node, asked for at every plain
// character, is a walk up the tree; it only changes with the node.
struct class_cache {
    const command_node* node = nullptr;
    int value = 0;

    int of(const command_node* current) {
        if (current != node) {
            node = current;
            value = clause_class(current);
        }
        return value;
    }
};

// `%` newline outside quotes joins two lines; any other escape stays in
// the word, with the character it escapes, for expansion to read. false:
// the text ended on the escape, and the word goes on in the next line.
bool scan_escape(scanner& s, const char* text, int at, char quote) {
    lex_state& state = *s.state;
    const char next = text[at + 1];
    if (next == '\n' && quote == 0) {
        ++s.i;
        return true;
    }
    token_put(state, '%');
    if (next == '\0') return false;
    token_put(state, next);
    ++s.i;
    return true;
}

// `$`, and with `{` after it the start of a `${ }` that may span lines.
void scan_dollar(scanner& s, const char* text, int at) {
    lex_state& state = *s.state;
    token_put(state, '$');
    if (text[at + 1] == '{') {
        token_put(state, '{');
        ++s.i;
        s.node->parse_state |= PARSE_PARAM;
    }
}

// A character that scan_char leaves to the lexer: outside quotes an
// operator, a blank or part of a word, as the context (a command or a case
// pattern) reads it; the `}` that closes `${`.
void scan_unquoted(scanner& s, char c, scan_class cls, class_cache& classes) {
    if (c == '}' && (s.node->parse_state & PARSE_PARAM)) {
        token_put(*s.state, c);
        s.node->parse_state &= static_cast<std::uint8_t>(~PARSE_PARAM);
        return;
    }
    if (cls != SCAN_PLAIN) {
        token_put(*s.state, c);
        return;
    }
    const int clause = classes.of(s.node);
    if (clause == CLAUSE_CASE_IN || clause == CLAUSE_BRANCH_END) scan_pattern(s);
    else scan_operator(s);
}

}  // namespace

command_node* scan_line(command_node* node, lex_state& state, const char* text, int quiet, int& error) {
    if (!(node->parse_state & PARSE_HEREDOC))
        node->node_flags &= static_cast<std::uint8_t>(~NODE_HEREDOC_TEXT);
    scanner s{node, &state, text, 0, quiet, false, 0};
    char quote = static_cast<char>(state.quote);
    class_cache classes;

    for (; text[s.i] != '\0'; ++s.i) {
        s.error = 0;
        const int at = s.i;

        if (collecting_body(s.node)) {
            bool rescan = false;
            if (!collect_body(s, rescan)) {
                state.quote = static_cast<std::uint8_t>(quote);
                return nullptr;
            }
            if (!rescan) continue;
        }

        const char c = text[at];
        const scan_class cls = scan_char(text, at, -1, '$', EXPAND_COMMANDS | EXPAND_ESCAPE_AT_END, quote);
        switch (cls) {
        case SCAN_OPEN_QUOTE:
        case SCAN_CLOSE_QUOTE:
        case SCAN_IN_SINGLE:
            token_put(state, c);
            break;
        case SCAN_DOUBLE_BYTE:
            token_put(state, c);
            token_put(state, text[++s.i]);
            break;
        case SCAN_ESCAPE:
            if (scan_escape(s, text, at, quote)) break;
            s.node->parse_state |= PARSE_ESCAPE;
            token_terminate(state);
            state.quote = static_cast<std::uint8_t>(quote);
            return s.node;
        case '$':
            scan_dollar(s, text, at);
            break;
        default:
            scan_unquoted(s, c, cls, classes);
            break;
        }

        if (s.error != 0) {
            error = s.error;
            if (!quiet) report_syntax_error(s.error, error_subject(s, at).c_str());
            state.quote = static_cast<std::uint8_t>(quote);
            return nullptr;
        }
        if (s.failed) {
            state.quote = static_cast<std::uint8_t>(quote);
            return nullptr;
        }
        // A step that read ahead may stand on the end of the text.
        if (text[s.i] == '\0') break;
    }

    state.quote = static_cast<std::uint8_t>(quote);
    if (collecting_body(s.node) && state.length != 0 && !end_body_line(s)) return nullptr;
    token_terminate(state);
    return s.node;
}
