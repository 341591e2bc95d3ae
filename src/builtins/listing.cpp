// Function definitions rebuilt as shell text from the stored tree. The
// closing words (fi, done, esac, }) are not in the tree; they come from the
// reserved-word table, as the words that close the clause printed last.
#include "builtins/listing.h"

#include <cstring>
#include <string>
#include <vector>

#include "exec/function.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"

namespace {

void put_text(dos_stream* stream, const std::string& text) { stream_write(stream, text.data(), text.size()); }

// A newline and two blanks per level; below level 0 a single blank.
void line_break(std::int16_t level, dos_stream* stream) {
    if (level < 0) {
        stream_putc(stream, ' ');
        return;
    }
    newline_flush(stream);
    // In runs, not pair by pair: on an unbuffered device every write is a
    // call, and a deeply nested body has long indents.
    static const char blanks[] = "                                                                ";
    constexpr int run = sizeof blanks - 1;
    for (int left = 2 * level; left > 0; left -= run) stream_write(stream, blanks, left < run ? left : run);
}

bool has_body(const command_node* node) { return node && node->body; }

const command_record* compound_record(const command_node* node) {
    const command_record* record = node ? node_record(node) : nullptr;
    return record && record->kind == RECORD_COMPOUND ? record : nullptr;
}

// The nearest clause around a chain: the node itself or a holder above it
// that is no group and holds a compound record.
const command_node* enclosing_clause(const command_node* node) {
    while (node && !compound_record(node)) node = logical_parent(node);
    return node;
}

int clause_of(const command_node* clause) {
    const command_record* record = compound_record(clause);
    return record ? record->keyword : 0;
}

// The reserved word that closes a construct whose last clause is `keyword`.
const char* closing_word(int keyword) {
    for (int row = 1; row < KEYWORD_ROWS; ++row) {
        const keyword_entry& entry = keyword_table[row];
        if (!(entry.flags & KEYWORD_CLOSES)) continue;
        for (std::uint8_t predecessor : entry.predecessors) {
            if (predecessor != 0 && predecessor == keyword) return entry.name;
        }
    }
    return nullptr;
}

void print_words(const command_node* node, const command_record* record, dos_stream* stream) {
    int clause = clause_of(enclosing_clause(node));
    bool patterns = clause == KEYWORD_CASE_IN || clause == KEYWORD_BRANCH_END;
    put_text(stream, record->words[0]);
    for (std::int16_t i = 1; i < record->word_count; ++i) {
        stream_putc(stream, ' ');
        if (patterns) stream_write(stream, "| ", 2);
        put_text(stream, record->words[i]);
    }
}

// One clause: its word, its body laid out by the clause's kind. `level` may
// go one deeper for the rest of the chain (after the `in` of a case).
void print_clause(const command_node* node, const command_record* record, std::int16_t& level,
                  dos_stream* stream) {
    int keyword = record->keyword;
    const command_node* body = record->body.get();
    bool successor = node->next != nullptr;
    std::int16_t body_level = level;
    auto break_before = [&](std::int16_t at) {
        if (has_body(body)) line_break(at, stream);
    };

    stream_write(stream, keyword_table[keyword].name, std::strlen(keyword_table[keyword].name));
    switch (keyword) {
    case KEYWORD_THEN:
    case KEYWORD_ELSE:
    case KEYWORD_DO:
    case KEYWORD_BRANCH:
    case KEYWORD_BRACE:
        body_level = static_cast<std::int16_t>(level + 1);
        break_before(body_level);
        break;
    case KEYWORD_IF:
    case KEYWORD_ELIF:
    case KEYWORD_WHILE:
    case KEYWORD_UNTIL:
    case KEYWORD_FOR:
    case KEYWORD_CASE:
    case KEYWORD_FOR_IN:
        stream_putc(stream, ' ');
        break;
    case KEYWORD_CASE_IN:
        ++level;
        body_level = level;
        break_before(level);
        break;
    case KEYWORD_BRANCH_END:
        if (successor) break_before(level);
        break;
    default:
        break;
    }

    print_tree(body, body_level, stream);

    switch (keyword) {
    case KEYWORD_THEN:
    case KEYWORD_BRANCH:
    case KEYWORD_IF:
    case KEYWORD_ELIF:
    case KEYWORD_WHILE:
    case KEYWORD_UNTIL:
    case KEYWORD_FOR_IN:
        if (successor) line_break(level, stream);
        break;
    case KEYWORD_FOR:
    case KEYWORD_CASE:
        stream_putc(stream, ' ');
        break;
    default:
        break;
    }
}

void print_connector(const command_node* node, std::int16_t level, dos_stream* stream) {
    const connector_entry* connector = find_connector(node->connector);
    if (connector && node->connector != CONNECTOR_SEMICOLON) {
        stream_putc(stream, ' ');
        stream_write(stream, connector->text, std::strlen(connector->text));
    }
    if (!has_body(node->next.get())) return;
    switch (node->connector) {
    case CONNECTOR_SEMICOLON:
    case CONNECTOR_AMPERSAND:
        line_break(level, stream);
        break;
    case CONNECTOR_AND:
    case CONNECTOR_OR:
    case CONNECTOR_PIPE:
        stream_putc(stream, ' ');
        break;
    default:
        break;
    }
}

}  // namespace

void print_function(const function_entry& entry, dos_stream* stream) {
    shell_fprintf(stream, "%k()", entry.name.c_str());
    const command_node* body = entry.body.get();
    const command_record* record = compound_record(body);
    const command_record* first_clause =
        record && record->keyword == KEYWORD_HOLDER ? compound_record(record->body.get()) : nullptr;
    if (first_clause && first_clause->keyword == KEYWORD_BRACE) {
        print_tree(body, 0, stream);
        return;
    }
    stream_write(stream, "{\n  ", 4);
    print_tree(body, 1, stream);
    stream_write(stream, "\n}", 2);
}

void print_tree(const command_node* node, std::int16_t level, dos_stream* stream) {
    for (; node; node = node->next.get()) {
        if (is_group(node)) {
            print_tree(node->body.chain.get(), level, stream);
        } else if (const command_record* record = node_record(node)) {
            if (record->kind == RECORD_COMPOUND) {
                if (record->keyword == KEYWORD_SUBSHELL) {
                    stream_write(stream, "( ", 2);
                    print_tree(record->body.get(), level, stream);
                    stream_write(stream, " )", 2);
                } else if (record->keyword == KEYWORD_HOLDER) {
                    print_tree(record->body.get(), level, stream);
                } else {
                    print_clause(node, record, level, stream);
                }
            } else if (record->word_count > 0) {
                print_words(node, record, stream);
            }
            print_redirections(record->redirections.get(), stream);
        } else {
            // The end of the last clause's list: the construct's closing word.
            const command_node* clause = enclosing_clause(node);
            if (clause && !clause->next) {
                if (const char* word = closing_word(clause_of(clause))) {
                    line_break(static_cast<std::int16_t>(level - 1), stream);
                    stream_write(stream, word, std::strlen(word));
                }
            }
        }
        print_connector(node, level, stream);
    }
    stream_flush(stream);
}

void print_redirections(const redirection_entry* list, dos_stream* stream) {
    std::vector<const redirection_entry*> entries;
    for (const redirection_entry* entry = list; entry; entry = entry->next.get()) entries.push_back(entry);

    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const redirection_entry& entry = **it;
        stream_putc(stream, ' ');
        if (entry.flags & REDIR_INPUT) {
            if (entry.fd != 0) shell_fprintf(stream, "%d", entry.fd);
            stream_putc(stream, '<');
            if (entry.flags & REDIR_HEREDOC) {
                stream_putc(stream, '<');
                if (entry.flags & REDIR_APPEND) stream_putc(stream, '-');
            }
        } else if (entry.flags & REDIR_OUTPUT) {
            if (entry.fd != 1) shell_fprintf(stream, "%d", entry.fd);
            stream_putc(stream, '>');
            if (entry.flags & REDIR_APPEND) stream_putc(stream, '>');
        }

        if (entry.flags & REDIR_HEREDOC) {
            stream_putc(stream, ' ');
            // The text has no file name to show: the delimiter stands for it.
            if (entry.heredoc) {
                const bool literal = (entry.heredoc->flags & HEREDOC_QUOTED) != 0;
                if (literal) stream_putc(stream, '\'');
                put_text(stream, entry.heredoc->delimiter);
                if (literal) stream_putc(stream, '\'');
            }
        } else if (entry.target.empty()) {
            // Every close lists in its short form: <&- as <-, 2>&- as 2>-.
            stream_putc(stream, '-');
        } else if (entry.flags & REDIR_DUPLICATE) {
            stream_putc(stream, '&');
            put_text(stream, entry.target);
        } else {
            stream_putc(stream, ' ');
            put_text(stream, entry.target);
        }
    }
}
