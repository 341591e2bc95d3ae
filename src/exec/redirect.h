// Redirections: pointing descriptors at files, here-documents and other
// descriptors for one command, and putting them back afterwards.
#pragma once

struct redirection_entry;
struct heredoc_entry;

// A private kind bit: the entry was applied by this run (so that entries of
// a copied tree are undone only when they were applied themselves).
constexpr unsigned REDIR_APPLIED = 0x200;

// Applies the list (newest first) in source order. Returns null on success,
// else the entry that failed, dos_errno set (-1 when a message was given,
// 0 for an output redirection refused in a restricted shell). Entries applied
// before the failure stay applied; the caller undoes the whole list.
redirection_entry* apply_redirections(redirection_entry* list);
// Newest first, so a descriptor redirected twice ends as it was before.
void undo_redirections(redirection_entry* list);
// `exec` without a command: the redirections stay in force for good.
int keep_redirections(redirection_entry* list);

// Expands the body of a here-document into a new temporary file and returns
// a descriptor reading it (a capture key), or -1.
int feed_heredoc(heredoc_entry* heredoc, int fd);
