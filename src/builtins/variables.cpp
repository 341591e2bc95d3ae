// The builtins that manage variables and parameters: read, set, unset,
// export and readonly.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "builtins/listing.h"
#include "core/input.h"
#include "core/options.h"
#include "core/report.h"
#include "exec/call.h"
#include "exec/function.h"
#include "expand/split.h"
#include "parser/tree.h"
#include "platform/dos.h"
#include "support/format.h"
#include "support/strings.h"
#include "vars/environment.h"
#include "vars/vars.h"

namespace {

// Moves data between command words, input and the shell's tables. read takes a line, cuts it into
// fields through a cursor that next_field advances, and stores one value per name. set either
// lists variables and functions or handles options first and then replaces the positional
// parameters with the words left over. export and readonly share list_or_mark, which prints or
// extends a name list; export also copies the current value into the environment table.
bool is_ifs_char(const char* ifs, char c) { return c != '\0' && std::strchr(ifs, c) != nullptr; }

// The value for one name that is not the last: up to the first separator,
// which is cut off together with the run of separators after it.
std::string next_field(const char*& rest, const char* ifs) {
    // A two-byte Shift-JIS character is stepped over whole, so its second byte is not taken for a
    // separator. With a blank as separator, "a  b c" yields "a" and leaves the cursor at "b c".
    // The skipping loop ends at the terminator because is_ifs_char refuses a null character.
    const char* p = rest;
    while (*p && !is_ifs_char(ifs, *p)) p += is_sjis_pair(p, 0) ? 2 : 1;
    std::string value(rest, p);
    if (*p) {
        ++p;
        while (is_ifs_char(ifs, *p)) ++p;
    }
    rest = p;
    return value;
}

// Stops at the first word that is not an identifier; returns its index or 0.
std::int16_t first_non_identifier(const string_vector& words, std::int16_t from, std::int16_t count) {
    for (std::int16_t i = from; i < count; ++i) {
        if (identifier_length(words[i].c_str(), '\0') <= 0) return i;
    }
    // 0 can mean "none" because the scan starts after the command name, at index 1 or later.
    return 0;
}

void list_variables_and_functions() {
    // Sorting a copy leaves the order of the variable table itself untouched.
    string_vector variables(var_table.begin(), var_table.end());
    std::sort(variables.begin(), variables.end(), [](const std::string& a, const std::string& b) {
        return compare_nocase(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& entry : variables) {
        stream_write(dos_stdout, entry.data(), entry.size());
        stream_putc(dos_stdout, '\n');
    }

    // Pointers are sorted instead of the entries; they hold only while the function table is not
    // changed.
    std::vector<const function_entry*> functions;
    functions.reserve(function_table.size());
    for (const function_entry& entry : function_table) functions.push_back(&entry);
    std::sort(functions.begin(), functions.end(), [](const function_entry* a, const function_entry* b) {
        return compare_nocase(a->name.c_str(), b->name.c_str()) < 0;
    });
    for (const function_entry* entry : functions) {
        print_function(*entry, dos_stdout);
        stream_putc(dos_stdout, '\n');
    }
    stream_flush(dos_stdout);
}

void list_options() {
    for (const option_entry& row : option_table) {
        if (!row.long_name) continue;
        shell_printf("%-16.16s%s\n", row.long_name, *row.flag ? "on" : "off");
    }
}

std::int16_t list_or_mark(command_call& call, var_vector& names, const char* word, bool exporting) {
    const string_vector& words = call.words;
    std::int16_t count = call.count;
    if (count <= 1) {
        for (const std::string& name : names) shell_printf("%s %k\n", word, name.c_str());
        return 0;
    }
    for (std::int16_t i = 1; i < count; ++i) {
        const char* name = words[i].c_str();
        int length = identifier_length(name, '\0');
        if (length <= 0) {
            report_error(words[0].c_str(), name, ERR_NOT_IDENTIFIER, report_level::ends_special);
            // Names before the bad word have already been added and stay so.
            return 1;
        }
        add_name(names, name, length);
        if (!exporting) continue;
        // A name without a variable is still remembered for export, but nothing goes into the
        // environment table yet.
        int position = find_entry(var_table, name, length, '=');
        if (position >= 0) store_entry(env_table, std::string(var_table[position]), length);
    }
    return 0;
}

}  // namespace

std::int16_t builtin_read(command_call& call) {
    const string_vector& words = call.words;
    std::int16_t count = call.count;

    std::int16_t first = 1;
    if (builtin_options(count, words, "N", &first) < 0) return 1;
    // The names are checked before any input is read, so a bad name does not cost the caller a
    // line.
    if (std::int16_t bad = first_non_identifier(words, first, count)) {
        report_error(words[0].c_str(), words[bad].c_str(), ERR_NOT_IDENTIFIER, report_level::ends_special);
        return 1;
    }

    std::string line;
    int got = read_line(0, line);
    if (got == READ_EOF) return 1;
    if (got == READ_FAILED) {
        if (dos_errno != 0) report_errno(nullptr, words[0].c_str());
        return 1;
    }
    // Without names the line has still been consumed, and the read counts as a success.
    if (first >= count) return 0;

    // A copy: assigning a new name may move the variable that holds IFS.
    const std::string ifs = ifs_value();
    const char* rest = line.c_str();
    // The last name takes the whole remainder, separators included: "a b c" read into x and y
    // gives x "a" and y "b c". Once the line is used up, the cursor rests on its terminator and
    // further names get empty values.
    for (std::int16_t i = first; i < count; ++i) {
        std::string value = i + 1 < count ? next_field(rest, ifs.c_str()) : std::string(rest);
        if (set_var_value(words[i].c_str(), value.c_str(), 0) < 0) return 1;
    }
    return 0;
}

std::int16_t builtin_set(command_call& call) {
    string_vector& words = call.words;
    std::int16_t count = call.count;
    if (count <= 1) {
        list_variables_and_functions();
        return 0;
    }

    // A null-terminated pointer array over the words' own buffers; it must not be used once the
    // words are moved out below.
    std::vector<char*> vector(static_cast<std::size_t>(count) + 1, nullptr);
    for (std::int16_t i = 0; i < count; ++i) vector[i] = words[i].data();
    int k = parse_option_word(count, vector.data(), 0);
    if (k < 0) return 1;

    // 3 switches the option named by the third word on, 4 switches it off; without that word the
    // options are listed.
    if (k == 3 || k == 4) {
        if (count <= 2) {
            list_options();
        } else {
            int row = 0;
            while (row < OPTION_COUNT &&
                   !(option_table[row].long_name && words[2] == option_table[row].long_name)) {
                ++row;
            }
            if (row == OPTION_COUNT) {
                report_error(words[0].c_str(), words[2].c_str(), ERR_BAD_OPTIONS, report_level::ends_special);
                return 1;
            }
            set_option(row, k == 3 ? 1 : 0);
        }
        // Operands now start after the option's name, for on and off alike. With only two words, 3
        // is past the end, so the parameters stay as they are.
        k = 3;
    }

    if (k < count) {
        // The expanded words are the command's own and go after it: they
        // are moved into the new list, not copied.
        string_vector& operands = call.words;
        string_vector params;
        params.reserve(static_cast<std::size_t>(count - k) + 1);
        // Slot 0 is carried over from the old list, and the operands follow from slot 1. With
        // three words and k at 1, the new list has three entries: the old slot 0 and two operands.
        // Without operands this block is skipped, so the old parameters survive.
        params.push_back(positional_params.empty() ? std::string() : std::move(positional_params[0]));
        for (std::int16_t i = static_cast<std::int16_t>(k); i < count; ++i)
            params.push_back(std::move(operands[i]));
        positional_params = std::move(params);
    }
    return 0;
}

std::int16_t builtin_unset(command_call& call) {
    const string_vector& words = call.words;
    for (std::int16_t i = 1; i < call.count; ++i) {
        const char* name = words[i].c_str();
        int length = static_cast<int>(words[i].size());
        // A variable hides a function of the same name: the first unset removes the variable, and
        // the function goes only when no such variable is found.
        int result = get_var(name) ? unset_var(name, length) : remove_function(name, length);
        if (result < 0) return 1;
    }
    return 0;
}

std::int16_t builtin_export(command_call& call) { return list_or_mark(call, export_names, "export", true); }

std::int16_t builtin_readonly(command_call& call) {
    return list_or_mark(call, readonly_names, "readonly", false);
}
