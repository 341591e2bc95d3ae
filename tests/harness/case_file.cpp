/*
 * Turns the text of a case file into case definitions, runs one against a shell binary and reports
 * the differences. parse_case_file cuts the text into sections, puts a copy of the preamble in
 * front of a case's own sections, trims separating blank lines and expands row tables last.
 * run_case has prepare fill the drive and options of a case_run, starts the shell, then has check
 * compare the result and the drive's files with the sections. Problems collect in the case_run, so
 * one run can report several, and an empty report means a pass.
 */
#include "case_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "harness.h"

namespace harness {

namespace {

// Every section kind of the format.
const std::set<std::string> known_kinds = {
    "args",   "argv0", "command", "script", "stdin",  "env",    "cwd",   "file",     "dir",     "program",
    "attrib", "chmod", "drive",   "stdout", "stderr", "status", "files", "contents", "timeout", "row",
};

// `{1}`, `{2}`, ... of a case's sections replaced by the lines of one row.
std::string fill_in(const std::string& text, const std::vector<std::string>& fields) {
    // A single pass from left to right: inserted text is not scanned again, so a field that itself
    // holds `{2}` stays as written. With the fields a and b, `x{2}{3}` becomes `xb{3}`, because a
    // number past the last field is left in place.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // One digit from 1 to 9 only, so `{0}` and `{10}` are ordinary text.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            const std::size_t k = static_cast<std::size_t>(text[i + 1] - '1');
            if (k < fields.size()) {
                out += fields[k];
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A case with `--- row NAME` sections is a table: one case per row, named
// by the case and the row, whose other sections take the row's lines for
// `{1}`, `{2}`, ...
void expand_rows(std::vector<case_definition>& cases) {
    std::vector<case_definition> expanded;
    for (case_definition& definition : cases) {
        std::vector<case_section> frame;
        // These point into definition.sections, which must stay unmoved until the rows are done;
        // only the branch without rows moves the definition away.
        std::vector<const case_section*> rows;
        for (const case_section& s : definition.sections) {
            if (s.kind != "row") frame.push_back(s);
        }
        for (const case_section& s : definition.sections) {
            if (s.kind == "row") rows.push_back(&s);
        }
        if (rows.empty()) {
            expanded.push_back(std::move(definition));
            continue;
        }
        for (const case_section* row : rows) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            // An empty line between others is an empty field, so the later numbers keep their
            // places: `a`, an empty line and `b` fill `{1}`, `{2}` and `{3}`. The newline that
            // ends the last line starts no further field.
            while (start < row->body.size()) {
                std::size_t end = row->body.find('\n', start);
                if (end == std::string::npos) end = row->body.size();
                fields.push_back(row->body.substr(start, end - start));
                start = end + 1;
            }
            std::string row_name;
            for (const std::string& word : row->words) row_name += (row_name.empty() ? "" : " ") + word;
            // A fresh copy of the frame for this row, since filling in overwrites the placeholders
            // that the next row still needs.
            case_definition one{definition.name + ": " + row_name, frame};
            for (case_section& s : one.sections) {
                s.body = fill_in(s.body, fields);
                for (std::string& word : s.words) word = fill_in(word, fields);
            }
            expanded.push_back(std::move(one));
        }
    }
    cases = std::move(expanded);
}

// A run of blanks and tabs is one separator, so no empty word comes out, not even for blanks at
// either end.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Words before `from` are skipped, so that a file named `esc` is not taken for the option.
bool has_word(const case_section& section, const char* word, std::size_t from = 0) {
    for (std::size_t i = from; i < section.words.size(); ++i) {
        if (section.words[i] == word) return true;
    }
    return false;
}

// Returns -1 for anything but a hex digit, which lets unescape test a character before using its
// value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'e':
            out += '\x1b';
            break;
        case '0':
            out += '\0';
            break;
        case 'x':
            // Exactly two hex digits are read: `\x41` gives 4 * 16 + 1 = 65, the letter A. With
            // fewer, `\x` stays as written and what follows is read as ordinary text.
            if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
                out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
                i += 2;
            } else {
                out += "\\x";
            }
            break;
        default:
            // The backslash goes and the character stays, which is how `\\` gives a single
            // backslash.
            out += c;
            break;
        }
    }
    return out;
}

// The body as written, shaped by the options after the section's name:
// noeol drops the last newline, esc reads escapes, crlf writes CR LF.
std::string body_text(const case_section& section, std::size_t options_from) {
    // The order of the three steps counts. noeol comes first, so it drops the newline of the file
    // format and not one written as an escape; crlf comes last, so newlines made by escapes get
    // their CR too. With all three options, a body line `a\n` ends up as a, CR, LF.
    std::string text = section.body;
    if (has_word(section, "noeol", options_from) && !text.empty() && text.back() == '\n') text.pop_back();
    if (has_word(section, "esc", options_from)) text = unescape(text);
    if (has_word(section, "crlf", options_from)) {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        text = out;
    }
    return text;
}

// A final newline ends the last line and starts no empty one: "a\nb\n" gives two lines, where
// split_lines_keep_last gives three.
std::vector<std::string> body_lines(const std::string& body) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        lines.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What follows the last newline is kept as a line, even when empty. That gives text with and
// without a final newline different line counts, which text_matches relies on to tell them apart.
std::vector<std::string> split_lines_keep_last(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The text before the first star must begin the line, the text after the last star must end it,
// and the pieces between must occur in order without overlapping. For `a{{*}}b{{*}}c` and `aXbYc`,
// a is matched at 0 and b found at 2, so pos is 3, and the closing c still fits in the five
// characters.
bool line_matches(const std::string& pattern, const std::string& line) {
    static const std::string star = "{{*}}";
    std::size_t first = pattern.find(star);
    if (first == std::string::npos) return pattern == line;
    if (line.compare(0, first, pattern, 0, first) != 0) return false;
    std::size_t pos = first;  // in line
    std::size_t p = first + star.size();
    for (;;) {
        std::size_t next = pattern.find(star, p);
        std::string piece = pattern.substr(p, next == std::string::npos ? std::string::npos : next - p);
        if (next == std::string::npos) {
            // The length test stops the last piece from reusing characters already matched:
            // `ab{{*}}ba` needs four characters and so rejects `aba`. It also keeps the
            // subtraction below from wrapping around.
            return line.size() >= pos + piece.size() &&
                   line.compare(line.size() - piece.size(), piece.size(), piece) == 0;
        }
        // Taking the leftmost match leaves the most text for the pieces after it, so no other
        // position has to be tried.
        std::size_t found = line.find(piece, pos);
        if (found == std::string::npos) return false;
        pos = found + piece.size();
        p = next + star.size();
    }
}

const std::string& word_or_empty(const case_section& section, std::size_t i) {
    // Static, because the function returns a reference, which must outlive the call when the word
    // is absent.
    static const std::string empty;
    return i < section.words.size() ? section.words[i] : empty;
}

// The programs a case names by what they do (`--- program X.COM cat`); the
// DOS runners give each its own stand-in for the same behaviour.
struct program_behaviour {
    const char* name;
    const char* text;  // /bin/sh; `%s` takes the word after the name (status)
};

// The texts run behind the lines that write_program puts in front, which set PATH. The two show-
// programs therefore read /proc/$$/environ, which holds the environment the program was started
// with, and not the script's own variables.
constexpr program_behaviour program_behaviours[] = {
    {"cat", "cat\n"},
    {"upper", "tr a-z A-Z\n"},
    {"count-lines", "wc -l | tr -d ' '\n"},
    {"grep-prefix", "grep -i \"^$1\"\n"},
    {"show-var", "tr '\\0' '\\n' < /proc/$$/environ | grep -i \"^$1=\" || echo \"no $1\"\n"},
    {"show-path", "tr '\\0' '\\n' < /proc/$$/environ | grep '^PATH='\n"},
    {"echo-args", "echo \"$*\"\n"},
    {"status", "exit %s\n"},
};

// The program's /bin/sh text: its named behaviour, or else its body.
std::string program_text(const case_section& section) {
    const std::string behaviour = word_or_empty(section, 1);
    for (const program_behaviour& row : program_behaviours) {
        if (behaviour != row.name) continue;
        std::string text = row.text;
        const std::size_t slot = text.find("%s");
        // `--- program X.COM status 3` gives `exit 3`; without the third word a bare `exit`
        // remains.
        if (slot != std::string::npos) text.replace(slot, 2, word_or_empty(section, 2));
        return text;
    }
    // Word 0 is the program's file name, so options start at word 1. An option there matches no
    // behaviour name and so arrives here.
    return body_text(section, 1);
}

// The state of one run, shared by prepare, the shell run and check. The drive is deleted with it,
// so whatever needs the files must finish before run_case returns.
struct case_run {
    temp_drive drive;
    run_options options;
    std::vector<std::string> problems;
};

// The line is where the section starts. In a case made from a row, that is the line of the shared
// section, not of the row; the row is known from the case's name.
void problem(case_run& run, const case_section& section, const std::string& text) {
    run.problems.push_back("line " + std::to_string(section.line) + " (--- " + section.kind + "): " + text);
}

// Fixture sections build the drive and the command line before the run.
void prepare(case_run& run, const case_definition& definition, const std::string& binary) {
    run.options.binary = binary;
    std::string script_path;
    // Sections take effect in file order, with the preamble's first, so a case's own `args` or
    // `command` replaces the preamble's, and a file written twice keeps the later contents.
    for (const case_section& section : definition.sections) {
        const std::string& name = word_or_empty(section, 0);
        if (section.kind == "args") {
            // One argument per line, so blanks inside an argument survive and an empty line is an
            // empty argument.
            run.options.args = body_lines(section.body);
        } else if (section.kind == "argv0") {
            run.options.argv0 = name;
        } else if (section.kind == "command") {
            std::string text = body_text(section, 0);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            run.options.args = {"-c", text};
        } else if (section.kind == "script") {
            // Unnamed scripts live on a drive of their own, so that they show
            // in no listing of C:.
            bool named = !name.empty() && known_kinds.count(name) == 0 && name != "noeol" && name != "esc" &&
                         name != "crlf";
            // The first word is a script name unless it is an option or a section kind; options
            // then start after the name, or at word 0 when there is none.
            script_path = named ? name : "Z:\\script";
            run.drive.write_file(script_path, body_text(section, named ? 1 : 0));
        } else if (section.kind == "stdin") {
            // Set even for an empty body, which keeps empty input apart from no stdin section.
            run.options.has_stdin = true;
            run.options.stdin_text = body_text(section, 0);
        } else if (section.kind == "env") {
            for (const std::string& line : body_lines(section.body)) {
                // Split at the first equals sign: `A=b=c` sets A to `b=c`. A line without one is
                // skipped.
                std::size_t equals = line.find('=');
                if (equals == std::string::npos) continue;
                run.options.env[line.substr(0, equals)] = line.substr(equals + 1);
            }
        } else if (section.kind == "cwd") {
            run.options.cwd = name;
            run.drive.make_dir(name);
        } else if (section.kind == "file") {
            run.drive.write_file(name, body_text(section, 1));
        } else if (section.kind == "dir") {
            run.drive.make_dir(name);
        } else if (section.kind == "program") {
            run.drive.write_program(name, program_text(section));
        } else if (section.kind == "attrib") {
            // Base 0 lets the prefix choose: `0x20` is hexadecimal, `040` octal and `32` decimal,
            // the same value in all three.
            unsigned value =
                static_cast<unsigned>(std::strtoul(word_or_empty(section, 1).c_str(), nullptr, 0));
            if (!run.drive.set_attributes(name, value))
                problem(run, section, "cannot set user.DOSATTRIB on " + name + " (no user xattrs here?)");
        } else if (section.kind == "chmod") {
            // Read as octal, as for the chmod command, so `644` needs no leading zero.
            run.drive.set_mode(
                name, static_cast<unsigned>(std::strtoul(word_or_empty(section, 1).c_str(), nullptr, 8)));
        } else if (section.kind == "drive") {
            // Asking for the directory is enough to create the drive, which then appears in
            // drives_setting.
            run.drive.host_dir(name.empty() ? 'D' : name[0]);
        } else if (section.kind == "timeout") {
            run.options.timeout_seconds = std::atoi(name.c_str());
        }
    }
    // Done after the loop, because an `args` section may come after the script and would overwrite
    // the path. The path replaces an argument that is exactly `{script}`; if none is, it becomes
    // the first argument, ahead of options such as `-c`.
    if (script_path.empty()) return;
    bool placed = false;
    for (std::string& arg : run.options.args) {
        if (arg == "{script}") {
            arg = script_path;
            placed = true;
        }
    }
    if (!placed) run.options.args.insert(run.options.args.begin(), script_path);
}

void compare_text(case_run& run, const case_section& section, const std::string& label,
                  const std::string& expected, const std::string& actual) {
    if (text_matches(expected, actual)) return;
    problem(run,
            section,
            label + " differs\n  expected: \"" + visible(expected) + "\"\n  actual:   \"" + visible(actual) +
                "\"");
}

// "TM" and six characters of the temporary-name alphabet in a drive's root.
std::vector<std::string> leftover_temp_files(temp_drive& drive) {
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    std::vector<std::string> found;
    const std::string setting = drive.drives_setting();
    // Walks entries such as `C=/x/C;D=/x/D`: the letter is the first character of an entry, and
    // the next entry starts one past the semicolon.
    for (std::size_t at = 0; at < setting.size();) {
        std::size_t end = setting.find(';', at);
        if (end == std::string::npos) end = setting.size();
        const char letter = setting[at];
        for (const std::string& entry : drive.listing(letter)) {
            // Directories and files below them have a backslash in their listed names. The
            // alphabet lacks it, so only files in the root can match.
            if (entry.size() == 8 && entry.compare(0, 2, "TM") == 0 &&
                entry.find_first_not_of(alphabet, 2) == std::string::npos)
                found.push_back(std::string(1, letter) + ":\\" + entry);
        }
        at = end + 1;
    }
    return found;
}

void check(case_run& run, const case_definition& definition, const run_result& result) {
    // These record that a section was present, whatever it expects; the checks for silence and
    // success at the end apply only where one was absent.
    bool stdout_given = false, stderr_given = false, status_given = false;
    for (const case_section& section : definition.sections) {
        const std::string& name = word_or_empty(section, 0);
        if (section.kind == "stdout" || section.kind == "stderr") {
            bool is_out = section.kind == "stdout";
            (is_out ? stdout_given : stderr_given) = true;
            // Leaving after the flag is set is what makes `any` accept all output, since the
            // silence check is then off as well.
            if (has_word(section, "any")) continue;
            const std::string& raw = is_out ? result.out : result.err;
            // CR LF is reduced to LF so that expected text can be written with plain newlines;
            // `raw` compares the bytes as they came.
            std::string actual = has_word(section, "raw") ? raw : from_crlf(raw);
            compare_text(run, section, section.kind, body_text(section, 0), actual);
        } else if (section.kind == "status") {
            status_given = true;
            if (name == "any") continue;
            if (result.status != std::atoi(name.c_str()))
                problem(run, section, "status " + std::to_string(result.status) + ", expected " + name);
        } else if (section.kind == "files") {
            // The listing is sorted and has one name per line, so the section must give its names
            // in that order. Its body is compared without options, though `{{*}}` still works.
            char letter = name.empty() ? 'C' : name[0];
            std::string actual;
            for (const std::string& entry : run.drive.listing(letter)) actual += entry + "\n";
            compare_text(run, section, "listing of " + std::string(1, letter) + ":", section.body, actual);
        } else if (section.kind == "contents") {
            // Tested first because read_file returns an empty string for a missing file too, which
            // would pass for an empty one.
            if (!run.drive.exists(name)) {
                problem(run, section, name + " does not exist");
                continue;
            }
            compare_text(
                run, section, "contents of " + name, body_text(section, 1), run.drive.read_file(name));
        }
    }
    // Unless a case says otherwise, it must be silent and succeed.
    case_section implicit;
    implicit.line = 0;
    // Whatever a case does, the shell must not leave a temporary file behind.
    for (const std::string& name : leftover_temp_files(run.drive)) {
        implicit.kind = "files";
        problem(run, implicit, "temporary file " + name + " left behind");
    }
    if (!stdout_given && !result.out.empty()) {
        implicit.kind = "stdout";
        compare_text(run, implicit, "stdout (none expected)", "", from_crlf(result.out));
    }
    if (!stderr_given && !result.err.empty()) {
        implicit.kind = "stderr";
        compare_text(run, implicit, "stderr (none expected)", "", from_crlf(result.err));
    }
    if (!status_given && result.status != 0) {
        implicit.kind = "status";
        problem(run, implicit, "status " + std::to_string(result.status) + ", expected 0");
    }
}

}  // namespace

// On failure, cases may already hold the cases read so far, untrimmed and with their rows not
// expanded, so a caller must not use them.
bool parse_case_file(const std::string& text, const std::string& file_name,
                     std::vector<case_definition>& cases, std::string& error) {
    std::vector<case_section> preamble;
    case_definition* current = nullptr;
    case_section* section = nullptr;
    int line_number = 0;
    for (const std::string& line : body_lines(text)) {
        ++line_number;
        if (line.rfind("=== ", 0) == 0 || line == "===") {
            // The preamble is copied as it stands. It can no longer grow after the first `===`, as
            // later sections go to the current case.
            cases.push_back(case_definition{line.size() > 4 ? line.substr(4) : "", preamble});
            // Adding another case may move the vector's elements, so this pointer is taken anew
            // after each push_back.
            current = &cases.back();
            section = nullptr;
            continue;
        }
        if (line.rfind("--- ", 0) == 0) {
            std::vector<std::string> words = split_words(line.substr(4));
            if (words.empty() || known_kinds.count(words[0]) == 0) {
                error = file_name + ":" + std::to_string(line_number) + ": unknown section \"" + line + "\"";
                return false;
            }
            std::vector<case_section>& into = current != nullptr ? current->sections : preamble;
            into.push_back(case_section{words[0], {words.begin() + 1, words.end()}, "", line_number});
            // Taken again after the push_back for the same reason: growth may have moved the
            // earlier sections.
            section = &into.back();
            continue;
        }
        if (section == nullptr) {
            // Blank lines and `#` comments are skipped only outside a section. Inside one, a `#`
            // line belongs to the body, as scripts need.
            if (line.empty() || line[0] == '#') continue;
            error = file_name + ":" + std::to_string(line_number) + ": text outside a section";
            return false;
        }
        // The newline is added even if the file's last line had none, so a non-empty body ends in
        // one until the trimming below.
        section->body += line;
        section->body += '\n';
    }
    // A file without `===` is a single case named after the file.
    if (cases.empty()) cases.push_back(case_definition{file_name, preamble});
    // Blank lines that separate sections and cases belong to no body.
    auto trim = [](std::vector<case_section>& sections) {
        // "a\n\n\n" shrinks to "a\n", and a body of one blank line becomes empty. A body that must
        // end in a blank line has to spell it with `esc`.
        for (case_section& s : sections) {
            while (s.body.size() >= 2 && s.body.compare(s.body.size() - 2, 2, "\n\n") == 0) s.body.pop_back();
            if (s.body == "\n") s.body.clear();
        }
    };
    for (case_definition& definition : cases) trim(definition.sections);
    // Only after trimming, or the blank line that separates two rows would count as an extra
    // field.
    expand_rows(cases);
    return true;
}

std::string run_case(const case_definition& definition, const std::string& binary) {
    case_run run;
    prepare(run, definition, binary);
    run_result result = run_shell(run.drive, run.options);
    // A timeout is one more problem and does not stop the checks, so the report still shows what
    // the shell had done by then.
    if (result.timed_out) run.problems.push_back("timed out");
    check(run, definition, result);
    if (run.problems.empty()) return "";
    std::string report;
    for (const std::string& text : run.problems) report += "  " + text + "\n";
    report += "  -- stdout: \"" + visible(result.out) + "\"\n";
    report += "  -- stderr: \"" + visible(result.err) + "\"\n";
    report += "  -- status: " + std::to_string(result.status) + "\n";
    return report;
}

// Without a star the texts must be equal byte for byte. With one they are matched line by line and
// need the same number of lines, so a star cannot stand for a newline.
bool text_matches(const std::string& expected, const std::string& actual) {
    if (expected.find("{{*}}") == std::string::npos) return expected == actual;
    std::vector<std::string> want = split_lines_keep_last(expected);
    std::vector<std::string> got = split_lines_keep_last(actual);
    if (want.size() != got.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (!line_matches(want[i], got[i])) return false;
    }
    return true;
}

// Quotes and backslashes are escaped as well, so a backslash in the text cannot be mistaken for
// the start of an escape in the report.
std::string visible(const std::string& text) {
    std::string out;
    // Unsigned, so that a byte such as 0xE9 compares as 233 and prints as \xE9 instead of as a
    // negative number.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace harness
