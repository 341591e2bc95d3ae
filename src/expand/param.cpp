/*
 * Expands the `$` references and backquoted commands of one word. expand_word copies a word with
 * nothing to expand and hands any other to expand_into, which walks it with scan_char, carrying
 * the quote state along. Each `$` goes to expand_reference, which parses the reference, looks its
 * value up, applies the modifier and appends the outcome; a modifier's word comes back to
 * expand_into, so the functions are mutually recursive and share the `nesting` counter. Values are
 * inserted with `%` before the characters that a later reading would take as quotes or escapes, so
 * quotes may be removed only after the expansion.
 */
#include "expand/param.h"

#include <cstring>

#include "core/exit.h"
#include "core/options.h"
#include "core/report.h"
#include "core/state.h"
#include "expand/expand.h"
#include "expand/subst.h"
#include "platform/dos.h"
#include "support/format.h"
#include "support/strings.h"
#include "vars/environment.h"
#include "support/memory.h"
#include "vars/vars.h"

// While command_subst_hook is null, expand_into clears EXPAND_COMMANDS for the whole word.
expansion_hook_set expansion_hooks = {};

namespace {

// Equals `size() - 1` of an empty string, because that subtraction wraps around; insert_value
// therefore tests for an empty `out` before it compares positions.
constexpr std::size_t NO_QUOTE = std::string::npos;

// References nested inside modifier words are parsed and expanded
// recursively; deeper nesting than this is refused as a bad substitution
// rather than allowed to exhaust the (small) stack.
constexpr int MAX_NESTING = 32;
// Counts the open levels of parsing and of expansion together, since both use the same stack.
int nesting = 0;

// Holds one level for as long as it lives, so every return path gives the level back. The level is
// counted before too_deep() is asked: the 32nd passes, the 33rd is refused.
struct nesting_guard {
    nesting_guard() { ++nesting; }
    ~nesting_guard() { --nesting; }
    bool too_deep() const { return nesting > MAX_NESTING; }
};

// Bytes that may need the classifier: quotes, `$`, `%` and Shift-JIS lead
// bytes. Every other byte is copied as it is in any quote state, so runs of
// them are copied whole.
struct byte_table {
    // Indexed by unsigned value; a plain `char` above 127 may be negative and must be cast first.
    bool set[256];
};

// `}` and newline are left out because they matter only inside braces; find_closing_brace tests
// for them itself.
byte_table make_scan_table() {
    byte_table t{};
    for (int c = 0; c < 256; ++c)
        t.set[c] = c == '$' || c == '`' || c == '%' || c == '\'' || c == '"' ||
                   is_sjis_lead(static_cast<unsigned char>(c));
    return t;
}

const byte_table scan_table = make_scan_table();

inline bool needs_scan(unsigned char c) { return scan_table.set[c]; }

bool is_modifier(char c) { return c == '-' || c == '=' || c == '?' || c == '+'; }

// 40000 is printed as -25536 and 65535 as -1. The value is held in a `long` so that -32768 can be
// negated, and five digits are the most that can arise.
void append_number(std::string& out, int value) {
    // Printed as the 16-bit shell prints an int: its low 16 bits, signed.
    long v = static_cast<std::int16_t>(value);
    char digits[8];
    int n = 0;
    bool negative = v < 0;
    if (negative) v = -v;
    // The digits come out lowest first and are appended in reverse; testing at the end makes zero
    // yield one digit.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) out += '-';
    while (n > 0) out += digits[--n];
}

// Element 0 is `$0` and is not counted. The test for an empty vector keeps the unsigned
// subtraction from wrapping.
std::size_t parameter_count() { return positional_params.empty() ? 0 : positional_params.size() - 1; }

// Joined without protection: `a`, an empty parameter and `b` give `a`, two spaces, `b`. Callers
// that need quotes in the values protected do so on the joined text.
void join_parameters(std::string& out) {
    for (std::size_t i = 1; i < positional_params.size(); ++i) {
        if (i > 1) out += ' ';
        out += positional_params[i];
    }
}

// A `$` directly before a quote, an escape or a double-byte character is an
// ordinary `$`: taking that character as a one-letter name would consume a
// quote or half a character and leave the rest of the word misread.
bool dollar_is_literal(const char* p, const char* limit, expand_flags flags) {
    // Reads `*p` at once, so `p` must lie before `limit`. After a true result parse_parameter
    // reports a name of length 0, and the character is scanned again in its own right.
    unsigned char c = static_cast<unsigned char>(*p);
    int bound = static_cast<int>(limit - p);
    if (bound > 1 && is_sjis_lead(c) && is_sjis_trail(static_cast<unsigned char>(p[1]))) return true;
    if (c == '%') return is_escape(p, 0, (flags & EXPAND_IN_DOUBLE) ? '"' : 0, bound, flags) != 0;
    // Inside double quotes this character closes them; outside it opens them unless the flags make
    // it plain.
    if (c == '"') return (flags & EXPAND_IN_DOUBLE) || !(flags & EXPAND_DOUBLE_PLAIN);
    if (flags & EXPAND_IN_DOUBLE) return false;
    if (c == '\'') return !(flags & EXPAND_SINGLE_PLAIN);
    if (c == '`') return (flags & EXPAND_COMMANDS) != 0;
    return false;
}

// The plain `}` that ends a braced reference; null when the text ends first
// or an unquoted newline comes. `*after` is where the reference ends.
const char* find_closing_brace(const char* start, const char* limit, const char** after) {
    // The quote state starts afresh at the modifier word, even when the whole reference stands
    // inside double quotes.
    int bound = static_cast<int>(limit - start);
    char q = 0;
    for (int i = 0; i < bound; ++i) {
        unsigned char c = static_cast<unsigned char>(start[i]);
        if (!needs_scan(c) && c != '}' && c != '\n') continue;
        scan_class cls = scan_char(start, i, bound, '$', EXPAND_COMMANDS, q);
        if (cls == SCAN_DOUBLE_BYTE || cls == SCAN_ESCAPE) {
            // Steps over the second byte: a Shift-JIS trail byte can have the value of `}` and
            // must not end the reference.
            ++i;
        } else if (cls == '$') {
            if (i == bound - 1) {
                *after = limit;
                return start + i;
            }
            // A nested reference is parsed only to find its end, so that its own brace is not
            // taken for ours. In `${a-${b}}` the scan starts at `${b}}`; the nested reference ends
            // at offset 4, `i` becomes 3, and the loop goes on at the outer `}`.
            parameter_reference nested;
            expand_flags f = EXPAND_COMMANDS | (q == '"' ? EXPAND_IN_DOUBLE : 0);
            if (!parse_parameter(start + i + 1, limit, f, nested)) return nullptr;
            i = static_cast<int>(nested.end - start) - 1;
        } else if (cls == SCAN_PLAIN) {
            // Only a brace classed as plain counts, so one inside quotes stays part of the word.
            if (start[i] == '}') {
                *after = start + i + 1;
                return start + i;
            }
            if (start[i] == '\n') return nullptr;
        }
    }
    return nullptr;
}

// Declared ahead because a modifier's word is expanded by the same function that met the
// reference.
int expand_into(std::string& out, const char* w, int length, expand_flags flags);

// `text` is replaced, not appended to. `ref.word` points into the text being expanded, which must
// stay unchanged until this returns.
int expand_modifier_word(const parameter_reference& ref, expand_flags flags, std::string& text) {
    nesting_guard guard;
    if (guard.too_deep()) return EXPAND_FAILED;
    text.clear();
    return expand_into(text, ref.word, ref.word_length, flags);
}

// The `?` modifier on a parameter without a value: the message goes straight
// to the error stream, then a non-interactive shell ends.
int report_missing(const parameter_reference& ref) {
    std::string message(ref.name, static_cast<std::size_t>(ref.name_length));
    message += ": ";
    // The word is expanded before anything is printed, so if it fails, no half message appears.
    // `${x?}` has an empty word and gets the standard text.
    if (ref.word_length > 0) {
        std::string text;
        int rc = expand_modifier_word(ref, EXPAND_COMMANDS | EXPAND_REMOVE_QUOTES, text);
        if (rc != EXPAND_OK) return rc;
        message += text;
    } else {
        message += "parameter null or not set";
    }
    message += '\n';
    // Passed as an argument, not as the format, since the message may contain `%`.
    shell_fprintf(dos_stderr, "%s", message.c_str());
    stream_flush(dos_stderr);
    abort_noninteractive();
    // Reached when the shell goes on. This code rather than EXPAND_FAILED keeps expand_single_word
    // from reporting a second error.
    return EXPAND_ABORTED;
}

// What a reference names, before its modifier applies.
struct reference_value {
    // Borrowed, and for a special parameter it points into `special` of this same object: don't
    // copy the struct or change that string while the pointer is in use.
    const char* value = nullptr;     // null: not set
    std::string special;             // the text of a special parameter
    bool identifier = false;         // a variable, which `=` may assign
    bool already_protected = false;  // "$@": protected for the quotes already
};

// `found` covers an unset parameter too, with a null value. `not_a_parameter` makes the caller
// write the `$` and the character back as text; `failed` ends the expansion.
enum class lookup_result { found, not_a_parameter, failed };

// The value of a variable, a positional parameter or a special parameter.
lookup_result look_up(const parameter_reference& ref, expand_flags flags, reference_value& v) {
    // Needs a name of at least one byte; expand_reference deals with length 0 before calling.
    const unsigned char first = static_cast<unsigned char>(ref.name[0]);
    v.identifier = is_name_start(first);
    if (v.identifier) {
        v.value = get_var(ref.name, ref.name_length);
    } else if (is_ascii_digit(first)) {
        // Only the braced form can get here with several digits: `$10` is parsed as `$1` followed
        // by the text `0`.
        if (ref.name_length > 1) return lookup_result::failed;
        std::size_t index = first - '0';
        // An index past the last parameter leaves the value null, that is, not set.
        if (index < positional_params.size()) v.value = positional_params[index].c_str();
    } else {
        if (!special_parameter(static_cast<char>(first), flags, v.special))
            return lookup_result::not_a_parameter;
        v.value = v.special.c_str();
        v.already_protected = first == '@' && (flags & EXPAND_IN_DOUBLE);
    }
    return lookup_result::found;
}

// `${name=word}` on a variable without a value: the expanded word is
// assigned, and is the result.
int assign_default(const parameter_reference& ref, std::string& produced) {
    int rc = expand_modifier_word(ref, EXPAND_COMMANDS | EXPAND_REMOVE_QUOTES, produced);
    if (rc != EXPAND_OK) return rc;
    // The name is not NUL-terminated, so its length goes along. A refused assignment fails the
    // whole expansion.
    if (assign_name_value(ref.name, produced, ref.name_length) < 0) return EXPAND_FAILED;
    return EXPAND_OK;
}

// The modifier: `produced` and `use_produced` say when its word, not the
// value, goes into the result.
int apply_modifier(const parameter_reference& ref, expand_flags flags, const reference_value& v,
                   std::string& produced, bool& use_produced) {
    int rc = EXPAND_OK;
    switch (ref.modifier) {
    case '-':
    case '+':
        // True for `-` without a value and for `+` with one. Otherwise the word is left
        // unexpanded, so commands and assignments in it have no effect.
        if ((v.value == nullptr) == (ref.modifier == '-')) {
            // Inside double quotes the word's values are protected for that
            // context, so that a quote in them stays a plain character.
            rc = expand_modifier_word(ref, EXPAND_COMMANDS | (flags & EXPAND_IN_DOUBLE), produced);
            if (rc != EXPAND_OK) return rc;
        }
        // `+` without a value also chooses `produced`, which is still empty, so nothing is
        // inserted. `-` with a value leaves this false, and the value goes in.
        use_produced = v.value == nullptr || ref.modifier == '+';
        break;
    case '=':
        if (v.value != nullptr) break;
        // Positional and special parameters cannot be assigned: `${1=x}` fails when `$1` is not
        // set.
        if (!v.identifier) return EXPAND_FAILED;
        rc = assign_default(ref, produced);
        if (rc != EXPAND_OK) return rc;
        use_produced = true;
        break;
    case '?':
        if (v.value == nullptr) return report_missing(ref);
        break;
    default:
        break;
    }
    return EXPAND_OK;
}

// The value into the word, protected for its context.
void insert_value(std::string& out, const parameter_reference& ref, const reference_value& v,
                  expand_flags flags, const char* limit, std::size_t open_double, const char** next,
                  bool* closed) {
    // Applies only when the opening quote is the last thing written and the closing one comes
    // next. `"$@"` then vanishes, while `"x$@"` becomes `"x"`, a field of its own.
    if (ref.modifier == 0 && v.already_protected && parameter_count() == 0 && !out.empty() &&
        open_double == out.size() - 1 && ref.end < limit && *ref.end == '"') {
        // "$@" without parameters: the quotes go too, so no field is left.
        out.pop_back();
        *next = ref.end + 1;
        *closed = true;
    } else if (v.already_protected) {
        // Protecting this again would escape the quotes that special_parameter put between the
        // parameters.
        out += v.value;
    } else {
        append_protected(out, v.value, flags);
    }
}

// `open_double`: where the copied opening double quote sits in `out`, for
// the "$@" rule; `*closed` tells the caller that the closing quote was taken.
int expand_reference(std::string& out, const char* dollar, const char* limit, expand_flags flags,
                     std::size_t open_double, const char** next, bool* closed) {
    parameter_reference ref;
    // A `$` at the very end of the text must be handled by the caller, because parse_parameter
    // refuses an empty rest.
    if (!parse_parameter(dollar + 1, limit, flags, ref)) return EXPAND_FAILED;
    *next = ref.end;
    if (ref.name_length == 0) {
        out += '$';
        return EXPAND_OK;
    }

    reference_value v;
    const lookup_result found = look_up(ref, flags, v);
    if (found == lookup_result::failed) return EXPAND_FAILED;
    if (found == lookup_result::not_a_parameter) {
        out += '$';
        out += ref.name[0];
        return EXPAND_OK;
    }
    // Checked only without a modifier, since each modifier has its own answer for an unset
    // parameter.
    if (ref.modifier == 0 && check_unset_parameter(v.value, ref.name, ref.name_length) < 0)
        return EXPAND_FAILED;
    // With a colon an empty value counts as unset: for an empty `x`, `${x:-d}` gives `d` and
    // `${x-d}` gives nothing. This has to come before apply_modifier, which looks only for null.
    if (ref.colon && v.value != nullptr && *v.value == '\0') v.value = nullptr;

    std::string produced;
    bool use_produced = false;
    const int rc = apply_modifier(ref, flags, v, produced, use_produced);
    if (rc != EXPAND_OK) return rc;

    if (use_produced) {
        out += produced;
    } else if (v.value != nullptr) {
        insert_value(out, ref, v, flags, limit, open_double, next, closed);
    }
    return EXPAND_OK;
}

// The escaped character `x`. Inside backquotes the escape stays for the
// command's own parse, except before `$`. Elsewhere it goes where the
// character needs no protection from this expansion's reading.
void append_escaped(std::string& out, std::string& command, char x, char q, expand_flags flags) {
    if (q == '`') {
        if (x != '$') command += '%';
        command += x;
        return;
    }
    // `%$` becomes `$` unless escapes are kept, whereas `%x` stays as it is for whoever reads the
    // result next. A quote loses its escape only when quotes are being removed in this pass.
    bool drop =
        !(flags & EXPAND_KEEP_ESCAPES) && (x == '$' || (x == '`' && (flags & EXPAND_COMMANDS)) ||
                                           ((x == '\'' || x == '"') && (flags & EXPAND_REMOVE_QUOTES)) ||
                                           (x == '%' && (flags & EXPAND_PERCENT_PLAIN)));
    if (!drop) out += '%';
    out += x;
}

// Appends to `out`, which may hold partial text after a failure. `command` collects the text
// between backquotes, and `q` is the quote now open; it decides which of the two strings receives
// a character.
int expand_into(std::string& out, const char* w, int length, expand_flags flags) {
    if (expansion_hooks.command_subst_hook == nullptr) flags &= ~EXPAND_COMMANDS;
    out.reserve(out.size() + static_cast<std::size_t>(length) + 1);
    std::string command;
    std::size_t open_double = NO_QUOTE;
    char q = 0;
    for (int i = 0; i < length; ++i) {
        if (!needs_scan(static_cast<unsigned char>(w[i]))) {
            int run = i + 1;
            while (run < length && !needs_scan(static_cast<unsigned char>(w[run]))) ++run;
            (q == '`' ? command : out).append(w + i, static_cast<std::size_t>(run - i));
            // The loop's own increment then lands on the first byte that needs scanning.
            i = run - 1;
            continue;
        }
        char c = w[i];
        scan_class cls = scan_char(w, i, length, '$', flags, q);
        switch (cls) {
        case SCAN_OPEN_QUOTE:
            if (c == '`') {
                command.clear();
            } else if (!(flags & EXPAND_REMOVE_QUOTES)) {
                out += c;
                // Kept as an offset because `out` may move when it grows.
                if (c == '"') open_double = out.size() - 1;
            }
            break;
        case SCAN_CLOSE_QUOTE:
            if (c == '`') {
                if (!substitute_command(out, command, static_cast<std::size_t>(length - i - 1), flags)) {
                    return EXPAND_ABORTED;
                }
            } else if (!(flags & EXPAND_REMOVE_QUOTES)) {
                out += c;
            }
            break;
        case SCAN_IN_BACKQUOTE:
            command += c;
            break;
        case SCAN_DOUBLE_BYTE:
            (q == '`' ? command : out).append(w + i, 2);
            // The pair is taken whole, as its trail byte can have the value of a backquote.
            ++i;
            break;
        case SCAN_ESCAPE:
            append_escaped(out, command, w[++i], q, flags);
            break;
        case '$': {
            if (i == length - 1) {
                out += '$';
                break;
            }
            const char* next = nullptr;
            bool closed = false;
            // Set for this reference only, so that a value after the closing quote is protected
            // for unquoted text again.
            expand_flags f = flags | (q == '"' ? EXPAND_IN_DOUBLE : 0);
            int rc = expand_reference(out, w + i, w + length, f, open_double, &next, &closed);
            if (rc != EXPAND_OK) return rc;
            // The closing quote was skipped along with the reference, so scan_char will not see it
            // and cannot reset the state.
            if (closed) q = 0;
            i = static_cast<int>(next - w) - 1;
            break;
        }
        default:
            out += c;
            break;
        }
    }
    // A backquote left open runs to the end of the word, and its command is still substituted.
    if (q == '`' && (flags & EXPAND_COMMANDS) && !substitute_command(out, command, 0, flags))
        return EXPAND_ABORTED;
    return EXPAND_OK;
}

}  // namespace

// A word with a double-byte character takes the long way, which copies it too.
bool is_literal_word(std::string_view word) {
    for (char c : word)
        if (needs_scan(static_cast<unsigned char>(c))) return false;
    return true;
}

// Parses what follows a `$` without expanding it. `ref` gets pointers into `text`, so it is valid
// only as long as that text. A true result with name_length 0 means an ordinary `$`; after false,
// `ref` may be partly filled and must not be used.
bool parse_parameter(const char* text, const char* limit, expand_flags flags, parameter_reference& ref) {
    ref = parameter_reference{};
    const char* p = text;
    if (p >= limit) return false;
    if (is_name_start(static_cast<unsigned char>(*p))) {
        const char* q = p + 1;
        while (q < limit && is_name_char(static_cast<unsigned char>(*q))) ++q;
        ref.name = p;
        ref.name_length = static_cast<int>(q - p);
        ref.end = q;
        return true;
    }
    if (*p != '{') {
        ref.name = p;
        // Any other single byte is accepted as a name here; look_up decides later whether it is a
        // parameter.
        ref.name_length = dollar_is_literal(p, limit, flags) ? 0 : 1;
        ref.end = p + ref.name_length;
        return true;
    }

    // ${name}, ${name-word}, ${name:-word} ...
    ++p;
    if (p >= limit) return false;
    const char* q = p;
    unsigned char c = static_cast<unsigned char>(*p);
    if (is_name_start(c)) {
        for (++q; q < limit && is_name_char(static_cast<unsigned char>(*q));) ++q;
    } else if (is_ascii_digit(c)) {
        // All the digits, so that ${10} is refused instead of read as ${1}.
        while (q < limit && is_ascii_digit(static_cast<unsigned char>(*q))) ++q;
    } else if (q + 1 < limit && is_sjis_lead(c) && is_sjis_trail(static_cast<unsigned char>(q[1]))) {
        return false;
    } else {
        // The name is taken before modifiers are looked for, so `${?}` and `${-}` name special
        // parameters.
        ++q;
    }
    ref.name = p;
    ref.name_length = static_cast<int>(q - p);
    if (q >= limit) return false;

    const char* word = q;
    if (*q == ':') {
        // A colon has no meaning alone: `${a:x}` is refused.
        if (q + 1 >= limit || !is_modifier(q[1])) return false;
        ref.modifier = q[1];
        ref.colon = true;
        word = q + 2;
    } else if (is_modifier(*q)) {
        ref.modifier = *q;
        word = q + 1;
    }
    // Held while find_closing_brace runs, because that calls back into this function for nested
    // references.
    nesting_guard guard;
    if (guard.too_deep()) return false;
    const char* brace = find_closing_brace(word, limit, &ref.end);
    if (brace == nullptr) return false;
    if (ref.modifier != 0) {
        ref.word = word;
        // The word is recorded raw, without the brace: `${x:-a b}` gives modifier `-`, `colon` set
        // and the three characters `a b`.
        ref.word_length = static_cast<int>(brace - word);
    }
    return true;
}

// `word` must not view `result`, which is cleared before the word is read.
int expand_word(std::string_view word, expand_flags flags, std::string& result) {
    check_stack();
    result.clear();
    // No quote or escape can be present here, so EXPAND_UNQUOTE has nothing to do either.
    if (is_literal_word(word)) {
        result.assign(word);
        return EXPAND_OK;
    }
    int rc = expand_into(result, word.data(), static_cast<int>(word.size()), flags);
    if (rc != EXPAND_OK) {
        result.clear();
        return rc;
    }
    // Done last, while the escapes in front of quotes from values still tell them from the word's
    // own quotes.
    if (flags & EXPAND_UNQUOTE) remove_quotes(result, EXPAND_REMOVE_QUOTES);
    return EXPAND_OK;
}

int expand_single_word(std::string_view word, expand_flags flags, std::string& result) {
    int rc = expand_word(word, flags, result);
    // EXPAND_ABORTED is passed on without a message.
    if (rc == EXPAND_FAILED && !word.empty()) {
        std::string subject(word);
        report_error(nullptr, subject.c_str(), ERR_BAD_SUBSTITUTION, report_level::ends_special);
    }
    return rc;
}

// Appends to `out`; on false `out` is unchanged.
bool special_parameter(char c, expand_flags flags, std::string& out) {
    switch (c) {
    case '#':
        append_number(out, static_cast<int>(parameter_count()));
        return true;
    case '?':
        append_number(out, status_value());
        return true;
    case '$':
        append_number(out, pid_value());
        return true;
    case '!': {
        int pid = background_pid_value();
        // Without a background process `$!` is no parameter and stays in the word as text.
        if (pid < 0) return false;
        append_number(out, pid);
        return true;
    }
    case '-':
        out += current_option_letters();
        return true;
    case '*':
        join_parameters(out);
        return true;
    case '@':
        if (!(flags & EXPAND_IN_DOUBLE)) {
            join_parameters(out);
            return true;
        }
        // One quoted field per parameter once the surrounding quotes are read.
        for (std::size_t i = 1; i < positional_params.size(); ++i) {
            // Closes one quoted field and opens the next: `a` and `b` give `a" "b`, which the
            // quotes around `$@` complete to `"a" "b"`.
            if (i > 1) out += "\" \"";
            append_protected(out, positional_params[i], flags);
        }
        return true;
    default:
        return false;
    }
}

// Returns the protected length and writes only when `destination` is not null. Call it first with
// null to measure, then with the same flags to write; no terminator is added. With no plain flags,
// `5%"` becomes `5%%%"`, five bytes.
std::size_t protect_value(char* destination, std::string_view value, expand_flags flags) {
    // A single quote is an ordinary character inside double quotes.
    if (flags & EXPAND_IN_DOUBLE) flags |= EXPAND_SINGLE_PLAIN;
    std::size_t n = 0;
    std::size_t size = value.size();
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (i + 1 < size && is_sjis_lead(c) && is_sjis_trail(static_cast<unsigned char>(value[i + 1]))) {
            if (destination != nullptr) {
                destination[n] = value[i];
                destination[n + 1] = value[i + 1];
            }
            n += 2;
            ++i;
            continue;
        }
        bool escape = (c == '\'' && !(flags & EXPAND_SINGLE_PLAIN)) ||
                      (c == '"' && !(flags & EXPAND_DOUBLE_PLAIN)) ||
                      (c == '%' && !(flags & EXPAND_PERCENT_PLAIN));
        if (escape) {
            if (destination != nullptr) destination[n] = '%';
            ++n;
        }
        if (destination != nullptr) destination[n] = static_cast<char>(c);
        ++n;
    }
    return n;
}

// `value` must not view `out`, which may move when it is resized.
void append_protected(std::string& out, std::string_view value, expand_flags flags) {
    // Most values hold nothing to protect: they are appended whole.
    std::size_t i = 0;
    while (i < value.size() && !needs_scan(static_cast<unsigned char>(value[i]))) ++i;
    if (i == value.size()) {
        out.append(value);
        return;
    }
    std::size_t at = out.size();
    // The cut cannot split a double-byte character, since its lead byte already stops the loop
    // above.
    std::string_view rest = value.substr(i);
    // For `a"b` the prefix is 1 byte and the rest measures 3, so `out` grows once by 4 and
    // receives `a%"b`.
    out.resize(at + i + protect_value(nullptr, rest, flags));
    std::memcpy(out.data() + at, value.data(), i);
    protect_value(out.data() + at + i, rest, flags);
}

// A null `end` means NUL-terminated text. A failed expansion returns an empty string, which the
// caller cannot tell from an empty result.
std::string expand_text(const char* start, const char* end) {
    std::string_view text(start, end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start));
    std::string expanded;
    // Escapes are kept so that the scan below still sees which characters were escaped.
    if (expand_word(text, EXPAND_KEEP_ESCAPES | EXPAND_SINGLE_PLAIN | EXPAND_DOUBLE_PLAIN, expanded) !=
        EXPAND_OK)
        return {};

    // Quotes and escapes go; a run of backslashes becomes one.
    std::string result;
    result.reserve(expanded.size());
    int length = static_cast<int>(expanded.size());
    const char* e = expanded.data();
    char q = 0;
    bool after_backslash = false;
    for (int i = 0; i < length; ++i) {
        scan_class cls = scan_char(e, i, length, 0, 0, q);
        if (cls == SCAN_OPEN_QUOTE || cls == SCAN_CLOSE_QUOTE) {
            after_backslash = false;
        } else if (cls == SCAN_ESCAPE) {
            // An escaped backslash is always copied and does not start a run, so `\%\` keeps both.
            result += e[++i];
            after_backslash = false;
        } else if (cls == SCAN_DOUBLE_BYTE) {
            // Copied whole, because a trail byte can have the value of a backslash and must not
            // count as one.
            result.append(e + i, 2);
            ++i;
            after_backslash = false;
        } else {
            // Only unquoted backslashes are merged: `a\\\b` becomes `a\b`, but a run inside quotes
            // stays.
            if (e[i] == '\\' && cls == SCAN_PLAIN && after_backslash) continue;
            after_backslash = e[i] == '\\';
            result += e[i];
        }
    }
    return result;
}

// Leading blanks and tabs are dropped before the expansion, so blanks that come from a value
// remain, as do trailing ones.
std::string expand_trimmed_text(const std::string& text) {
    if (text.empty()) return text;
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) start = text.size();
    return expand_text(text.data() + start, text.data() + text.size());
}

// Returns 0 when the expansion may go on and -1 once the error is reported. An empty value is set;
// only null counts as unset.
int check_unset_parameter(const char* value, const char* name, int name_length) {
    if (value != nullptr || !options.nounset) return 0;
    std::string subject(name, static_cast<std::size_t>(name_length));
    report_error(nullptr, subject.c_str(), ERR_PARAMETER_NOT_SET, report_level::ends_special);
    return -1;
}

// May return, so the caller must still give back a failure code.
void abort_noninteractive() { exit_if_noninteractive(); }

std::string current_option_letters() {
    char letters[OPTION_COUNT + 1];
    int n = option_letters(letters);
    // Built from the returned count, not from a terminator in the buffer.
    return std::string(letters, static_cast<std::size_t>(n));
}
