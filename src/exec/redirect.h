// Redirections: pointing descriptors at files, here-documents and other
// descriptors for one command, and putting them back afterwards.
#pragma once

struct redirection_entry;
struct heredoc_entry;

// A private kind bit: the entry was applied by this run (so that entries of
// a copied tree are undone only when they were applied themselves).
constexpr unsigned REDIR_APPLIED = 0x200;
// Where an applied here-document's text comes from (its handle in `opened`):
// a kept temporary file to give back, or the literal body's own file.
// Without either bit `opened` is a handle of its own.
constexpr unsigned REDIR_TEXT_KEPT = 0x400;
constexpr unsigned REDIR_TEXT_BODY = 0x800;

// Applies the list (newest first) in source order. Returns null on success,
// else the entry that failed, dos_errno set (-1 when a message was given,
// 0 for an output redirection refused in a restricted shell). Entries applied
// before the failure stay applied; the caller undoes the whole list.
redirection_entry* apply_redirections(redirection_entry* list);
// Newest first, so a descriptor redirected twice ends as it was before.
void undo_redirections(redirection_entry* list);
// `exec` without a command: the redirections stay in force for good.
int keep_redirections(redirection_entry* list);

// A handle reading the text of a here-document from its start, for
// descriptor `fd`: the literal body's own file, or the expanded body in a
// temporary file; the kind goes into `source` (REDIR_TEXT_KEPT,
// REDIR_TEXT_BODY or 0). -1 on failure.
int feed_heredoc(heredoc_entry* heredoc, int fd, unsigned& source);
