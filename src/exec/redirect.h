// Redirections: pointing descriptors at files, here-documents and other
// descriptors for one command, and putting them back afterwards.
#pragma once

struct redirection_entry;
struct heredoc_entry;

// Flag bits of redirection_entry::flags beyond the parser's own.
constexpr unsigned REDIRECT_INPUT = 0x01;
constexpr unsigned REDIRECT_OUTPUT = 0x02;
constexpr unsigned REDIRECT_APPEND = 0x04;
constexpr unsigned REDIRECT_DUPLICATE = 0x08;
constexpr unsigned REDIRECT_HEREDOC = 0x20;
constexpr unsigned REDIRECT_COPY = 0x100;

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
