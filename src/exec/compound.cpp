#include "exec/compound.h"

#include <memory>
#include <string>
#include <utility>

#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "support/fdio.h"
#include "fs/fs.h"
#include "exec/execute.h"
#include "expand/expand.h"
#include "expand/glob.h"
#include "exec/search.h"
#include "expand/split.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/path.h"
#include "support/strings.h"
#include "vars/environment.h"
#include "vars/vars.h"
#include "support/memory.h"

namespace {

// The clause after `clause` when it carries `keyword`, else none.
command_node* next_clause(const command_node* clause, int keyword) {
    command_node* next = clause->next.get();
    const command_record* record = next ? node_record(next) : nullptr;
    if (!record || record->kind != RECORD_COMPOUND || record->keyword != keyword) return nullptr;
    return next;
}

int keyword_of(const command_node* clause) {
    const command_record* record = clause ? node_record(clause) : nullptr;
    return record && record->kind == RECORD_COMPOUND ? record->keyword : -1;
}

command_node* body_of(const command_node* clause) { return node_record(clause)->body.get(); }

// The first word of the simple command a clause's body begins with.
const std::string* operand_word(const command_node* clause) {
    const command_node* body = body_of(clause);
    const command_record* record = body ? node_record(body) : nullptr;
    if (!record || record->kind != RECORD_SIMPLE || record->word_count < 1) return nullptr;
    return &record->words[0];
}

std::int16_t malformed() {
    dos_errno = DOS_EINVAL;
    return -1;
}

// What a loop does once its list has run: true to leave, with the status
// for an interrupt. `take_break`: a `break` in the list ends this loop
// here. `continue n` leaves the inner n - 1 loops and starts the next
// iteration of the loop that brings the count to 0.
bool leave_after_list(std::int16_t& status, bool take_break) {
    if (status < 0 || execution.return_depth) return true;
    if (interrupt_pending) {
        status = STATUS_INTERRUPTED;
        return true;
    }
    if (take_break && execution.break_count) {
        --execution.break_count;
        return true;
    }
    if (!execution.continue_count) return false;
    return --execution.continue_count != 0;
}

std::int16_t run_loop(command_node* clause, bool until) {
    command_node* list_clause = next_clause(clause, KEYWORD_DO);
    if (!list_clause) return malformed();
    command_node* condition = body_of(clause);
    command_node* list = body_of(list_clause);

    std::int16_t status = 0;
    ++execution.loop_depth;
    for (;;) {
        std::int16_t r = execute_list(condition, 1);
        if (r < 0 || execution.return_depth) {
            status = r;
            break;
        }
        if (until) {
            if (execution.break_count) {
                --execution.break_count;
                break;
            }
            if (shell.exit_status == 0) break;
        } else if (shell.exit_status != 0) {
            break;
        }
        if (interrupt_pending) {
            status = STATUS_INTERRUPTED;
            break;
        }
        status = execute_list(list, 0);
        // In `until` a break in the list is seen after the next condition,
        // which returns at once while the count is set.
        if (leave_after_list(status, !until)) break;
    }
    --execution.loop_depth;
    return status;
}

// The words of a `for` list: expanded, split and matched against file names.
bool for_words(const command_node* in_clause, string_vector& words) {
    const command_node* body = body_of(in_clause);
    const command_record* record = body ? node_record(body) : nullptr;
    std::int16_t count = 0;
    // `in "$@"` alone, the usual list, gives the parameters as they are:
    // quoted, they are neither split nor matched against file names.
    if (record && record->kind == RECORD_SIMPLE && record->word_count == 1 && !record->words.empty() &&
        record->words[0] == "\"$@\"" && !options.nounset) {
        words.assign(positional_params.parameters_begin(), positional_params.parameters_end());
        return true;
    }
    if (record && record->kind == RECORD_SIMPLE) {
        for (std::int16_t i = 0; i < record->word_count; ++i) {
            std::string expanded;
            if (expand_single_word(record->words[i], EXPAND_COMMANDS, expanded) != EXPAND_OK) {
                words.clear();
                return false;
            }
            words.push_back(std::move(expanded));
        }
        count = checked_count(words.size());
    }
    count = split_fields(count, words, ifs_value());
    if (!options.noglob) {
        count = glob_words(count, words, 1);
    } else {
        for (std::int16_t i = 0; i < count; ++i) remove_quotes(words[i], EXPAND_REMOVE_QUOTES);
    }
    words.resize(count);
    return true;
}

// The buffers of a case test, kept from one test to the next. A pattern
// whose expansion runs another case (a command substitution) takes fresh ones.
struct pattern_buffers {
    std::string text;
    prepared_pattern pattern;
    bool busy = false;
};
pattern_buffers shared_buffers;

// A case in a loop tests the same few patterns against every subject, so
// what a pattern text became (a plain text to compare, or a prepared
// pattern) is kept, keyed by the text as expanded, quotes and all. An entry
// is used at once after it is found, before anything else can expand.
#ifdef DOSSH_SMALL_MEMORY
constexpr std::size_t KEPT_PATTERNS = 4;
#else
constexpr std::size_t KEPT_PATTERNS = 16;
#endif
constexpr std::size_t KEPT_PATTERN_LIMIT = 40;

enum kept_kind : std::uint8_t { KEPT_NONE, KEPT_PLAIN, KEPT_PATTERN, KEPT_MALFORMED };

struct kept_pattern {
    std::string text;
    kept_kind kind = KEPT_NONE;
    std::string plain;  // KEPT_PLAIN: the text without its quotes
    prepared_pattern pattern;
};

// On the heap, taken at the first case: DOS keeps its data segment for what
// every command needs.
std::unique_ptr<kept_pattern[]> kept_patterns;

// 1 when the pattern text matches the subject.
int pattern_matches(const std::string& text, const std::string& subject, pattern_buffers& buffers) {
    if (is_literal_pattern(text)) return compare_nocase(text.c_str(), subject.c_str()) == 0;
    kept_pattern* kept = nullptr;
    if (text.size() <= KEPT_PATTERN_LIMIT) {
        const std::size_t slot = (text.size() * 7 + static_cast<unsigned char>(text[0]) +
                                  static_cast<unsigned char>(text.back())) %
                                 KEPT_PATTERNS;
        if (!kept_patterns) kept_patterns = std::make_unique<kept_pattern[]>(KEPT_PATTERNS);
        kept = &kept_patterns[slot];
        if (kept->kind == KEPT_NONE || kept->text != text) {
            kept->text = text;
            kept->plain = text;
            if (unquote_literal_pattern(kept->plain)) {
                kept->kind = KEPT_PLAIN;
            } else {
                kept->plain.clear();
                kept->kind = prepare_pattern(text.c_str(), static_cast<int>(text.size()), kept->pattern)
                                 ? KEPT_PATTERN
                                 : KEPT_MALFORMED;
            }
        }
        switch (kept->kind) {
        case KEPT_PLAIN:
            return compare_nocase(kept->plain.c_str(), subject.c_str()) == 0;
        case KEPT_PATTERN:
            return match_name(&kept->pattern, subject.c_str(), 0);
        default:
            return 0;
        }
    }
    // A long text the old way, in the buffers (left as it was when it is
    // no plain text).
    if (&buffers.text != &text) buffers.text = text;
    if (unquote_literal_pattern(buffers.text))
        return compare_nocase(buffers.text.c_str(), subject.c_str()) == 0;
    if (!prepare_pattern(buffers.text.c_str(), static_cast<int>(buffers.text.size()), buffers.pattern))
        return 0;
    const int matched = match_name(&buffers.pattern, subject.c_str(), 0);
    free_pattern(buffers.pattern);
    return matched;
}

// The patterns of one branch, tested in order against the subject.
// 1 match, 0 none, -1 an expansion failed, STATUS_INTERRUPTED on Ctrl-C.
int match_branch(const command_node* branch, const std::string& subject, pattern_buffers& buffers) {
    const command_node* body = body_of(branch);
    const command_record* record = body ? node_record(body) : nullptr;
    if (!record || record->kind != RECORD_SIMPLE) return 0;
    for (std::int16_t i = 0; i < record->word_count; ++i) {
        const std::string& word = record->words[i];
        // A pattern typed as plain text is its own expansion.
        const bool plain = is_literal_word(word);
        if (!plain && expand_single_word(word, EXPAND_COMMANDS, buffers.text) != EXPAND_OK) return -1;
        if (pattern_matches(plain ? word : buffers.text, subject, buffers)) return 1;
        if (interrupt_pending) return STATUS_INTERRUPTED;
    }
    return 0;
}

}  // namespace

// if -> then -> [elif -> then ...] [else]
std::int16_t run_if(command_node* clause) {
    for (;;) {
        command_node* then_clause = next_clause(clause, KEYWORD_THEN);
        if (!then_clause) return malformed();
        std::int16_t status = execute_list(body_of(clause), 1);
        if (status < 0 || execution.return_depth) return status;
        if (interrupt_pending) return STATUS_INTERRUPTED;
        if (shell.exit_status == 0) return execute_list(body_of(then_clause), 0);

        command_node* after = then_clause->next.get();
        if (!after) return 0;
        if (interrupt_pending) return STATUS_INTERRUPTED;
        switch (keyword_of(after)) {
        case KEYWORD_ELSE:
            return execute_list(body_of(after), 0);
        case KEYWORD_ELIF:
            clause = after;
            continue;
        default:
            return malformed();
        }
    }
}

// while condition -> do list
std::int16_t run_while(command_node* clause) { return run_loop(clause, false); }

// until condition -> do list
std::int16_t run_until(command_node* clause) { return run_loop(clause, true); }

// for name [in words] -> do list
std::int16_t run_for(command_node* clause) {
    const std::string* name = operand_word(clause);
    if (!name) return malformed();
    if (identifier_length(name->c_str(), '\0') <= 0) {
        report_error(nullptr, name->c_str(), ERR_NOT_IDENTIFIER, report_level::ends_special);
        return 1;
    }

    string_vector words;
    command_node* list_clause;
    if (command_node* in_clause = next_clause(clause, KEYWORD_FOR_IN)) {
        if (!for_words(in_clause, words)) return 1;
        list_clause = next_clause(in_clause, KEYWORD_DO);
    } else {
        words.assign(positional_params.parameters_begin(), positional_params.parameters_end());
        list_clause = next_clause(clause, KEYWORD_DO);
    }
    if (!list_clause) return malformed();
    command_node* list = body_of(list_clause);

    std::int16_t status = 0;
    ++execution.loop_depth;
    for (const std::string& word : words) {
        if (interrupt_pending) {
            status = STATUS_INTERRUPTED;
            break;
        }
        if (set_var_value(name->c_str(), word.c_str(), 0) != 0) {
            // The report asked every running loop to end, this one too: it
            // ends here, or the level would be left to skip what follows.
            if (execution.break_count) --execution.break_count;
            break;
        }
        status = execute_list(list, 0);
        if (leave_after_list(status, true)) break;
    }
    --execution.loop_depth;
    return status;
}

// case word -> in patterns -> ) list -> ;; patterns -> ) list ...
std::int16_t run_case(command_node* clause) {
    const std::string* word = operand_word(clause);
    if (!word) return malformed();
    std::string subject;
    if (expand_single_word(*word, EXPAND_COMMANDS | EXPAND_UNQUOTE, subject) != EXPAND_OK) return 1;

    pattern_buffers own_buffers;
    pattern_buffers& buffers = shared_buffers.busy ? own_buffers : shared_buffers;
    buffers.busy = true;
    int matched = 0;
    command_node* branch = clause->next.get();
    command_node* list_clause = nullptr;
    while (branch && branch->next) {
        if (interrupt_pending) {
            matched = STATUS_INTERRUPTED;
            break;
        }
        list_clause = branch->next.get();
        matched = match_branch(branch, subject, buffers);
        if (matched) break;
        branch = list_clause->next.get();
    }
    buffers.busy = false;

    if (matched < 0) return 1;
    if (matched == STATUS_INTERRUPTED) return STATUS_INTERRUPTED;
    if (matched) return execute_list(body_of(list_clause), 0);
    return 0;
}

// { list }
std::int16_t run_brace(command_node* clause) { return execute_list(body_of(clause), 0); }

// ( list ): DOS offers no second process, so the subshell runs in the shell
// itself with its variables, loop counters and directory put back afterwards.
std::int16_t run_subshell(command_node* node) {
    char directory[DOS_PATH_MAX];
    if (current_dir(directory) == nullptr) return 1;

    var_vector saved_vars = var_table;
    var_vector saved_env = env_table;
    var_vector saved_exports = export_names;
    var_vector saved_readonly = readonly_names;
    saved_vars.swap(var_table);
    saved_env.swap(env_table);
    saved_exports.swap(export_names);
    saved_readonly.swap(readonly_names);
    const std::int16_t saved_break = execution.break_count;
    const std::int16_t saved_continue = execution.continue_count;
    execution.break_count = execution.continue_count = 0;
    ++execution.subshell_depth;

    std::int16_t status = execute_list(body_of(node), 0);

    --execution.subshell_depth;
    var_table.swap(saved_vars);
    env_table.swap(saved_env);
    export_names.swap(saved_exports);
    readonly_names.swap(saved_readonly);
    execution.break_count = saved_break;
    execution.continue_count = saved_continue;

    if (change_dir(directory) != 0) return 1;
    find_command(nullptr, "", "");
    return status;
}

namespace {

struct construct_entry {
    std::uint8_t keyword;
    construct_runner run;
};

constexpr construct_entry construct_runners[] = {
    {KEYWORD_IF, run_if},
    {KEYWORD_WHILE, run_while},
    {KEYWORD_UNTIL, run_until},
    {KEYWORD_FOR, run_for},
    {KEYWORD_CASE, run_case},
    {KEYWORD_BRACE, run_brace},
};

}  // namespace

construct_runner find_construct_runner(int keyword) {
    for (const construct_entry& entry : construct_runners)
        if (entry.keyword == keyword) return entry.run;
    return nullptr;
}
