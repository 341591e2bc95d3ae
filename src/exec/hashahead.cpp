/*
 * Walks a parsed command list without running it, checks that its constructs are well formed and
 * looks up the programs it names. store_function calls it for a newly stored body when the
 * hashahead option is on. hashahead_check recurses through groups, subshells and, by way of
 * check_construct, clause lists, while resolve_simple handles the plain commands. The first
 * failure gives -1 and ends the whole walk.
 */
#include "exec/hashahead.h"

#include "core/report.h"
#include "core/options.h"
#include "exec/execute.h"
#include "exec/search.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "vars/vars.h"

namespace {

int fail_invalid() {
    // Set first, since report_errno is passed no error code.
    dos_errno = DOS_EINVAL;
    report_errno(nullptr, nullptr);
    return -1;
}

// A construct must open with a word that starts one, and every later clause
// must be allowed after the clause before it.
int check_construct(const command_node* holder) {
    const command_record* record = node_record(holder);
    const command_node* clause = record->body.get();
    // 0 means no clause has been seen yet; accepted keywords are above 0, so it cannot be confused
    // with one.
    int previous = 0;
    for (; clause != nullptr; clause = clause->next.get()) {
        const command_record* clause_record = node_record(clause);
        if (clause_record == nullptr) break;
        int keyword = clause_record->keyword;
        if (keyword <= 0 || keyword >= KEYWORD_ROWS) return fail_invalid();
        const keyword_entry& row = keyword_table[keyword];
        if (previous == 0) {
            if (!(row.flags & KEYWORD_OPENS) || row.predecessors[0] != 0) return fail_invalid();
        } else {
            bool allowed = false;
            // `previous` is at least 1 here, so a zero in the predecessor list never matches.
            for (std::uint8_t predecessor : row.predecessors) allowed |= predecessor == previous;
            if (!allowed) return fail_invalid();
        }
        // A clause that takes a list must have one: an empty body reaches hashahead_check as null
        // and is reported as invalid.
        if ((row.flags & KEYWORD_LIST) && hashahead_check(clause_record->body.get()) < 0) return -1;
        previous = keyword;
    }
    return 0;
}

// The words are resolved on a copy of their own, as a command's frame would.
int resolve_simple(const command_record* record) {
    string_vector words = record->words;
    std::int16_t count = record->word_count;
    assignment_list assignments;
    // Leading assignments are taken out first so that words[0] is the command word; `count` may
    // drop to 0.
    split_assignments(words, count, options.keyword, assignments);
    command_reference reference;
    // Expansion is off, so the words are classified as they were typed.
    int cls = prepare_command(words, count, 0, &reference);
    if (cls == CLASS_PROGRAM && count > 0) {
        hash_entry* entry = nullptr;
        // The result is ignored: a program that cannot be found does not fail the check, only a
        // negative class does.
        find_command(&entry, words[0].c_str(), nullptr);
    }
    return cls < 0 ? -1 : 0;
}

}  // namespace

int hashahead_check(command_node* node) {
    if (node == nullptr) return fail_invalid();
    for (; node != nullptr; node = node->next.get()) {
        // An element without a body ends this list successfully, and its later siblings are not
        // visited.
        if (!node->body) return 0;
        if (is_group(node)) {
            if (hashahead_check(node->body.chain.get()) < 0) return -1;
            continue;
        }
        command_record* record = node->body.record.get();
        if (record->kind == RECORD_COMPOUND) {
            if (record->keyword == KEYWORD_SUBSHELL) {
                if (hashahead_check(record->body.get()) < 0) return -1;
            } else if (record->keyword == KEYWORD_HOLDER) {
                if (check_construct(node) < 0) return -1;
            }
            continue;
        }
        // A definition is two neighbouring elements, the name as a simple command and then the
        // definition, so the name must be caught here before it is resolved as a command.
        if (node->next && is_function_definition(node->next.get())) {
            const char* name = record->word_count > 0 ? record->words[0].c_str() : "";
            if (record->word_count != 1 || identifier_length(name, '\0') == 0) {
                report_error(nullptr, name, ERR_NOT_IDENTIFIER, report_level::ends_special);
                return -1;
            }
            // With the loop's own step, this passes over both elements.
            node = node->next.get();  // the body is not resolved now
            continue;
        }
        // A command without words, such as a bare redirection, has nothing to look up.
        if (record->word_count > 0 && resolve_simple(record) < 0) return -1;
    }
    return 0;
}
