#include "exec/redirect.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/options.h"
#include "core/report.h"
#include "expand/expand.h"
#include "fs/tempfile.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/spare_pool.h"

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

// The literal here-document files on a descriptor now: such a file is read
// in place, and a second reader (a function calling itself inside the
// redirection) gets a handle of its own instead of rewinding the first. A
// file beyond the few kept here counts as being read, which only costs it a
// handle of its own.
constexpr int BODIES_KEPT = 8;
std::int16_t bodies_being_read[BODIES_KEPT];
int bodies_kept = 0;

void forget_body(int file) {
    for (int i = 0; i < bodies_kept; ++i) {
        if (bodies_being_read[i] == file) {
            bodies_being_read[i] = bodies_being_read[--bodies_kept];
            return;
        }
    }
}

bool body_being_read(int file) {
    if (bodies_kept == BODIES_KEPT) return true;
    for (int i = 0; i < bodies_kept; ++i)
        if (bodies_being_read[i] == file) return true;
    return false;
}

// The lines of a body in turn: from its text, or from the file a long body
// was moved to while it was read. That file is read through its own handle
// at an offset kept here, sought before every read, so that a reader of the
// same body in between (a substitution in a line running the command again)
// changes nothing. (A second handle opened by name would see the file at
// the size DOS last recorded for it.)
class body_lines {
public:
    explicit body_lines(const heredoc_entry& heredoc) : heredoc_(heredoc) {}

    // The next line without its newline; false at the end, or after a failed
    // read (failed() then, with dos_errno set).
    bool next(std::string& line) {
        if (heredoc_.file < 0) {
            const std::string& body = heredoc_.body;
            if (at_ >= body.size()) return false;
            std::size_t end = body.find('\n', at_);
            if (end == std::string::npos) end = body.size();
            line.assign(body, at_, end - at_);
            at_ = end + 1;
            return true;
        }
        line.clear();
        for (;;) {
            if (at_ == buffered_) {
                long n = dos_lseek(heredoc_.file, offset_, DOS_SEEK_SET);
                if (n >= 0) n = dos_read(heredoc_.file, buffer_, sizeof buffer_);
                if (n < 0) failed_ = true;
                if (n <= 0) return n == 0 && !line.empty();
                offset_ += n;
                buffered_ = static_cast<std::size_t>(n);
                at_ = 0;
            }
            const char* start = buffer_ + at_;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', buffered_ - at_));
            const std::size_t taken = newline ? static_cast<std::size_t>(newline - start) : buffered_ - at_;
            line.append(start, taken);
            at_ += taken;
            if (newline) {
                ++at_;
                return true;
            }
        }
    }
    bool failed() const { return failed_; }

private:
    const heredoc_entry& heredoc_;
    long offset_ = 0;
    std::size_t at_ = 0;
    std::size_t buffered_ = 0;
    bool failed_ = false;
    char buffer_[512];
};

// The text of a here-document, expanded line by line unless literal, into
// `file` from its start; a few kilobytes at a time, so that a long body is
// never held twice. The length written, or -1 (an expansion that failed has
// been reported, and dos_errno is -1).
long write_body(const heredoc_entry& heredoc, int file) {
    constexpr expand_flags BODY_FLAGS =
        EXPAND_PERCENT_PLAIN | EXPAND_SINGLE_PLAIN | EXPAND_DOUBLE_PLAIN | EXPAND_COMMANDS;
    constexpr std::size_t WRITE_AT = 4096;
    const bool literal = (heredoc.flags & HEREDOC_QUOTED) != 0;
    body_lines lines(heredoc);
    std::string line;
    std::string expanded;
    std::string out;
    long length = 0;
    auto flush = [&]() {
        if (out.empty()) return true;
        if (write_all(file, out.data(), out.size()) < 0) return false;
        length += static_cast<long>(out.size());
        out.clear();
        return true;
    };
    while (lines.next(line)) {
        if (literal) {
            out += line;
        } else {
            const int result = expand_word(line, BODY_FLAGS, expanded);
            if (result != EXPAND_OK) {
                if (result != EXPAND_ABORTED) {
                    report_error(nullptr, line.c_str(), ERR_BAD_SUBSTITUTION, report_level::leaves_loops);
                }
                dos_errno = -1;
                return -1;
            }
            out += expanded;
        }
        out.push_back('\n');
        if (out.size() >= WRITE_AT && !flush()) return -1;
    }
    if (lines.failed() || !flush()) return -1;
    return length;
}

// Opens a here-document's text for reading (rewound) on a new descriptor,
// for placing onto descriptor `fd`: the literal body's own file, or the
// expanded body in a temporary file; where the handle comes from goes into
// `source`. -1 on failure.
int feed_heredoc(const heredoc_entry* heredoc, int fd, std::uint8_t& source) {
    source = applied_redirections::TEXT_OWN;
    // A literal body in a file of its own is read in place: rewound,
    // unless that file is being read already (a function calling itself
    // inside the redirection) or sits on the very descriptor.
    const bool literal = (heredoc->flags & HEREDOC_QUOTED) != 0;
    if (literal && heredoc->file >= 0) {
        if (body_being_read(heredoc->file) || heredoc->file == fd) {
            return dos_reopen_temp(heredoc->file);
        }
        if (dos_lseek(heredoc->file, 0, DOS_SEEK_SET) < 0) {
            return -1;
        }
        bodies_being_read[bodies_kept++] = heredoc->file;
        source = applied_redirections::TEXT_BODY;
        return heredoc->file;
    }
    // Otherwise the text, expanded unless literal, goes into a kept file.
    int file = take_temp_file();
    if (file < 0) {
        return -1;
    }
    source = applied_redirections::TEXT_KEPT;
    if (file == fd) {
        // A kept file cannot be put on itself: the text gets a handle of
        // its own, and the descriptor is free for it.
        forget_temp_file(file);
        const int other = dos_dup(file);
        dos_close(file);
        if (other < 0) {
            return -1;
        }
        file = other;
        source = applied_redirections::TEXT_OWN;
    }
    const long length = write_body(*heredoc, file);
    if (length < 0 || finish_temp_text(file, length) < 0) {
        // A write stopped by Ctrl-C has no error to tell about.
        const int saved_errno = dos_errno != 0 ? dos_errno : -1;
        if (source == applied_redirections::TEXT_KEPT) {
            give_back_temp_file(file);
        } else {
            dos_close(file);
        }
        dos_errno = saved_errno;
        return -1;
    }
    return file;
}

}  // namespace

applied_redirections::applied_redirections(applied_redirections&& other) noexcept
    : slots_(std::move(other.slots_)), failed_(other.failed_) {
    other.slots_.clear();
}

// Puts the opened source on the slot's descriptor, saving what that
// descriptor held. A file needs no handle of its own once it is on its
// descriptor (`owned`: it is closed, and `opened` becomes the descriptor);
// any other source keeps its handle in `opened`. Returns false with
// dos_errno set.
bool applied_redirections::place_source(slot& s, int opened, bool owned) {
    const int fd = s.fd;
    // A source opened on the very number was the lowest free one: the
    // descriptor had not been open.
    int saved = -1;
    if (opened != fd || !owned) {
        saved = save_descriptor(fd);
        if (saved < 0 && dos_errno != DOS_EBADF) {
            const int saved_errno = dos_errno;
            if (owned) {
                close_unless_standard(opened);
            }
            dos_errno = saved_errno;
            return false;
        }
    }
    s.saved = static_cast<std::int16_t>(saved);
    if (opened == fd) {
        s.opened = static_cast<std::int16_t>(fd);
        return true;
    }
    flush_stream_of(fd);
    if (opened < 0) {
        s.opened = -1;
        dos_close(fd);
        return true;
    }
    const bool placed = dup2_keep_mode(opened, fd) >= 0;
    if (owned) {
        close_unless_standard(opened);
        opened = fd;
    }
    s.opened = static_cast<std::int16_t>(placed ? opened : -1);
    return placed;
}

// A file: the descriptor is saved and closed first, so that the file,
// opened on the lowest free number, nearly always lands on it, and no copy
// and close follow. A failed open puts the descriptor back.
bool applied_redirections::open_on_descriptor(slot& s, const char* name, std::uint16_t kind) {
    const int fd = s.fd;
    const int saved = save_descriptor(fd);
    if (saved < 0 && dos_errno != DOS_EBADF) return false;
    if (saved >= 0) {
        flush_stream_of(fd);
        dos_close(fd);
    }
    const int opened = dos_open(name, file_open_flags(kind), 0666);
    if (opened < 0) {
        if (saved >= 0) {
            const int saved_errno = dos_errno;
            dup2_keep_mode(saved, fd);
            dos_close(saved);
            dos_errno = saved_errno;
        }
        return false;
    }
    s.saved = static_cast<std::int16_t>(saved);
    s.opened = static_cast<std::int16_t>(fd);
    if (opened == fd) return true;
    const bool placed = dup2_keep_mode(opened, fd) >= 0;
    close_unless_standard(opened);
    if (!placed) s.opened = -1;
    return placed;
}

// The handle an applied here-document read its text from: given back,
// released or closed. `kept`: the descriptor goes on reading it for good.
void applied_redirections::release_text(const slot& s, bool kept) {
    const int source = s.opened;
    if (s.text == TEXT_KEPT) {
        if (kept) {
            forget_temp_file(source);
            close_unless_standard(source);
        } else {
            give_back_temp_file(source);
        }
    } else if (s.text == TEXT_BODY) {
        forget_body(source);
    } else {
        close_unless_standard(source);
    }
}

// Returns false with dos_errno set when the entry fails; whatever the entry
// changed before it failed is in its slot, to be undone.
bool applied_redirections::apply_entry(const redirection_entry* e) {
    bool close_form = false;
    bool duplicate = (e->flags & REDIR_DUPLICATE) != 0;
    std::string source;

    // The source: a file, a descriptor to copy, or nothing for the close form.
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

    // Open it, save the descriptor and point it there.
    slot s{e->fd, -1, -1, TEXT_NONE};
    bool applied;
    if (close_form) {
        applied = place_source(s, -1, false);
    } else if (e->flags & REDIR_HEREDOC) {
        const int opened = feed_heredoc(e->heredoc.get(), e->fd, s.text);
        if (opened < 0) {
            return false;
        }
        s.opened = static_cast<std::int16_t>(opened);
        applied = place_source(s, opened, false);
        if (!applied) {
            s.opened = static_cast<std::int16_t>(opened);
            release_text(s, false);
            s.opened = -1;
        }
    } else if (duplicate) {
        const int opened = duplicate_source(source);
        if (opened < 0) {
            dos_errno = DOS_EBADF;
            return false;
        }
        // Duplicating a descriptor that is not open changes nothing.
        if (is_descriptor_open(opened) != 0) return true;
        applied = place_source(s, opened, false);
    } else if (options.restricted && (e->flags & REDIR_OUTPUT)) {
        dos_errno = 0;
        return false;
    } else {
        applied = open_on_descriptor(s, source.c_str(), e->flags);
    }
    if (s.opened >= 0 || s.saved >= 0) push(s);
    return applied;
}

void applied_redirections::undo_slot(const slot& s) {
    const int fd = s.fd;
    if (s.saved >= 0) {
        flush_stream_of(fd);
        dup2_keep_mode(s.saved, fd);
        dos_close(s.saved);
    } else if (s.opened >= 0) {
        // The descriptor had not been open before the redirection.
        flush_stream_of(fd);
        dos_close(fd);
    }
    if (s.text != TEXT_NONE && s.opened >= 0) {
        release_text(s, false);
    }
}

namespace {

// Emptied record vectors with their capacity.
spare_pool<std::vector<applied_redirections::slot>> spare_slots(
    [](const std::vector<applied_redirections::slot>& v) { return v.capacity() != 0; });

}  // namespace

void applied_redirections::push(const slot& s) {
    if (slots_.capacity() == 0) slots_ = spare_slots.take();
    slots_.push_back(s);
}

void applied_redirections::release_slots() { spare_slots.give_back(std::move(slots_)); }

void applied_redirections::undo() {
    if (slots_.empty()) return;
    const int saved_errno = dos_errno;
    for (std::size_t i = slots_.size(); i-- > 0;) undo_slot(slots_[i]);
    release_slots();
    dos_errno = saved_errno;
}

void applied_redirections::keep() {
    // The sources are on their descriptors already; a here-document's text
    // is an unnamed file that lives as long as the descriptor reading it.
    for (const slot& s : slots_) {
        if (s.saved >= 0) {
            dos_close(s.saved);
        }
        if (s.text != TEXT_NONE && s.opened >= 0) {
            release_text(s, true);
        }
    }
    release_slots();
}

// Oldest first: the list is newest first, so apply on the way back.
const redirection_entry* applied_redirections::apply_from(const redirection_entry* e) {
    if (e == nullptr) {
        return nullptr;
    }
    if (const redirection_entry* failed = apply_from(e->next.get())) {
        return failed;
    }
    return apply_entry(e) ? nullptr : e;
}

applied_redirections apply_redirections(const redirection_entry* list) {
    applied_redirections applied;
    applied.failed_ = applied.apply_from(list);
    return applied;
}
