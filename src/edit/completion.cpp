/*
 * Turns the text before the cursor into a sorted list of possible words, and that list into the
 * text to put in place of what was typed. find_completions first finds where the word starts and
 * which quote is open. A word that ends in a parameter name is offered variables alone; otherwise
 * file names are gathered, and command names too where a command may stand. Candidates stay
 * unquoted until completion_text, which works from the candidates, quote and no_blank that
 * find_completions left in the set.
 */
#include "edit/completion.h"

#include <algorithm>
#include <cstring>

#include "fs/fs.h"
#include "exec/function.h"
#include "expand/classify.h"
#include "platform/dos.h"
#include "support/path.h"
#include "support/strings.h"
#include "vars/vars.h"

namespace {

// Words after which a command starts (besides the operators).
constexpr const char* command_openers[] = {"if", "then", "else", "elif", "while", "until", "do", "!", "{"};
constexpr const char* program_extensions[] = {"COM", "EXE", "BAT"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// strchr also finds the terminator of its own string, so a NUL byte has to be ruled out
// separately.
bool is_separator(char c) { return std::strchr(";&|()", c) != nullptr && c != '\0'; }
bool is_redirection(char c) { return c == '<' || c == '>'; }

bool opens_command(const std::string& word) {
    for (const char* opener : command_openers) {
        if (compare_nocase(word.c_str(), opener) == 0) return true;
    }
    // An assignment before the command leaves the command to come.
    std::size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0 || !is_name_start(static_cast<unsigned char>(word[0]))) {
        return false;
    }
    // One character before the = that cannot stand in a name makes the word the command itself,
    // and the words after it are arguments.
    for (std::size_t i = 1; i < equals; ++i) {
        if (!is_name_char(static_cast<unsigned char>(word[i]))) return false;
    }
    return true;
}

// Where the word at the cursor starts, whether a command name is expected there, and the quote
// still open at the cursor (0 for none).
struct word_place {
    std::size_t start = 0;
    bool command = false;
    char quote = 0;
};

// Reads the line up to the cursor as the lexer would: blanks outside quotes
// end words, operators end commands.
word_place locate_word(const std::string& line, std::size_t cursor) {
    word_place place;
    std::size_t start = std::string::npos;
    bool expect_command = true;
    bool after_redirection = false;
    bool word_is_command = false;
    char quote = 0;
    auto finish_word = [&](std::size_t end) {
        // Blanks in a row end no word, so in `> x` after_redirection lasts until x is read.
        if (start == std::string::npos) return;
        // A redirection's target does not use up the command's place: in `>x di`, expect_command
        // stays true and di is still completed as a command.
        if (after_redirection) {
            after_redirection = false;
        } else if (word_is_command) {
            expect_command = opens_command(line.substr(start, end - start));
        }
        start = std::string::npos;
    };
    std::size_t i = 0;
    while (i < cursor) {
        char c = line[i];
        if (quote == 0 && (is_blank(c) || is_separator(c) || is_redirection(c))) {
            finish_word(i);
            if (is_separator(c)) {
                expect_command = true;
                after_redirection = false;
            }
            if (is_redirection(c)) after_redirection = true;
            ++i;
            continue;
        }
        if (start == std::string::npos) {
            start = i;
            word_is_command = expect_command && !after_redirection;
        }
        scan_class kind = scan_char(line.c_str(), static_cast<int>(i), static_cast<int>(cursor), 0, 0, quote);
        // A pair or an escape with its character is passed in one step, so that neither a trail
        // byte nor an escaped blank is tested as the end of a word.
        i += (kind == SCAN_DOUBLE_BYTE || kind == SCAN_ESCAPE) ? 2 : 1;
    }
    if (i > cursor) i = cursor;
    // No word is open at the cursor, so an empty one starts there and everything that fits the
    // place is a candidate.
    if (start == std::string::npos) {
        place.start = cursor;
        place.command = expect_command && !after_redirection;
    } else {
        place.start = start;
        place.command = word_is_command;
    }
    place.quote = quote;
    return place;
}

bool begins_with_nocase(const char* name, const std::string& part) {
    return compare_nocase_n(name, part.c_str(), part.size()) == 0;
}

void add(std::vector<completion_candidate>& out, std::string word, std::string shown, bool directory) {
    out.push_back(completion_candidate{std::move(word), std::move(shown), directory});
}

// Entries of `directory` (a DOS path, "" for the current one) whose names
// begin with `part`.
template <typename Take>
void list_directory(const std::string& directory, const std::string& part, Take take) {
    // The current directory is opened as `.`, but the prefix stays empty, so the paths handed on
    // are bare names.
    dir_ptr handle(open_dir(directory.empty() ? "." : directory.c_str()));
    if (!handle) return;
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != ':') prefix += '\\';
    while (const char* name = read_dir(handle.get())) {
        if (dot_name_kind(name) != 0 || !begins_with_nocase(name, part)) continue;
        take(std::string(name), prefix + name);
    }
}

void add_files(const std::string& typed, std::vector<completion_candidate>& out) {
    const char* separator = last_separator(typed.c_str(), 1);
    std::size_t split = separator != nullptr ? static_cast<std::size_t>(separator - typed.c_str()) + 1 : 0;
    std::string directory = typed.substr(0, split);
    std::string part = typed.substr(split);
    // Hidden and system entries are offered only when the name part itself begins with a dot.
    bool show_hidden = !part.empty() && part[0] == '.';
    list_directory(directory, part, [&](const std::string& name, const std::string& path) {
        unsigned attributes = 0;
        if (dos_get_attributes(path.c_str(), &attributes) < 0) return;
        if ((attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM)) && !show_hidden) return;
        bool directory_entry = (attributes & DOS_ATTR_DIRECTORY) != 0;
        std::string word = directory + name;
        if (directory_entry) word += '\\';
        add(out, word, directory_entry ? name + "\\" : name, directory_entry);
    });
}

bool is_program_name(const std::string& name) {
    // The last dot decides: A.TXT.COM is a program, A.COM.TXT is not.
    const char* dot = sjis_find_last_char(name.c_str(), '.');
    if (dot == nullptr) return false;
    for (const char* extension : program_extensions) {
        if (compare_nocase(dot + 1, extension) == 0) return true;
    }
    return false;
}

// PATH holds its directories with `:` between them; a drive prefix's colon
// belongs to its directory.
void add_path_programs(const std::string& part, std::vector<completion_candidate>& out) {
    const char* value = get_var("PATH");
    if (value == nullptr) return;
    const std::string list(value);
    const char* element = list.c_str();
    for (;;) {
        // The search starts behind the drive prefix, so C:\BIN:D:\DOS gives C:\BIN and then
        // D:\DOS.
        const char* colon = sjis_find_char(element + drive_prefix_length(element), ':');
        const char* end = colon ? colon : element + std::strlen(element);
        std::string directory(element, end);
        // An empty element is skipped here, since list_directory would read it as the current
        // directory.
        if (!directory.empty()) {
            list_directory(directory, part, [&](const std::string& name, const std::string&) {
                if (!is_program_name(name)) return;
                // The command is offered without its extension, so GREP.COM and GREP.EXE both give
                // GREP, and sort_candidates later keeps one.
                std::string command = name.substr(0, name.rfind('.'));
                add(out, command, command, false);
            });
        }
        if (!colon) break;
        element = colon + 1;
    }
}

void add_commands(const std::string& part, std::vector<completion_candidate>& out) {
    // Rows are read until the hook gives no name; while the hook is unset, functions and programs
    // are still offered.
    for (int row = 0; builtin_name_hook != nullptr; ++row) {
        const char* name = builtin_name_hook(row);
        if (name == nullptr) break;
        if (begins_with_nocase(name, part)) add(out, name, name, false);
    }
    for (const function_entry& function : function_table) {
        if (begins_with_nocase(function.name.c_str(), part)) add(out, function.name, function.name, false);
    }
    add_path_programs(part, out);
}

bool before_nocase(const completion_candidate& a, const completion_candidate& b) {
    int order = compare_nocase(a.word.c_str(), b.word.c_str());
    // Words that differ only in case are ordered by their bytes, so FOO comes before foo and is
    // the spelling that sort_candidates keeps, whichever was found first.
    return order != 0 ? order < 0 : a.word < b.word;
}

bool same_nocase(const completion_candidate& a, const completion_candidate& b) {
    return compare_nocase(a.word.c_str(), b.word.c_str()) == 0;
}

bool needs_quotes(const std::string& word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Pairs are skipped whole, because a trail byte may have the value of a special character
        // such as `|`.
        if (is_sjis_pair(word.c_str(), i)) {
            ++i;
        } else if (word[i] != '\0' && std::strchr(escape_set_unquoted, word[i]) != nullptr) {
            return true;
        }
    }
    return false;
}

// Inside double quotes `%` escapes the four characters that stay special.
std::string quoted(const std::string& word, char quote) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (is_sjis_pair(word.c_str(), i)) {
            out.append(word, i, 2);
            ++i;
            continue;
        }
        if (quote == '"' && std::strchr(escape_set_double, word[i]) != nullptr) out += '%';
        out += word[i];
    }
    return out;
}

void sort_candidates(std::vector<completion_candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), before_nocase);
    // std::unique drops only neighbours, so the sort has to come first and must place words equal
    // but for case side by side.
    candidates.erase(std::unique(candidates.begin(), candidates.end(), same_nocase), candidates.end());
}

// A parameter being typed at the end of the word (`$NA`, `${NA`, also inside
// double quotes): the variables whose names begin with it, `}` added after
// a name in braces. False when the word ends in no parameter name.
bool add_variables(const std::string& typed, std::size_t typed_start, completion_set& set) {
    // The name is sought backwards from the end. For A${NA it starts at 3, the `${` stands at 1,
    // and part becomes NA.
    std::size_t name_start = typed.size();
    while (name_start > 0 && is_name_char(static_cast<unsigned char>(typed[name_start - 1]))) --name_start;
    const bool braced = name_start >= 2 && typed.compare(name_start - 2, 2, "${") == 0;
    // With name_start 0 this wraps round; the next test checks name_start before it uses dollar as
    // an index.
    const std::size_t dollar = braced ? name_start - 2 : name_start - 1;
    if (!braced && (name_start == 0 || typed[dollar] != '$')) return false;
    // %$ is a dollar sign, and $1 a positional parameter.
    if (dollar > 0 && typed[dollar - 1] == '%') return false;
    const std::string part = typed.substr(name_start);
    if (!part.empty() && !is_name_start(static_cast<unsigned char>(part[0]))) return false;
    // Only the name is replaced: the `$` or `${` stays on the line. The quote is cleared because
    // it was opened before this new start.
    set.start = typed_start + name_start;
    set.quote = 0;
    set.no_blank = braced || set.no_blank;
    for (const std::string& entry : var_table) {
        const std::size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        if (begins_with_nocase(name.c_str(), part))
            add(set.candidates, braced ? name + '}' : name, '$' + name, false);
    }
    sort_candidates(set.candidates);
    // True even when no variable matched, so that file names are not offered for a parameter.
    return true;
}

}  // namespace

const char* (*builtin_name_hook)(int index) = nullptr;

void find_completions(const std::string& line, std::size_t cursor, completion_set& set) {
    set.candidates.clear();
    // locate_word reads the line by index up to the cursor, so the limit must be applied before
    // it.
    if (cursor > line.size()) cursor = line.size();
    word_place place = locate_word(line, cursor);
    set.start = place.start;
    set.quote = place.quote;
    std::string typed = line.substr(place.start, cursor - place.start);
    // Inside quotes a blank after the name would join the quoted text.
    set.no_blank = place.quote != 0;
    if (add_variables(typed, place.start, set)) return;
    set.no_blank = false;
    // Parameters and commands inside the word are left alone (a trail byte
    // may equal a backquote: it is part of its character).
    if (sjis_find_char(typed.c_str(), '$') != nullptr || sjis_find_char(typed.c_str(), '`') != nullptr)
        return;
    // Names are compared without quotes, but set.start still points at a typed opening quote, so
    // the replacement covers it and completion_text writes it again.
    remove_quotes(typed, EXPAND_REMOVE_QUOTES);

    add_files(typed, set.candidates);
    // A typed directory leaves only files, since builtins, functions and PATH programs are matched
    // by bare name.
    if (place.command && last_separator(typed.c_str(), 1) == nullptr) add_commands(typed, set.candidates);
    sort_candidates(set.candidates);
}

std::string common_beginning(const std::vector<completion_candidate>& candidates) {
    if (candidates.empty()) return "";
    const std::string& first = candidates.front().word;
    std::size_t length = first.size();
    for (const completion_candidate& other : candidates) {
        std::size_t i = 0;
        while (i < length && i < other.word.size()) {
            std::size_t step = is_sjis_pair(first.c_str(), i) ? 2 : 1;
            // Pairs must match exactly, single bytes only without regard to case. A pair is taken
            // whole or not at all, so the result never ends in half a character.
            if (step == 2 ? first.compare(i, 2, other.word, i, 2) != 0
                          : ascii_lower(static_cast<unsigned char>(first[i])) !=
                                ascii_lower(static_cast<unsigned char>(other.word[i]))) {
                break;
            }
            i += step;
        }
        // The length can only shrink: FILE1.TXT and file2.txt share 4 bytes, which gives FILE.
        length = std::min(length, i);
    }
    return first.substr(0, length);
}

std::string completion_text(const completion_set& set) {
    if (set.candidates.empty()) return "";
    bool unique = set.candidates.size() == 1;
    std::string word = unique ? set.candidates.front().word : common_beginning(set.candidates);
    bool directory = unique && set.candidates.front().directory;
    char quote = set.quote;
    if (quote == 0 && needs_quotes(word)) quote = '"';
    // Without quotes, a single FILE.TXT is followed by a blank; a directory, a shared beginning or
    // a no_blank set is not.
    if (quote == 0) return unique && !directory && !set.no_blank ? word + ' ' : word;
    // A finished name closes its quote; a directory's `\\` follows the quote,
    // so that the next name can be typed or completed after it.
    if (directory) word.pop_back();
    std::string text = quote + quoted(word, quote);
    if (unique) text += quote;
    if (directory) text += '\\';
    if (unique && !directory) text += ' ';
    return text;
}
