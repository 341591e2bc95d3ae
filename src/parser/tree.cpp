#include "parser/tree.h"

#include <utility>
#include <vector>

#include "core/report.h"
#include "core/state.h"
#include "parser/heredoc.h"
#include "parser/parser.h"
#include "platform/dos.h"
#include "support/memory.h"

const connector_entry* find_connector(int code) {
    for (const connector_entry& row : connector_table)
        if (row.code == code) return &row;
    return nullptr;
}

int connector_precedence(int code) {
    const connector_entry* row = find_connector(code);
    return row ? row->precedence : 0;
}

// The parser asks again and again for the holder of the chain it is
// extending, from ever later nodes of that chain, and a body typed line by
// line makes that chain long. A few remembered walks (start node -> first node
// of its chain; the first node's `up` is read afresh) spare walking it each
// time. A walk stays true while both nodes live and the chain keeps its
// members, which only regroup changes.
namespace {

struct chain_walk {
    const command_node* from;
    const command_node* first;
};

constexpr int CHAIN_WALKS = 4;
chain_walk chain_walks[CHAIN_WALKS];
int chain_walk_next = 0;

// All walks when `node` is null, else those that start or end at it.
void forget_chain_walks_of(const command_node* node) {
    for (chain_walk& walk : chain_walks)
        if (!node || walk.from == node || walk.first == node) walk = {nullptr, nullptr};
}

}  // namespace

// ---------------------------------------------------------------- release

redirection_entry::~redirection_entry() {
    if (!heredoc) return;
    const int kept_errno = dos_errno;
    // A copy shares the file of the tree it came from.
    if (!(flags & REDIR_COPY)) close_literal_body(*heredoc);
    dos_errno = kept_errno;
}

command_record::~command_record() {
    std::unique_ptr<redirection_entry> entry = std::move(redirections);
    while (entry) entry = std::move(entry->next);
}

namespace {

// Takes the nested bodies out of a node that is about to go: they are
// released one after another, not inside each other, so that nesting as deep
// as a long line allows costs no stack.
void detach_bodies(command_node* node, std::vector<std::unique_ptr<command_node>>& pending) {
    if (node->body.chain) pending.push_back(std::move(node->body.chain));
    if (node->body.record && node->body.record->body) pending.push_back(std::move(node->body.record->body));
}

}  // namespace

command_node::~command_node() {
    forget_chain_walks_of(this);
    std::vector<std::unique_ptr<command_node>> pending;
    detach_bodies(this, pending);
    std::unique_ptr<command_node> node = std::move(next);
    while (node) {
        detach_bodies(node.get(), pending);
        node = std::move(node->next);
    }
    while (!pending.empty()) {
        std::unique_ptr<command_node> first = std::move(pending.back());
        pending.pop_back();
        for (command_node* n = first.get(); n; n = n->next.get()) detach_bodies(n, pending);
    }
}

void free_tree(command_node* node) {
    if (!node) return;
    const int kept_errno = dos_errno;
    node->body.record.reset();
    node->body.chain.reset();
    node->next.reset();
    node->saved_state.reset();
    node->connector = CONNECTOR_NONE;
    node->parse_state = 0;
    node->node_flags = 0;
    dos_errno = kept_errno;
}

// ---------------------------------------------------------------- construction

std::unique_ptr<command_node> new_node(command_node* parent) {
    std::unique_ptr<command_node> node(new command_node);
    node->up = parent;
    if (parent) node->parse_state = parent->parse_state & PARSE_INHERITED;
    return node;
}

std::unique_ptr<command_record> new_record() { return std::unique_ptr<command_record>(new command_record); }

std::unique_ptr<redirection_entry> new_redirection(std::int16_t fd, std::string target,
                                                   std::unique_ptr<heredoc_entry> heredoc, std::uint16_t kind,
                                                   std::unique_ptr<redirection_entry> next) {
    std::unique_ptr<redirection_entry> entry(new redirection_entry);
    entry->fd = fd;
    entry->target = std::move(target);
    entry->heredoc = std::move(heredoc);
    entry->flags = kind;
    entry->next = std::move(next);
    return entry;
}

std::unique_ptr<heredoc_entry> new_heredoc(std::string delimiter, std::uint8_t flags) {
    std::unique_ptr<heredoc_entry> entry(new heredoc_entry);
    entry->delimiter = std::move(delimiter);
    entry->flags = flags;
    return entry;
}

command_node* open_clause(command_node* node, int keyword) {
    node->body.chain.reset();
    if (!node->body.record) node->body.record = new_record();
    command_record* record = node->body.record.get();
    record->kind = RECORD_COMPOUND;
    record->keyword = static_cast<std::uint8_t>(keyword);
    record->word_count = 0;
    record->words.clear();
    record->body = new_node(node);
    node->connector = CONNECTOR_NONE;
    node->node_flags &= static_cast<std::uint8_t>(~NODE_GROUP);
    return record->body.get();
}

command_node* append_connector(command_node* node, int connector, int& error) {
    const std::uint8_t inherited = node->parse_state & PARSE_INHERITED;
    // A function definition is regrouped as one unit with its name.
    if (is_function_definition(node)) node = node->up;
    command_node* at = regroup(node, is_successor(node) ? node->up : nullptr, connector, error);
    if (is_function_definition(at->next.get())) at = at->next.get();
    at->next = new_node(at);
    command_node* successor = at->next.get();
    successor->parse_state = inherited;
    successor->node_flags = NODE_SUCCESSOR;
    at->connector = static_cast<std::uint8_t>(connector);
    return successor;
}

namespace {

// Whatever `from` holds is moved to `to`; the first node of a moved chain
// (a group's chain or a compound record's body) is pointed at its new holder,
// so that upward walks from inside it stay right.
void move_body(command_node* from, command_node* to) {
    to->body = std::move(from->body);
    if (to->body.chain) to->body.chain->up = to;
    if (to->body.record && to->body.record->body) to->body.record->body->up = to;
}

// The successor that `from` had moves along to `to`.
void move_next(command_node* from, command_node* to) {
    to->next = std::move(from->next);
    if (to->next) to->next->up = to;
}

// An operator other than `;` needs a command before it, except after the
// empty last stage of a pipeline that a looser operator ends.
bool lacks_command(const command_node* node, const command_node* predecessor, int connector, int tight,
                   int before) {
    const command_record* record = node_record(node);
    return tight != 0 && !is_group(node) && (!record || record->word_count < 0) &&
           connector != CONNECTOR_SEMICOLON &&
           !(predecessor && predecessor->connector == CONNECTOR_PIPE && before < tight);
}

// A new node below `node` takes over its body, its successor, its
// connector and its parse state.
std::unique_ptr<command_node> take_over(command_node* node) {
    std::unique_ptr<command_node> below = new_node(node);
    move_body(node, below.get());
    move_next(node, below.get());
    below->connector = node->connector;
    below->parse_state = node->parse_state;
    return below;
}

// The node's contents move into a group below it, which the tighter
// connector goes on extending.
command_node* push_down(command_node* node) {
    // A successor that moves along joins another chain.
    if (node->next) forget_chain_walks_of(nullptr);
    std::unique_ptr<command_node> pushed = take_over(node);
    command_node* below = pushed.get();
    // The group bit moves down with the chain; a successor stays one.
    if (is_group(node)) {
        below->node_flags = node->node_flags & static_cast<std::uint8_t>(~NODE_SUCCESSOR);
        node->node_flags &= NODE_SUCCESSOR;
    }
    node->body.chain = std::move(pushed);
    node->connector = CONNECTOR_NONE;
    node->node_flags |= NODE_GROUP;
    return below;
}

// The whole tree so far becomes a group in the root, which the looser
// connector follows.
command_node* group_under_root(command_node* predecessor, int connector) {
    command_node* root = predecessor;
    while (root->up) root = root->up;
    // The root's successors move to the chain of a new first node.
    forget_chain_walks_of(root);
    std::unique_ptr<command_node> moved = take_over(root);
    moved->node_flags = root->node_flags;
    root->body.chain = std::move(moved);
    root->connector = static_cast<std::uint8_t>(connector);
    root->parse_state = 0;
    root->node_flags = NODE_GROUP;
    return root;
}

// The body of the clause so far becomes a group, which the looser
// connector follows inside the clause.
command_node* group_clause_body(command_node* holder, command_node* node, int connector) {
    if (node->next) forget_chain_walks_of(nullptr);
    command_record* clause = holder->body.record.get();
    std::unique_ptr<command_node> group = new_node(holder);
    command_node* wrapper = group.get();
    wrapper->body.chain = std::move(clause->body);
    if (wrapper->body.chain) wrapper->body.chain->up = wrapper;
    move_next(node, wrapper);
    wrapper->connector = static_cast<std::uint8_t>(connector);
    wrapper->parse_state = 0;
    wrapper->node_flags = NODE_GROUP;
    clause->body = std::move(group);
    return wrapper;
}

}  // namespace

command_node* regroup(command_node* node, command_node* predecessor, int connector, int& error) {
    const int tight = connector_precedence(connector);
    int before = predecessor ? connector_precedence(predecessor->connector) : 0;

    if (lacks_command(node, predecessor, connector, tight, before)) {
        error = SYNTAX_UNEXPECTED_TOKEN;
        return node;
    }
    // && and || group from the left.
    if (tight == PRECEDENCE_AND_OR && before == PRECEDENCE_AND_OR) before = PRECEDENCE_PIPE;
    if (tight == 0 || before == 0) return node;

    if (tight < before) return push_down(node);
    if (tight == before) return node;

    command_node* holder = logical_parent(predecessor);
    if (!holder) return group_under_root(predecessor, connector);
    // The group is weighed against the connector before it in its own chain:
    // weighed against nothing, `a | b && c | d || e` would leave the `||`
    // in the same chain as the `&&`, and a failing `a | b` would skip `e`.
    if (is_group(holder))
        return regroup(holder, is_successor(holder) ? holder->up : nullptr, connector, error);
    if (is_compound(holder)) return group_clause_body(holder, node, connector);
    return regroup(node, holder, connector, error);
}

// ---------------------------------------------------------------- navigation

command_node* logical_parent(const command_node* node) {
    if (!is_successor(node)) return node->up;
    const command_node* start = node;
    int steps = 0;
    while (is_successor(node)) {
        for (const chain_walk& walk : chain_walks) {
            if (walk.from == node) {
                node = walk.first;
                goto found;
            }
        }
        node = node->up;
        ++steps;
    }
found:
    if (steps > 2) {
        chain_walks[chain_walk_next] = {start, node};
        chain_walk_next = (chain_walk_next + 1) % CHAIN_WALKS;
    }
    return node->up;
}

command_node* enclosing_construct(const command_node* node) {
    command_node* above = logical_parent(node);
    while (above && (is_group(above) || !is_compound(above))) above = logical_parent(above);
    return above;
}

int clause_keyword(const command_node* node) {
    if (!node || !is_compound(node)) return -1;
    const int keyword = node->body.record->keyword;
    return keyword >= 1 && keyword < KEYWORD_ROWS ? keyword : -1;
}

const keyword_entry* keyword_row(const command_node* node) {
    const int keyword = clause_keyword(node);
    return keyword < 0 ? nullptr : &keyword_table[keyword];
}

int clause_class(const command_node* node) {
    const keyword_entry* row = keyword_row(enclosing_construct(node));
    return row ? row->flags & CLAUSE_MASK : 0;
}

bool is_function_definition(const command_node* node) {
    if (!node || !is_compound(node) || node->body.record->keyword != KEYWORD_HOLDER) return false;
    const command_node* first = node->body.record->body.get();
    return first && is_compound(first) && first->body.record->keyword == KEYWORD_FUNCTION_OPEN;
}

// ---------------------------------------------------------------- copy

namespace {

std::unique_ptr<redirection_entry> copy_redirections(const redirection_entry* source) {
    std::unique_ptr<redirection_entry> head;
    std::unique_ptr<redirection_entry>* tail = &head;
    for (; source; source = source->next.get()) {
        std::unique_ptr<heredoc_entry> heredoc;
        if (source->heredoc) {
            const heredoc_entry& from = *source->heredoc;
            heredoc = new_heredoc(from.delimiter, from.flags);
            heredoc->body = from.body;
            heredoc->collecting = from.collecting;
            heredoc->file = from.file;
            heredoc->pending = from.pending;
            heredoc->has_pending = from.has_pending;
        }
        *tail = new_redirection(
            source->fd, source->target, std::move(heredoc), source->flags | REDIR_COPY, nullptr);
        tail = &(*tail)->next;
    }
    return head;
}

std::unique_ptr<command_record> copy_record(const command_record& source, command_node* holder) {
    std::unique_ptr<command_record> record = new_record();
    record->word_count = source.word_count;
    record->kind = source.kind;
    record->keyword = source.keyword;
    record->words = source.words;
    if (source.body) record->body = copy_tree(source.body.get(), holder);
    record->redirections = copy_redirections(source.redirections.get());
    return record;
}

}  // namespace

std::unique_ptr<command_node> copy_tree(const command_node* source, command_node* parent) {
    check_stack();
    std::unique_ptr<command_node> head;
    std::unique_ptr<command_node>* slot = &head;
    for (; source; source = source->next.get()) {
        *slot = new_node(parent);
        command_node* copy = slot->get();
        copy->connector = source->connector;
        copy->parse_state = source->parse_state;
        copy->node_flags = source->node_flags | NODE_COPY;
        if (source->body.chain) copy->body.chain = copy_tree(source->body.chain.get(), copy);
        if (source->body.record) copy->body.record = copy_record(*source->body.record, copy);
        if (source->saved_state) copy->saved_state.reset(new lex_state(*source->saved_state));
        parent = copy;
        slot = &copy->next;
    }
    return head;
}
