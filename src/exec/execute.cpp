#include "exec/execute.h"

#include <cstring>
#include <utility>

#include "core/options.h"
#include "core/report.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "fs/fs.h"
#include "exec/builtin.h"
#include "exec/call.h"
#include "exec/capture.h"
#include "exec/compound.h"
#include "exec/function.h"
#include "exec/hash.h"
#include "exec/program.h"
#include "exec/redirect.h"
#include "expand/expand.h"
#include "expand/glob.h"
#include "exec/search.h"
#include "expand/split.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/fdio.h"
#include "support/format.h"
#include "support/path.h"
#include "support/spare_pool.h"
#include "support/strings.h"
#include "traps/trap.h"
#include "vars/vars.h"
#include "support/memory.h"

namespace {

builtin_lookup installed_builtins = nullptr;

}  // namespace

namespace {
void forget_command_classes();
}  // namespace

void install_builtin_lookup(builtin_lookup lookup) {
    installed_builtins = lookup;
    forget_command_classes();
}

const builtin_entry* lookup_builtin(const char* name) {
    return installed_builtins ? installed_builtins(name) : nullptr;
}

namespace {

// Word vectors of finished commands, kept with their capacity so that the
// next command copies its words without allocating.
spare_pool<string_vector> spare_vectors;

// The same for the assignment lists of commands such as A=$i.
spare_pool<assignment_list> spare_lists([](const assignment_list& list) { return list.capacity() != 0; });

// Expansion results of finished commands, kept with their capacity so that
// expanding the next command's words does not start from an empty string.
// A string that never left its inline buffer is not worth keeping.
spare_pool<std::string> spare_strings([](const std::string& text) {
    return text.capacity() > std::string().capacity();
});

// Only a quote character or a `%` can give quote removal anything to do,
// and most words hold neither (the table also holds Shift-JIS lead bytes,
// which only sends such words the long way).
bool may_hold_quoting(const std::string& word) {
    for (char c : word) {
        if (scan_sensitive.member[static_cast<unsigned char>(c)]) return true;
    }
    return false;
}

// The name and `=` of an assignment are plain bytes, so only its value is
// looked at; a NUL counts too, since quote removal cuts the word there.
bool value_may_hold_quoting(const assignment_word& a) {
    const std::string& word = a.word;
    for (std::size_t k = static_cast<std::size_t>(a.equals) + 1; k < word.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(word[k]);
        if (scan_sensitive.member[c] || c == '\0') return true;
    }
    return false;
}

// remove_quotes returns at once for a word it leaves alone.
void unquote(std::string& word, expand_flags flags) { remove_quotes(word, flags); }

void set_status(std::int16_t status) { shell.exit_status = status < 0 ? 1 : status; }

[[gnu::noinline, gnu::cold]] void report_bad_substitution(const std::string& word, int result) {
    if (result != EXPAND_ABORTED)
        report_error(nullptr, word.c_str(), ERR_BAD_SUBSTITUTION, report_level::ends_special);
}

// Only to tell whether the command is special: the words are split and the
// first one unquoted and classified.
void mark_special_from(string_vector words, std::int16_t count) {
    if (count > 0) count = split_fields(count, words, ifs_value());
    if (count <= 0) return;
    unquote(words[0], EXPAND_REMOVE_QUOTES);
    command_reference reference;
    command_class cls = classify_command(words[0].c_str(), &reference, 1);
    if (cls != CLASS_NONE && cls != CLASS_PROGRAM) execution.special_command = 1;
}

// The node is the name of a function definition that follows it.
bool defines_function(const command_node* node) {
    const command_node* next = node->next.get();
    return next && next->body.record && is_function_definition(next);
}

bool is_path_assignment(const assignment_word& a) {
    return a.equals == 4 && compare_nocase_n(a.word.c_str(), "PATH", 4) == 0;
}

// An element that failed on one of its redirections: the command does not
// run, and what went wrong is told about the entry that failed. Kept out of
// line: its frame would otherwise sit in execute_list's, which every level
// of a recursion passes.
[[gnu::noinline, gnu::cold]] void report_redirection_failure(command_node* node,
                                                             const redirection_entry* failed) {
    const int error = dos_errno;
    command_record* record = node_record(node);

    execution.special_command = 0;
    if (record && record->kind == RECORD_SIMPLE && !defines_function(node)) {
        const string_vector& typed = record->words;
        std::int16_t count = record->word_count;
        if (count < 0) count = 0;
        if (count > static_cast<std::int16_t>(typed.size())) count = static_cast<std::int16_t>(typed.size());
        string_vector words(typed.begin(), typed.begin() + count);
        assignment_list assignments;
        split_assignments(words, count, options.keyword, assignments);
        safe_point_open safe;
        std::string expanded;
        for (std::int16_t i = 0; i < count; ++i) {
            int result = expand_word(words[i], EXPAND_COMMANDS, expanded);
            if (result != EXPAND_OK) {
                report_bad_substitution(words[i], result);
                return;
            }
            words[i].swap(expanded);
        }
        mark_special_from(std::move(words), count);
    }

    if (error < 0) return;
    if (failed->flags & REDIR_HEREDOC) {
        dos_errno = error;
        report_errno(nullptr, nullptr);
        return;
    }
    std::string subject = "-";
    if (!failed->target.empty()) {
        safe_point_open safe;
        if (expand_word(failed->target, EXPAND_COMMANDS | EXPAND_UNQUOTE, subject) != EXPAND_OK ||
            subject.empty())
            subject = failed->target;
    }
    dos_errno = error;
    if (error != 0) report_errno(nullptr, subject.c_str());
    else report_error(nullptr, subject.c_str(), ERR_RESTRICTED, report_level::prints);
}

std::int16_t run_with_redirections(command_node* node) {
    command_record* record = node_record(node);
    if (!record || !record->redirections) return execute_element(node, nullptr);
    applied_redirections applied = apply_redirections(record->redirections.get());
    if (const redirection_entry* failed = applied.failed()) {
        report_redirection_failure(node, failed);
        return 1;
    }
    return execute_element(node, &applied);
}

// The assignments of a command before a DOS program are its own: the
// variable tables, and with a PATH among them the command hash, are put
// back when it ends.
class temporary_scope {
public:
    temporary_scope() = default;
    temporary_scope(const temporary_scope&) = delete;
    temporary_scope& operator=(const temporary_scope&) = delete;
    ~temporary_scope() { end(); }

    [[gnu::noinline]] void begin(const assignment_list& assignments) {
        saved_ = std::make_unique<saved_tables>();
        for (const assignment_word& a : assignments) saved_->path_assigned |= is_path_assignment(a);
        saved_->vars = var_table;
        saved_->env = env_table;
        saved_->vars.swap(var_table);
        saved_->env.swap(env_table);
        if (saved_->path_assigned) saved_->hash = hash_copy(command_hash.get());
    }

    void end() {
        if (!saved_) return;
        if (saved_->path_assigned) {
            hash_discard();
            command_hash = std::move(saved_->hash);
        }
        var_table.swap(saved_->vars);
        env_table.swap(saved_->env);
        saved_.reset();
    }

private:
    struct saved_tables {
        var_vector vars{'='};
        var_vector env{'='};
        std::unique_ptr<hash_table> hash;
        bool path_assigned = false;
    };
    std::unique_ptr<saved_tables> saved_;
};

// Performs the assignments, last first. Returns false after a failed one
// (reported by the variable code). Out of line, so that a function call's
// frame does not carry its locals.
[[gnu::noinline]] bool perform_assignments(assignment_list& assignments, command_class cls) {
    for (std::size_t i = assignments.size(); i-- > 0;) {
        assignment_word& a = assignments[i];
        if (value_may_hold_quoting(a)) unquote(a.word, EXPAND_REMOVE_QUOTES);
        std::string env_copy;
        if (cls == CLASS_PROGRAM) env_copy = a.word;
        std::string trace;
        if (options.xtrace) trace = a.word;
        // The refusal's own message ends a trace line already begun.
        if (assign_var(std::move(a.word), a.equals) != 0) return false;
        if (cls == CLASS_PROGRAM) store_entry(env_table, std::move(env_copy), a.equals);
        if (options.xtrace) {
            shell_fprintf(dos_stderr, "%a", trace.c_str());
            if (i == 0) {
                newline_flush(dos_stderr);
            } else {
                stream_putc(dos_stderr, ' ');
            }
        }
    }
    return true;
}

[[gnu::noinline, gnu::cold]] void trace_command(const command_call& call) {
    put_stderr("+ ", 0);
    shell_fprintf(dos_stderr, "%a", call.words[0].c_str());
    for (std::int16_t i = 1; i < call.count; ++i) shell_fprintf(dos_stderr, " %a", call.words[i].c_str());
    newline_flush(dos_stderr);
}

void settle_streams() {
    stream_clear_error(dos_stdout);
    stream_clear_error(dos_stderr);
    stream_flush(dos_stdout);
    stream_flush(dos_stderr);
}

// Globs words [first, count) of `words` in `mode`; returns the new count.
std::int16_t glob_tail(string_vector& words, std::int16_t count, std::int16_t first, int mode) {
    if (first == 0) return glob_words(count, words, mode);
    string_vector tail(std::make_move_iterator(words.begin() + first),
                       std::make_move_iterator(words.begin() + count));
    std::int16_t n = glob_words(static_cast<std::int16_t>(count - first), tail, mode);
    words.resize(first);
    words.insert(
        words.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.begin() + n));
    return checked_count(first + n);
}

// What the connector after an element says: the rest of the chain to run,
// or null where the list ends here (at its end, `&&` after a failure, `||`
// after a success, errexit, Ctrl-C). `status` is the list's so far.
command_node* rest_to_run(const command_node* carrier, int in_condition, std::int16_t& status) {
    const int connector = carrier->connector;
    if (interrupt_pending) {
        execution.break_count = execution.loop_depth;
        status = STATUS_INTERRUPTED;
    } else if (!carrier->next) {
    } else if (connector == CONNECTOR_SEMICOLON && shell.errexit_latch && !in_condition &&
               shell.exit_status != 0) {
        execution.break_count = execution.loop_depth;
    } else if (connector == CONNECTOR_AND && shell.exit_status != 0) {
        if (shell.errexit_latch && !in_condition) {
            execution.break_count = execution.loop_depth;
            status = 0;
        }
    } else if (connector == CONNECTOR_OR && shell.exit_status == 0) {
    } else {
        return carrier->next.get();
    }
    return nullptr;
}

}  // namespace

namespace {

// The key of the pipeline stage whose reader the list about to run starts
// with: set just before the rest of a pipeline runs, taken at once.
int previous_stage = -1;

}  // namespace

std::int16_t execute_list(command_node* node, int in_condition) {
    int stage_before = previous_stage;
    previous_stage = -1;
    if (!node) return shell.exit_status;  // a clause whose list is gone, as an empty node
    // Every way the shell nests (functions, eval, `.`, substitutions,
    // constructs) passes here.
    check_stack();
    std::int16_t status = 0;
    // A chain is walked in a loop rather than by recursion, so that a long
    // list does not cost stack; a pipe stage recurses, because its file must
    // live while the rest of the pipeline runs.
    for (;;) {
        run_pending_traps();
        if (execution.break_count || execution.continue_count) {
            shell.exit_status = 0;
            status = 0;
            break;
        }
        command_node* carrier = defines_function(node) ? node->next.get() : node;

        const bool piped = carrier->connector == CONNECTOR_PIPE;
        pipe_stage stage(piped);
        if (piped && stage.key() < 0) return -1;

        if (!node->body) {
            status = shell.exit_status;
        } else if (is_group(node) && !piped && carrier == node && !node->next) {
            // A group that ends the list is entered in place, as its own
            // call would run it: a function's body is one, so each level of
            // a function calling itself costs a frame less.
            node = node->body.chain.get();
            if (!node) {
                status = shell.exit_status;
                break;
            }
            stage_before = -1;
            continue;
        } else if (is_group(node)) {
            status = execute_list(node->body.chain.get(), in_condition);
        } else {
            status = run_with_redirections(node);
            set_status(status);
        }

        command_node* rest = nullptr;
        if (!execution.return_depth && status >= 0) {
            if (stage.key() >= 0 && !stage.switch_to_reading(status, stage_before)) status = -1;
            if (status >= 0) rest = rest_to_run(carrier, in_condition, status);
        }

        if (stage.key() >= 0) {
            if (rest) {
                previous_stage = stage.key();
                status = execute_list(rest, in_condition);
            }
            break;  // the stage's file goes with the guard
        }
        if (!rest) break;
        node = rest;
        stage_before = -1;
    }
    run_pending_traps();
    return status;
}

std::int16_t execute_element(command_node* node, applied_redirections* redirections) {
    command_record* record = node_record(node);
    if (defines_function(node)) {
        command_node* open = node->next->body.record->body.get();
        return static_cast<std::int16_t>(define_function(record->words[0].c_str(), open));
    }
    if (record->kind == RECORD_COMPOUND) {
        if (record->keyword == KEYWORD_SUBSHELL) return run_subshell(node);
        command_node* clause = record->body.get();
        const command_record* clause_record = clause ? node_record(clause) : nullptr;
        const int keyword = clause_record ? clause_record->keyword : 0;
        const construct_runner run = find_construct_runner(keyword);
        if (!run) {
            dos_errno = DOS_EINVAL;
            return -1;
        }
        return run(clause);
    }
    return run_simple_command(node, redirections);
}

void split_assignments(string_vector& words, std::int16_t& count, int keyword_option,
                       assignment_list& assignments) {
    std::int16_t kept = 0;
    bool candidates = true;
    for (std::int16_t i = 0; i < count; ++i) {
        std::string& word = words[i];
        int n = candidates ? identifier_length(word.c_str(), '=') : 0;
        if (n > 0) {
            assignments.push_back({std::move(word), static_cast<std::int16_t>(n)});
            continue;
        }
        if (!keyword_option) candidates = false;
        if (kept != i) words[kept] = std::move(word);
        ++kept;
    }
    if (kept != count) {
        words.erase(words.begin() + kept, words.begin() + count);
        count = kept;
    }
}

int prepare_command(string_vector& words, std::int16_t& count, int expanding, command_reference* reference) {
    if (expanding) {
        safe_point_open safe;  // expansion is a safe point
        // Commands of assignments alone have no words to expand.
        if (count > 0) {
            spare_pool<std::string>::loan buffer(spare_strings);
            std::string& expanded = buffer.item;
            for (std::int16_t i = 0; i < count; ++i) {
                // Most words are plain text, already their own expansion.
                if (is_literal_word(words[i])) continue;
                int result = expand_word(words[i], EXPAND_COMMANDS, expanded);
                if (result != EXPAND_OK) {
                    if (i != 0 && !words[i].empty())
                        mark_special_from(string_vector(words.begin(), words.begin() + i), i);
                    report_bad_substitution(words[i], result);
                    return -1;
                }
                // A result that fits where the word is is copied over it (one
                // copy where a swap of two inline strings makes three, and the
                // buffer stays for the next word); a longer one is swapped.
                if (expanded.size() <= words[i].capacity()) {
                    words[i].assign(expanded);
                } else {
                    words[i].swap(expanded);
                }
            }
        }
    }

    *reference = command_reference();
    if (count == 0) {
        // Assignments alone: nothing to split, classify or glob.
        words.clear();
        return CLASS_NONE;
    }
    if (count > 0) count = split_fields(count, words, ifs_value());
    if (static_cast<std::int16_t>(words.size()) > count) words.resize(count);

    command_class cls = CLASS_NONE;
    if (count > 0) {
        if (!may_hold_quoting(words[0])) {
            cls = classify_command(words[0].c_str(), reference, 1);
        } else {
            std::string first = words[0];
            remove_quotes(first, EXPAND_REMOVE_QUOTES);
            cls = classify_command(first.c_str(), reference, 1);
        }
    }

    // The words that a program's command line will carry keep their quotes;
    // for `exec` those follow its own command word and the program's name.
    const bool program_words = cls == CLASS_BUILTIN && (reference->builtin->flags & BUILTIN_PROGRAM_WORDS);
    const std::int16_t names = program_words ? (count > 1 ? 2 : 1) : 1;
    const expand_flags quote_flags = cls == CLASS_PROGRAM || program_words ? 0 : EXPAND_REMOVE_QUOTES;
    const bool globbing = !options.noglob && count > 0 &&
                          !(cls == CLASS_BUILTIN && (reference->builtin->flags & BUILTIN_NO_GLOB));
    if (globbing) {
        // The name of a program is searched, not handed to it, so it loses its
        // quotes as every other command name does.
        if (cls == CLASS_PROGRAM || program_words) {
            std::int16_t first = glob_tail(words, names, 0, 1);
            count = checked_count(count - names + first);
            count = glob_tail(words, count, first, 0);
        } else {
            count = glob_words(count, words, 1);
        }
    } else if (count > 0) {
        for (std::int16_t i = 0; i < count; ++i)
            unquote(words[i], i < names ? EXPAND_REMOVE_QUOTES : quote_flags);
    }
    if (static_cast<std::int16_t>(words.size()) > count) words.resize(count);
    if (cls == CLASS_DRIVE) reference->word = words[0].c_str();
    return cls;
}

namespace {

// A loop runs the same few command words over and over, and what a word
// names changes only with the function table (the builtins are fixed, and a
// program is searched later): the last answers are kept, keyed by the exact
// bytes of short words.
constexpr std::size_t REMEMBERED_WORD = 11;

struct remembered_class {
    char word[REMEMBERED_WORD + 1] = {};  // empty: the slot is free
    std::uint32_t functions = 0;          // function_table_version of the answer
    command_class cls = CLASS_NONE;
    const builtin_entry* builtin = nullptr;
    function_entry* function = nullptr;
};

constexpr std::size_t REMEMBERED_CLASSES = 8;
remembered_class remembered_classes[REMEMBERED_CLASSES];

// A new builtin table makes every remembered answer doubtful.
void forget_command_classes() {
    for (remembered_class& slot : remembered_classes) slot = remembered_class();
}

command_class classify_by_tables(const char* word, command_reference* reference, int use_functions) {
    if (first_separator(word, 1) != nullptr) return CLASS_PROGRAM;
    if (use_functions) {
        if (function_entry* f = find_function(word)) {
            reference->function = f;
            return CLASS_FUNCTION;
        }
    }
    if (const builtin_entry* b = lookup_builtin(word)) {
        reference->builtin = b;
        return CLASS_BUILTIN;
    }
    return CLASS_PROGRAM;
}

}  // namespace

command_class classify_command(const char* word, command_reference* reference, int use_functions) {
    if (word == nullptr || word[0] == '\0') return CLASS_NONE;
    if (is_ascii_letter(static_cast<unsigned char>(word[0])) && word[1] == ':' &&
        (word[2] == '\0' || (word[2] == '\\' && word[3] == '\0'))) {
        reference->word = word;
        return CLASS_DRIVE;
    }
    if (!use_functions) return classify_by_tables(word, reference, 0);
    std::size_t length = 0;
    while (length <= REMEMBERED_WORD && word[length] != '\0') ++length;
    if (length > REMEMBERED_WORD) return classify_by_tables(word, reference, 1);
    remembered_class& slot =
        remembered_classes[(static_cast<unsigned char>(word[0]) + length * 3) % REMEMBERED_CLASSES];
    std::size_t same = 0;
    while (same <= length && slot.word[same] == word[same]) ++same;
    if (same > length && slot.functions == function_table_version) {
        reference->builtin = slot.builtin;
        reference->function = slot.function;
        return slot.cls;
    }
    command_reference found;
    const command_class cls = classify_by_tables(word, &found, 1);
    std::memcpy(slot.word, word, length + 1);
    slot.functions = function_table_version;
    slot.cls = cls;
    slot.builtin = found.builtin;
    slot.function = found.function;
    reference->builtin = found.builtin;
    reference->function = found.function;
    return cls;
}

std::int16_t dispatch_command(command_call& call, command_class cls, const command_reference& reference) {
    switch (cls) {
    case CLASS_NONE:
        return shell.exit_status;
    case CLASS_BUILTIN:
        if (options.restricted && (reference.builtin->flags & BUILTIN_RESTRICTED)) {
            report_error(call.words[0].c_str(), nullptr, ERR_RESTRICTED, report_level::ends_special);
            return 1;
        }
        return reference.builtin->handler(call);
    case CLASS_DRIVE:
        if (select_drive(static_cast<unsigned char>(reference.word[0])) == 0) return 0;
        report_error(reference.word, nullptr, ERR_INVALID_DRIVE, report_level::prints);
        return 1;
    case CLASS_FUNCTION:
        return call_function(call, reference.function);
    case CLASS_PROGRAM:
        return run_program(call);
    }
    return shell.exit_status;
}

namespace {

// split_assignments working from the words as typed: only the command's own
// words are copied into the frame; an assignment is expanded later straight
// from where it was typed, since the command never shows it.
[[gnu::noinline]] void take_command_words(command_call& call, const string_vector& typed,
                                          std::int16_t typed_count, assignment_list& assignments) {
    string_vector& words = call.words;
    bool candidates = true;
    for (std::int16_t i = 0; i < typed_count; ++i) {
        const std::string& word = typed[i];
        int n = candidates ? identifier_length(word.c_str(), '=') : 0;
        if (n > 0) {
            assignments.push_back({std::string(), static_cast<std::int16_t>(n), &word});
            continue;
        }
        if (!options.keyword) candidates = false;
        words.push_back(word);
    }
    call.count = checked_count(words.size());
}

std::int16_t run_command_words(command_node* node, applied_redirections* redirections) {
    const command_record* record = node_record(node);
    shell.last_error_code = 0;
    execution.special_command = 0;
    // A loop of builtins calls on the system too seldom for it to see a
    // break: each command looks for one.
    dos_poll_break();
    if (interrupt_pending) return STATUS_INTERRUPTED;
    const string_vector& typed = record->words;
    const std::int16_t available = static_cast<std::int16_t>(typed.size());
    const std::int16_t typed_count = record->word_count < available ? record->word_count : available;
    if (typed_count <= 0) return shell.exit_status;

    spare_pool<string_vector>::loan pooled_words(spare_vectors);
    command_call call{node, pooled_words.item, 0, redirections};
    call.words.reserve(static_cast<std::size_t>(typed_count) + 2);
    spare_pool<assignment_list>::loan pooled(spare_lists);
    assignment_list& assignments = pooled.item;
    take_command_words(call, typed, typed_count, assignments);

    command_reference reference;
    int prepared = prepare_command(call.words, call.count, 1, &reference);
    bool failed = prepared < 0;
    if (!failed && !assignments.empty()) {
        safe_point_open safe;
        for (assignment_word& a : assignments) {
            int result = expand_word(*a.typed, EXPAND_COMMANDS, a.word);
            if (result != EXPAND_OK) {
                report_bad_substitution(*a.typed, result);
                failed = true;
                break;
            }
            a.typed = nullptr;
        }
    }
    if (failed) return 1;
    // A break during the expansion (a long file-name generation) leaves the
    // command with only some of its words: it does not run.
    if (interrupt_pending) return STATUS_INTERRUPTED;
    command_class cls = static_cast<command_class>(prepared);
    if (cls == CLASS_FUNCTION && !assignments.empty()) {
        // A substitution in an assignment may have defined or removed
        // functions since the word was classified: the entry is found again.
        reference = command_reference();
        cls = classify_command(call.words[0].c_str(), &reference, 1);
    }

    if (!assignments.empty() && cls == CLASS_NONE) shell.exit_status = 0;
    if (cls == CLASS_FUNCTION) assignments.clear();
    if (cls != CLASS_NONE && cls != CLASS_PROGRAM) execution.special_command = 1;

    temporary_scope scope;
    if (cls == CLASS_PROGRAM && !assignments.empty()) scope.begin(assignments);
    if (!assignments.empty() && !perform_assignments(assignments, cls)) return 1;

    if (options.xtrace && call.count > 0) trace_command(call);

    // What a builtin prints goes out at its end in one write (or one per
    // full buffer) even to a device; whatever waits for a key or a line
    // flushes first.
    if (cls == CLASS_BUILTIN) stream_hold(dos_stdout);
    std::int16_t status = dispatch_command(call, cls, reference);
    // Output the command could not write (a full disk) makes it fail,
    // whatever command it was; a program wrote its own.
    if (cls == CLASS_PROGRAM || cls == CLASS_NONE) {
        settle_streams();
        return status;
    }
    stream_flush(dos_stdout);
    if (const int error = standard_output_error(); error != 0 && status == 0) {
        dos_errno = error;
        report_errno(nullptr, call.count > 0 ? call.words[0].c_str() : nullptr);
        status = 1;
    }
    // Standard output is flushed and its mark taken: what is left to settle
    // is the error stream.
    stream_clear_error(dos_stdout);
    stream_clear_error(dos_stderr);
    stream_flush(dos_stderr);
    return status;
}

}  // namespace

// The command is special only while it runs: the commands that follow it in
// a list, inside backquotes or in a construct's own steps (a for variable, a
// case subject) are judged by the command around them, not by the one that
// ran before. A platform failure keeps the mark, since the read-execute loop
// reports it after the list on the command's behalf.
std::int16_t run_simple_command(command_node* node, applied_redirections* redirections) {
    const std::int16_t outer = execution.special_command;
    const std::int16_t status = run_command_words(node, redirections);
    if (status >= 0) execution.special_command = outer;
    return status;
}
