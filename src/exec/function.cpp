#include "exec/function.h"

#include <cstring>
#include <utility>

#include "exec/hashahead.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "exec/call.h"
#include "exec/execute.h"
#include "expand/classify.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/spare_pool.h"
#include "support/strings.h"
#include "vars/environment.h"
#include "vars/vars.h"

std::vector<function_entry> function_table;
std::uint32_t function_table_version = 1;

namespace {

// Bodies replaced or removed while a function runs: the running body may be
// one of them, so they are released only when no function is running.
std::vector<std::unique_ptr<command_node>> retired_bodies;

void retire(std::unique_ptr<command_node> body) {
    if (execution.function_depth > 0) retired_bodies.push_back(std::move(body));
}

// Parameter vectors of finished calls, emptied but with their capacity, so
// that a call does not allocate the vector for its arguments.
spare_pool<string_vector> spare_parameters([](const string_vector& v) {
    return v.capacity() != 0 && v.capacity() <= 64;
});

// Redirections written after the body (f() { ...; } > file) are carried by
// the definition's holder; they belong to every call, so the stored body
// takes them, and the tree keeps a copy that owns no here-document file.
void take_definition_redirections(command_record* holder, command_node* body) {
    command_record* root = node_record(body);
    if (!holder || !holder->redirections || !root) return;
    std::unique_ptr<command_node> scratch = new_node(nullptr);
    scratch->body.record = new_record();
    scratch->body.record->redirections = std::move(holder->redirections);
    std::unique_ptr<command_node> copy = copy_tree(scratch.get(), nullptr);
    holder->redirections = std::move(copy->body.record->redirections);

    std::unique_ptr<redirection_entry> taken = std::move(scratch->body.record->redirections);
    redirection_entry* last = taken.get();
    while (last->next) last = last->next.get();
    last->next = std::move(root->redirections);
    root->redirections = std::move(taken);
}

void collect_heredocs(command_node* node, std::vector<redirection_entry*>& found) {
    for (; node; node = node->next.get()) {
        if (is_group(node)) {
            collect_heredocs(node->body.chain.get(), found);
            continue;
        }
        command_record* record = node->body.record.get();
        if (!record) continue;
        for (redirection_entry* e = record->redirections.get(); e; e = e->next.get()) {
            if (e->heredoc) found.push_back(e);
        }
        collect_heredocs(record->body.get(), found);
    }
}

// A definition run a second time (in a loop, or inside a function) stores
// the copy that its tree got the first time, which owns no here-document
// file: the files belong to the body it replaces. They are handed over, so
// that releasing the old body does not delete what the new one reads.
void hand_over_heredocs(command_node* old_body, command_node* new_body) {
    std::vector<redirection_entry*> old_entries, new_entries;
    collect_heredocs(old_body, old_entries);
    if (old_entries.empty()) return;
    collect_heredocs(new_body, new_entries);
    for (redirection_entry* n : new_entries) {
        if (!(n->flags & REDIR_COPY)) continue;
        for (redirection_entry* o : old_entries) {
            if (!(o->flags & REDIR_COPY) && o->heredoc->file >= 0 && o->heredoc->file == n->heredoc->file) {
                o->flags |= REDIR_COPY;
                n->flags &= static_cast<std::uint16_t>(~REDIR_COPY);
                break;
            }
        }
    }
}

}  // namespace

function_entry* find_function(const char* name) {
    // Every command word is looked for here before the builtins; equal names
    // have equal lengths, so most entries are passed over on that alone.
    if (function_table.empty()) return nullptr;
    const std::size_t length = std::strlen(name);
    const int first = ascii_upper(static_cast<unsigned char>(name[0]));
    for (function_entry& f : function_table) {
        if (f.name.size() == length && ascii_upper(static_cast<unsigned char>(f.name[0])) == first &&
            compare_nocase(f.name.c_str(), name) == 0)
            return &f;
    }
    return nullptr;
}

int define_function(const char* name, command_node* definition) {
    if (identifier_length(name, '\0') <= 0) {
        report_error(nullptr, name, ERR_NOT_IDENTIFIER, report_level::ends_special);
        // Already reported: the list is abandoned without a second message.
        dos_errno = -1;
        return -1;
    }
    std::string copy = name;
    remove_quotes(copy, EXPAND_REMOVE_QUOTES);
    if (unset_var(copy.c_str(), static_cast<int>(copy.size())) != 0) return 1;

    command_node* close = definition ? definition->next.get() : nullptr;
    command_record* close_record = close ? node_record(close) : nullptr;
    if (!close_record || close_record->keyword != KEYWORD_FUNCTION_BODY || !close_record->body) return 1;

    // The table keeps the body as parsed (it owns the here-document files);
    // the tree, freed once the definition has run, gets a copy.
    std::unique_ptr<command_node> body = std::move(close_record->body);
    close_record->body = copy_tree(body.get(), close);
    body->up = nullptr;
    take_definition_redirections(definition->up ? node_record(definition->up) : nullptr, body.get());
    store_function(std::move(copy), std::move(body));
    return 0;
}

void store_function(std::string name, std::unique_ptr<command_node> body) {
    command_node* stored = body.get();
    if (function_entry* f = find_function(name.c_str())) {
        f->name = std::move(name);
        hand_over_heredocs(f->body.get(), body.get());
        std::swap(f->body, body);
        retire(std::move(body));
    } else {
        function_table.push_back({std::move(name), std::move(body)});
        ++function_table_version;
    }
    if (options.hashahead) hashahead_check(stored);
}

int remove_function(const char* name, int length) {
    // Every assignment comes here; the list is nearly always empty.
    const int listed = readonly_names.empty() ? -1 : find_entry(readonly_names, name, length, '\0');
    if (listed >= 0) {
        report_error(nullptr, readonly_names[listed].c_str(), ERR_READ_ONLY, report_level::ends_special);
        dos_errno = DOS_EACCES;
        return -1;
    }
    const int first = ascii_upper(static_cast<unsigned char>(name[0]));
    for (auto f = function_table.begin(); f != function_table.end(); ++f) {
        if (ascii_upper(static_cast<unsigned char>(f->name[0])) != first) continue;
        if (f->name.size() == static_cast<std::size_t>(length) &&
            compare_nocase_n(f->name.c_str(), name, length) == 0) {
            retire(std::move(f->body));
            function_table.erase(f);
            ++function_table_version;
            break;
        }
    }
    return 0;
}

namespace {

// The positional parameters of a call and back, out of line: only `saved`
// stays in the frame of a call, which each level of a recursion keeps.
[[gnu::noinline]] void enter_parameters(parameter_list& saved, const command_call& call) {
    saved = std::move(positional_params);
    positional_params = spare_parameters.take();
    positional_params.assign(call.words.begin(), call.words.begin() + call.count);
}

[[gnu::noinline]] void leave_parameters(parameter_list& saved) {
    spare_parameters.give_back(positional_params.release());
    positional_params = std::move(saved);
}

}  // namespace

std::int16_t call_function(const command_call& call, function_entry* entry) {
    // The entry may move or vanish while the body runs (the body may define
    // or unset functions); the body itself is kept alive by retire().
    command_node* body = entry->body.get();

    parameter_list saved;
    enter_parameters(saved, call);

    ++execution.function_depth;
    std::int16_t status = execute_list(body, 0);
    if (execution.return_depth >= execution.function_depth) execution.return_depth = 0;
    --execution.function_depth;

    leave_parameters(saved);
    if (execution.function_depth == 0) retired_bodies.clear();
    return status;
}

void release_functions() {
    function_table.clear();
    ++function_table_version;
    if (execution.function_depth == 0) retired_bodies.clear();
}
