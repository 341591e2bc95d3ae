#include "exec/redirect.h"

#include <cstdint>
#include <string>

#include "core/input.h"
#include "core/options.h"
#include "core/report.h"
#include "exec/capture.h"
#include "expand/expand.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"

namespace {

int file_open_flags(std::uint16_t kind) {
    if (kind & REDIR_OUTPUT) {
        return DOS_O_WRONLY | DOS_O_CREAT | ((kind & REDIR_APPEND) ? DOS_O_APPEND : DOS_O_TRUNC);
    }
    return DOS_O_RDONLY;
}

// The shell's buffered streams must not carry text across a change of the
// descriptor under them.
void flush_stream_of(int fd) {
    if (fd == 1) {
        stream_flush(dos_stdout);
    } else if (fd == 2) {
        stream_flush(dos_stderr);
    }
}

// `<&n`, `>&n`: the decimal number at the start of the word.
int duplicate_source(const std::string& text) {
    std::int32_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > 32767) {
            return -1;
        }
        ++i;
    }
    if (i == 0) {
        return -1;
    }
    return value > DOS_MAX_FD ? DOS_MAX_FD : static_cast<int>(value);
}

int make_private(int fd) {
    if (fd > 2) {
        dos_set_private(fd, true);
    }
    return fd;
}

// Where an entry's descriptor is to point.
struct redirection_source {
    std::string name;         // the expanded word
    bool close_form = false;  // the descriptor is closed (`<&-`, or no word)
    bool duplicate = false;   // a copy of another descriptor (`<&n`, `>&n`)
};

// The source: a here-document, or the word expanded. false with dos_errno
// set.
bool find_source(const redirection_entry* e, redirection_source& source) {
    source.duplicate = (e->flags & REDIR_DUPLICATE) != 0;
    if (e->flags & REDIR_HEREDOC) {
        if (!e->heredoc) {
            dos_errno = DOS_EINVAL;
            return false;
        }
    } else if (e->target.empty()) {
        source.close_form = true;
    } else {
        const expand_flags flags = EXPAND_COMMANDS | EXPAND_UNQUOTE;
        if (expand_single_word(e->target, flags, source.name) != EXPAND_OK) {
            dos_errno = -1;
            return false;
        }
        if (source.duplicate && source.name == "-") {
            source.close_form = true;
            source.duplicate = false;
        }
    }
    return true;
}

enum class open_result { opened, unchanged, failed };

// Opens the source: `opened` is its descriptor, or -1 for the close form.
// Duplicating a descriptor that is not open changes nothing.
open_result open_source(redirection_entry* e, const redirection_source& source, int& opened) {
    const int fd = e->fd;
    opened = -1;
    if (source.close_form) {
        opened = -1;
    } else if (e->flags & REDIR_HEREDOC) {
        opened = feed_heredoc(e->heredoc.get(), fd);
        if (opened < 0) {
            return open_result::failed;
        }
    } else if (source.duplicate) {
        opened = duplicate_source(source.name);
        if (opened < 0) {
            dos_errno = DOS_EBADF;
            return open_result::failed;
        }
        if (is_descriptor_open(opened) != 0) {
            e->opened = e->saved = -1;
            return open_result::unchanged;
        }
    } else {
        if (options.restricted && (e->flags & REDIR_OUTPUT)) {
            dos_errno = 0;
            return open_result::failed;
        }
        opened = dos_open(source.name.c_str(), file_open_flags(e->flags), 0666);
        if (opened < 0) {
            return open_result::failed;
        }
        opened = make_private(move_descriptor_high(opened));
    }
    return open_result::opened;
}

// Saves what the descriptor pointed at, to be put back when the command
// ends. Without a copy nothing is redirected yet: only the source is given
// up.
bool save_target(redirection_entry* e, int opened, bool duplicate) {
    const int fd = e->fd;
    if (is_descriptor_open(fd) != 0) {
        e->saved = -1;
        return true;
    }
    const int saved = move_descriptor_high(dup_keep_mode(fd));
    if (saved < 0) {
        const int saved_errno = dos_errno;
        if (e->flags & REDIR_HEREDOC) {
            capture_end(opened);
        } else if (!duplicate) {
            close_unless_standard(opened);
        }
        e->opened = -1;
        e->flags &= static_cast<std::uint16_t>(~REDIR_APPLIED);
        dos_errno = saved_errno;
        return false;
    }
    e->saved = static_cast<std::int16_t>(make_private(saved));
    return true;
}

// Points the descriptor at the source (closes it for the close form).
bool point_at_source(int fd, int opened) {
    if (opened != fd) {
        flush_stream_of(fd);
        if (opened < 0) {
            dos_close(fd);
        } else {
            if (dup2_keep_mode(opened, fd) < 0) {
                return false;
            }
            dos_set_private(fd, false);
        }
    }
    return true;
}

// Returns false with dos_errno set when the entry fails.
bool apply_entry(redirection_entry* e) {
    redirection_source source;
    if (!find_source(e, source)) {
        return false;
    }
    int opened = -1;
    const open_result result = open_source(e, source, opened);
    if (result != open_result::opened) {
        return result == open_result::unchanged;
    }
    e->opened = static_cast<std::int16_t>(opened);
    e->flags |= REDIR_APPLIED;
    return save_target(e, opened, source.duplicate) && point_at_source(e->fd, opened);
}

// Oldest first: the list is newest first, so apply on the way back.
redirection_entry* apply_from(redirection_entry* e) {
    if (e == nullptr) {
        return nullptr;
    }
    if (redirection_entry* failed = apply_from(e->next.get())) {
        return failed;
    }
    return apply_entry(e) ? nullptr : e;
}

void undo_entry(redirection_entry* e) {
    const int fd = e->fd;
    const bool duplicate = (e->flags & REDIR_DUPLICATE) != 0 && !(e->flags & REDIR_HEREDOC);
    if (e->saved >= 0 || (e->opened >= 0 && e->opened != fd)) {
        flush_stream_of(fd);
    }
    if (e->saved >= 0) {
        dup2_keep_mode(e->saved, fd);
        dos_close(e->saved);
    } else if (e->opened >= 0 && e->opened != fd) {
        // The descriptor had not been open before the redirection.
        dos_close(fd);
    }
    if (e->opened >= 0) {
        if (e->flags & REDIR_HEREDOC) {
            capture_end(e->opened);
        } else if (!duplicate) {
            if (e->opened == fd) {
                if (e->saved < 0) {
                    dos_close(fd);
                }
            } else {
                close_unless_standard(e->opened);
            }
        }
    }
    e->opened = e->saved = -1;
    e->flags &= static_cast<std::uint16_t>(~REDIR_APPLIED);
}

}  // namespace

redirection_entry* apply_redirections(redirection_entry* list) {
    return apply_from(list);
}

void undo_redirections(redirection_entry* list) {
    const int saved_errno = dos_errno;
    for (redirection_entry* e = list; e != nullptr; e = e->next.get()) {
        if ((e->flags & REDIR_COPY) && !(e->flags & REDIR_APPLIED)) {
            continue;
        }
        undo_entry(e);
    }
    dos_errno = saved_errno;
}

int keep_redirections(redirection_entry* list) {
    if (list == nullptr) {
        return 0;
    }
    keep_redirections(list->next.get());
    redirection_entry* e = list;
    if (e->saved >= 0) {
        dos_close(e->saved);
    }
    if (e->opened >= 0) {
        if (e->flags & REDIR_HEREDOC) {
            // The descriptor goes on reading the expanded text, so its file
            // is deleted only when the shell ends.
            capture_keep(e->opened, e->opened != e->fd);
        } else if (!(e->flags & REDIR_DUPLICATE) && e->opened != e->fd) {
            close_unless_standard(e->opened);
        }
    }
    e->opened = e->saved = -1;
    e->flags &= static_cast<std::uint16_t>(~REDIR_APPLIED);
    return 0;
}

int feed_heredoc(heredoc_entry* heredoc, int fd) {
    (void)fd;
    // The body as the parser stored it.
    int body = dos_open(heredoc->file_name.c_str(), DOS_O_RDONLY, 0666);
    if (body < 0) {
        return -1;
    }
    body = make_private(move_descriptor_high(body));

    // Standard output goes into a new file, which the command will read.
    const int key = capture_begin(nullptr, 0, 1);
    if (key < 0) {
        close_unless_standard(body);
        return -1;
    }

    // Copy the body line by line, expanded unless the delimiter was quoted;
    // after a failed expansion the rest is only read.
    const bool literal = (heredoc->flags & HEREDOC_QUOTED) != 0;
    constexpr expand_flags BODY_FLAGS =
        EXPAND_PERCENT_PLAIN | EXPAND_SINGLE_PLAIN | EXPAND_DOUBLE_PLAIN | EXPAND_COMMANDS;
    bool failed = false;
    std::string line;
    std::string expanded;
    for (;;) {
        const int got = read_line(body, line);
        if (got == READ_EOF) {
            break;
        }
        if (got != READ_LINE) {
            // A read stopped by Ctrl-C has no error to tell about: marked as
            // told, so that no "Error 0" follows the interruption.
            const int saved_errno = dos_errno != 0 ? dos_errno : -1;
            capture_end(key);
            close_unless_standard(body);
            dos_errno = saved_errno;
            return -1;
        }
        if (failed) {
            continue;
        }
        const std::string* text = &line;
        if (!literal) {
            const int result = expand_word(line, BODY_FLAGS, expanded);
            if (result != EXPAND_OK) {
                if (result != EXPAND_ABORTED) {
                    report_error(nullptr, line.c_str(), ERR_BAD_SUBSTITUTION, 1);
                }
                failed = true;
                continue;
            }
            text = &expanded;
        }
        stream_write(dos_stdout, text->data(), text->size());
        stream_putc(dos_stdout, '\n');
    }

    // A body that could not be written whole (a full disk) fails; otherwise
    // standard output comes back and the new file opens for reading.
    close_unless_standard(body);
    stream_flush(dos_stdout);
    if (const int error = standard_output_error(); error != 0 && !failed) {
        capture_end(key);
        dos_errno = error;
        return -1;
    }
    const int reader = capture_switch(key, failed ? 1 : 0);
    if (reader < 0) {
        return -1;
    }
    if (failed) {
        capture_end(reader);
        dos_errno = -1;
        return -1;
    }
    return reader;
}
