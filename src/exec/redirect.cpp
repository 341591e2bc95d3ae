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

// Returns false with dos_errno set when the entry fails.
bool apply_entry(redirection_entry* e) {
    const int fd = e->fd;
    bool close_form = false;
    bool duplicate = (e->flags & REDIR_DUPLICATE) != 0;
    std::string source;

    // 1. The source.
    if (e->flags & REDIR_HEREDOC) {
        if (!e->heredoc) {
            dos_errno = DOS_EINVAL;
            return false;
        }
    } else if (e->target.empty()) {
        close_form = true;
    } else {
        if (expand_single_word(e->target, EXPAND_COMMANDS | EXPAND_UNQUOTE, source) != EXPAND_OK) {
            dos_errno = -1;
            return false;
        }
        if (duplicate && source == "-") {
            close_form = true;
            duplicate = false;
        }
    }

    // 2. Open it.
    int opened = -1;
    if (close_form) {
        opened = -1;
    } else if (e->flags & REDIR_HEREDOC) {
        opened = feed_heredoc(e->heredoc.get(), fd);
        if (opened < 0) {
            return false;
        }
    } else if (duplicate) {
        opened = duplicate_source(source);
        if (opened < 0) {
            dos_errno = DOS_EBADF;
            return false;
        }
        if (is_descriptor_open(opened) != 0) {
            // Duplicating a descriptor that is not open changes nothing.
            e->opened = e->saved = -1;
            return true;
        }
    } else {
        if (option_r && (e->flags & REDIR_OUTPUT)) {
            dos_errno = 0;
            return false;
        }
        opened = dos_open(source.c_str(), file_open_flags(e->flags), 0666);
        if (opened < 0) {
            return false;
        }
        opened = make_private(move_descriptor_high(opened));
    }
    e->opened = static_cast<std::int16_t>(opened);
    e->flags |= REDIR_APPLIED;

    // 3. Save what the descriptor pointed at.
    if (is_descriptor_open(fd) == 0) {
        const int saved = move_descriptor_high(dup_keep_mode(fd));
        if (saved < 0) {
            // Nothing was redirected yet: only the source is given up.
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
    } else {
        e->saved = -1;
    }

    // 4. Point it at the source.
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
    // 1.
    int body = dos_open(heredoc->file_name.c_str(), DOS_O_RDONLY, 0666);
    if (body < 0) {
        return -1;
    }
    body = make_private(move_descriptor_high(body));

    // 2.
    const int key = capture_begin(nullptr, 0, 1);
    if (key < 0) {
        close_unless_standard(body);
        return -1;
    }

    // 3. Line by line; after a failed expansion the rest is only read.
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

    // 4. A body that could not be written whole (a full disk) fails.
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
