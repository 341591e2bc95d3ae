#include "parser/heredoc.h"

#include <utility>

#include "core/report.h"
#include "core/state.h"
#include "fs/tempfile.h"
#include "expand/classify.h"
#include "expand/expand.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/path.h"
#include "support/strings.h"

int attach_redirection(command_node* node, int descriptor, const std::string* word,
                       std::uint16_t kind) {
    if (word && word->empty()) {
        shell.syntax_error_code = SYNTAX_UNEXPECTED_TOKEN;
        return -1;
    }
    std::string target;
    std::unique_ptr<heredoc_entry> heredoc;
    if (kind & REDIR_HEREDOC) {
        heredoc = open_heredoc(*word, kind & REDIR_APPEND);
        if (!heredoc) {
            report_errno(nullptr, "\\");
            return -1;
        }
        node->parse_state |= PARSE_HEREDOC;
    } else if (word) {
        target = *word;
    }
    if (descriptor < 0)
        descriptor = (kind & REDIR_INPUT) ? 0 : 1;
    if (!node->body.record)
        node->body.record = new_record();
    command_record* record = node->body.record.get();
    record->redirections = new_redirection(static_cast<std::int16_t>(descriptor),
                                           std::move(target), std::move(heredoc), kind,
                                           std::move(record->redirections));
    return 0;
}

std::unique_ptr<heredoc_entry> open_heredoc(const std::string& word, int strip) {
    std::uint8_t flags = strip ? HEREDOC_STRIP : 0;
    std::string unquoted = word;
    if (remove_quotes(unquoted, 0) > 0)
        flags |= HEREDOC_QUOTED;

    std::string delimiter;
    if (expand_single_word(word, EXPAND_UNQUOTE, delimiter) != EXPAND_OK) {
        dos_errno = -1;
        return nullptr;
    }
    char name[PATH_BUFFER];
    const int created = make_temp_file(name);
    if (created < 0)
        return nullptr;
    const int fd = move_descriptor_high(created);
    if (fd < 0) {
        const int kept_errno = dos_errno;
        dos_close(created);
        remove_temp_file(name);
        dos_errno = kept_errno;
        return nullptr;
    }
    dos_set_private(fd, true);
    return new_heredoc(std::move(delimiter), name, static_cast<std::int16_t>(fd), flags);
}

namespace {

// The offset of a `%` that ends the text and escapes the line end, or -1.
// A `%` before any character takes that character with it.
int trailing_escape(const std::string& text) {
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '%') {
            if (i + 1 == length)
                return static_cast<int>(i);
            ++i;
        } else if (is_sjis_pair(text.c_str(), i)) {
            ++i;
        }
    }
    return -1;
}

command_node* tree_root(command_node* node) {
    while (node->up)
        node = node->up;
    return node;
}

}  // namespace

int heredoc_line(const char* line, command_node* node) {
    command_node* root = tree_root(node);
    heredoc_entry* heredoc = find_heredoc(root, 0);
    if (!heredoc)
        return 0;

    std::string text;
    bool has_text = false;
    if (heredoc->has_pending) {
        text = std::move(heredoc->pending);
        heredoc->pending.clear();
        heredoc->has_pending = false;
        has_text = true;
    }
    if (line) {
        text += line;
        has_text = true;
    }

    bool complete = line == nullptr;
    std::size_t start = 0;
    if (has_text) {
        if (!(heredoc->flags & HEREDOC_QUOTED)) {
            const int escape = trailing_escape(text);
            if (escape >= 0) {
                text.erase(static_cast<std::size_t>(escape));
                if (line) {
                    heredoc->pending = std::move(text);
                    heredoc->has_pending = true;
                    return 1;
                }
            }
        }
        if (heredoc->flags & HEREDOC_STRIP)
            while (start < text.size() && text[start] == '\t')
                ++start;
        if (text.compare(start, std::string::npos, heredoc->delimiter) == 0) {
            has_text = false;
            complete = true;
        }
    }

    int result = 1;
    if (has_text) {
        text.push_back('\n');
        if (write_all(heredoc->fd, text.data() + start, text.size() - start) < 0)
            result = -1;
    }
    if (complete) {
        if (heredoc->fd > 2)
            dos_close(heredoc->fd);
        heredoc->fd = -1;
        find_heredoc(root, 0);
    }
    return result;
}

namespace {

// The here-documents of one record, in list order (newest first).
heredoc_entry* scan_redirections(command_record* record, int release) {
    for (redirection_entry* entry = record->redirections.get(); entry; entry = entry->next.get()) {
        heredoc_entry* heredoc = entry->heredoc.get();
        if (!heredoc)
            continue;
        if (!release) {
            if (heredoc->fd >= 0)
                return heredoc;
            continue;
        }
        if (!heredoc->file_name.empty()) {
            const int kept_errno = dos_errno;
            remove_temp_file(heredoc->file_name.c_str());
            dos_errno = kept_errno;
            heredoc->file_name.clear();
        }
    }
    return nullptr;
}

// One node: its body first, then its own redirections.
heredoc_entry* find_in_node(command_node* node, int release) {
    if (!node->body)
        return nullptr;
    heredoc_entry* found = nullptr;
    if (node->body.chain) {
        found = find_heredoc(node->body.chain.get(), release);
    } else if (command_record* record = node->body.record.get()) {
        if (record->kind == RECORD_COMPOUND && record->body)
            found = find_heredoc(record->body.get(), release);
        if (!found && (release || (node->parse_state & PARSE_HEREDOC)))
            found = scan_redirections(record, release);
    }
    return found;
}

}  // namespace

heredoc_entry* find_heredoc(command_node* node, int release) {
    // Along the chain without recursing; a node keeps its waiting bit while
    // something is still open in it or after it.
    for (command_node* at = node; at; at = at->next.get()) {
        if (release && (at->node_flags & NODE_COPY))
            return nullptr;
        if (heredoc_entry* found = find_in_node(at, release))
            return found;
    }
    if (!release)
        for (command_node* at = node; at; at = at->next.get())
            at->parse_state &= static_cast<std::uint8_t>(~PARSE_HEREDOC);
    return nullptr;
}
