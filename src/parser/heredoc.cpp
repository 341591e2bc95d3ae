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

int attach_redirection(command_node* node, int descriptor, const std::string* word, std::uint16_t kind,
                       int& error) {
    if (word && word->empty()) {
        error = SYNTAX_UNEXPECTED_TOKEN;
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
    if (descriptor < 0) descriptor = (kind & REDIR_INPUT) ? 0 : 1;
    if (!node->body.record) node->body.record = new_record();
    command_record* record = node->body.record.get();
    record->redirections = new_redirection(static_cast<std::int16_t>(descriptor),
                                           std::move(target),
                                           std::move(heredoc),
                                           kind,
                                           std::move(record->redirections));
    return 0;
}

std::unique_ptr<heredoc_entry> open_heredoc(const std::string& word, int strip) {
    std::uint8_t flags = strip ? HEREDOC_STRIP : 0;
    std::string unquoted = word;
    if (remove_quotes(unquoted, 0) > 0) flags |= HEREDOC_QUOTED;

    std::string delimiter;
    if (expand_single_word(word, EXPAND_UNQUOTE, delimiter) != EXPAND_OK) {
        dos_errno = -1;
        return nullptr;
    }
    return new_heredoc(std::move(delimiter), flags);
}

namespace {

// The offset of a `%` that ends the text and escapes the line end, or -1.
// A `%` before any character takes that character with it.
int trailing_escape(const std::string& text) {
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '%') {
            if (i + 1 == length) return static_cast<int>(i);
            ++i;
        } else if (is_sjis_pair(text.c_str(), i)) {
            ++i;
        }
    }
    return -1;
}

// A literal body is read where it is kept: a temporary file, written once.
// A long body of either kind moves to such a file while it is read, so that
// the heap never holds it (on DOS a few tens of kilobytes are a lot); an
// expanded one is expanded from there line by line. Each file holds one of
// the twenty handles for as long as its tree lives, so only a few bodies
// get one; the others stay text.
constexpr int LITERAL_BODY_FILES = 4;
constexpr std::size_t LONG_BODY = 8192;
int literal_body_files = 0;

// What the body text holds goes to the end of the body's file (made when
// there is none and a handle may still be spent); 0 when the body stays
// text, -1 when a write failed.
int move_body_to_file(heredoc_entry& heredoc) {
    if (heredoc.file < 0) {
        if (literal_body_files >= LITERAL_BODY_FILES) return 0;
        const int fd = make_temp_file();
        if (fd < 0) return -1;
        heredoc.file = static_cast<std::int16_t>(fd);
        ++literal_body_files;
    }
    const int written = write_all(heredoc.file, heredoc.body.data(), heredoc.body.size());
    heredoc.body.clear();
    return written;
}

int store_literal_body(heredoc_entry& heredoc) {
    const int written = move_body_to_file(heredoc);
    if (heredoc.file >= 0) std::string().swap(heredoc.body);
    return written;
}

command_node* tree_root(command_node* node) {
    while (node->up) node = node->up;
    return node;
}

}  // namespace

void close_literal_body(heredoc_entry& heredoc) {
    if (heredoc.file < 0) return;
    close_unless_standard(heredoc.file);
    heredoc.file = -1;
    --literal_body_files;
}

int heredoc_line(const char* line, command_node* node) {
    command_node* root = tree_root(node);
    heredoc_entry* heredoc = find_heredoc(root, 0);
    if (!heredoc) return 0;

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
            while (start < text.size() && text[start] == '\t') ++start;
        if (text.compare(start, std::string::npos, heredoc->delimiter) == 0) {
            has_text = false;
            complete = true;
        }
    }

    int result = 1;
    if (has_text) {
        // A body line keeps no carriage return of a CR LF line end.
        std::size_t end = text.size();
        if (end > start && text[end - 1] == '\r') --end;
        heredoc->body.append(text, start, end - start);
        heredoc->body.push_back('\n');
        if (heredoc->body.size() >= LONG_BODY && move_body_to_file(*heredoc) < 0) result = -1;
    }
    if (complete) {
        heredoc->collecting = false;
        const bool to_file = (heredoc->flags & HEREDOC_QUOTED) || heredoc->file >= 0;
        if (to_file && store_literal_body(*heredoc) < 0) result = -1;
        find_heredoc(root, 0);
    }
    return result;
}

namespace {

// The here-documents of one record, in list order (newest first).
heredoc_entry* scan_redirections(command_record* record, int release) {
    for (redirection_entry* entry = record->redirections.get(); entry; entry = entry->next.get()) {
        heredoc_entry* heredoc = entry->heredoc.get();
        if (!heredoc) continue;
        if (!release) {
            if (heredoc->collecting) return heredoc;
            continue;
        }
        close_literal_body(*heredoc);
    }
    return nullptr;
}

// One node: its body first, then its own redirections.
heredoc_entry* find_in_node(command_node* node, int release) {
    if (!node->body) return nullptr;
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
        if (release && (at->node_flags & NODE_COPY)) return nullptr;
        if (heredoc_entry* found = find_in_node(at, release)) return found;
    }
    if (!release)
        for (command_node* at = node; at; at = at->next.get())
            at->parse_state &= static_cast<std::uint8_t>(~PARSE_HEREDOC);
    return nullptr;
}
