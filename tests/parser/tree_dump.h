// A one-line dump of a command tree for the parser tests, in the notation
// [a] -c-> [b]: G marks a group, H a construct holder, S a subshell, a
// clause shows its reserved word. Broken links and word counts show up as
// "!up" and "!count" so every shape test also checks them.
#pragma once

#include <string>

#include "parser/parser.h"
#include "parser/tree.h"

namespace parser_test {

inline std::string dump_redirections(const redirection_entry* entry) {
    std::string text;
    for (; entry; entry = entry->next.get()) {
        std::string one = " ";
        one += std::to_string(entry->fd);
        switch (entry->flags & 0xff) {
        case 0x01:
            one += "<";
            break;
        case 0x09:
            one += "<&";
            break;
        case 0x21:
            one += "<<";
            break;
        case 0x25:
            one += "<<-";
            break;
        case 0x02:
            one += ">";
            break;
        case 0x06:
            one += ">>";
            break;
        case 0x0a:
            one += ">&";
            break;
        default:
            one += "?";
            break;
        }
        if (entry->heredoc) one += entry->heredoc->delimiter;
        else one += entry->target.empty() ? "-" : entry->target;
        text = one + text;  // source order
    }
    return text;
}

inline std::string dump_chain(const command_node* node, const command_node* holder);

inline std::string dump_node(const command_node* node) {
    std::string text = "[";
    if (is_group(node)) {
        text += "G ";
        text += dump_chain(node->body.chain.get(), node);
    } else if (const command_record* record = node->body.record.get()) {
        if (record->kind == RECORD_COMPOUND) {
            if (record->keyword == KEYWORD_HOLDER) text += "H";
            else if (record->keyword == KEYWORD_SUBSHELL) text += "S";
            else text += keyword_table[record->keyword].name;
            if (record->word_count != 0) text += " !count";
            text += " ";
            text += dump_chain(record->body.get(), node);
        } else {
            if (record->word_count >= 0 &&
                static_cast<std::size_t>(record->word_count) != record->words.size())
                text += "!count ";
            for (std::size_t k = 0; k < record->words.size(); ++k) {
                if (k) text += " ";
                text += record->words[k];
            }
        }
        text += dump_redirections(record->redirections.get());
    } else {
        text += " ";
    }
    return text + "]";
}

inline std::string dump_chain(const command_node* node, const command_node* holder) {
    std::string text;
    const command_node* previous = nullptr;
    for (; node; previous = node, node = node->next.get()) {
        if (previous) {
            // Clauses of a construct follow each other without an operator.
            const connector_entry* row = find_connector(previous->connector);
            if (previous->connector == CONNECTOR_NONE) text += " ";
            else
                text += row ? std::string(" ") + row->text + " "
                            : " ?" + std::to_string(previous->connector) + " ";
        }
        const bool linked =
            previous ? node->up == previous && is_successor(node) : node->up == holder && !is_successor(node);
        if (!linked) text += "!up";
        text += dump_node(node);
    }
    return text;
}

inline std::string dump_tree(const command_node* root) { return dump_chain(root, nullptr); }

}  // namespace parser_test
