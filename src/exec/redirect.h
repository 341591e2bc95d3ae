// Redirections: pointing descriptors at files, here-documents and other
// descriptors for one command, and putting them back afterwards.
#pragma once

#include <cstdint>
#include <vector>

struct redirection_entry;
struct heredoc_entry;

// A command's redirections while they are in force: for each applied entry
// the descriptor, what it held before and the handle opened for it. The tree
// holds only the syntax; this lives in the frame of the command it serves,
// so a function that reaches the same command again (recursion) applies the
// list afresh with a record of its own. Undone newest first when it goes,
// so a descriptor redirected twice ends as it was before.
class applied_redirections {
public:
    applied_redirections() = default;
    applied_redirections(applied_redirections&& other) noexcept;
    applied_redirections& operator=(applied_redirections&&) = delete;
    applied_redirections(const applied_redirections&) = delete;
    ~applied_redirections() { undo(); }

    // Null when every entry applied, else the entry that failed, dos_errno
    // set (-1 when a message was given, 0 for an output redirection refused
    // in a restricted shell). Entries applied before it stay until undone.
    const redirection_entry* failed() const { return failed_; }
    void undo();
    // `exec` without a command: the redirections stay in force for good.
    void keep();

    // Where a here-document's text comes from: a kept temporary file to give
    // back, the literal body's own file, or a handle of its own.
    enum : std::uint8_t { TEXT_NONE, TEXT_KEPT, TEXT_BODY, TEXT_OWN };

    // One applied entry.
    struct slot {
        std::int16_t fd;
        std::int16_t opened;  // the source's handle, or fd once a file sits on it; -1 none
        std::int16_t saved;   // copy of what fd held; -1 when it was not open
        std::uint8_t text;    // a here-document's source: TEXT_* above
    };

private:
    friend applied_redirections apply_redirections(const redirection_entry* list);

    const redirection_entry* apply_from(const redirection_entry* e);
    bool apply_entry(const redirection_entry* e);
    bool place_source(slot& s, int opened, bool owned);
    bool open_on_descriptor(slot& s, const char* name, std::uint16_t kind);
    void release_text(const slot& s, bool kept);
    void undo_slot(const slot& s);

    // In the order applied, oldest first. The vector comes from a pool of
    // emptied ones and goes back to it, so that a redirected command does
    // not allocate; it costs the frame no more than a vector.
    std::vector<slot> slots_;
    void push(const slot& s);
    void release_slots();
    const redirection_entry* failed_ = nullptr;
};

// Applies the list (newest first) in source order.
applied_redirections apply_redirections(const redirection_entry* list);
