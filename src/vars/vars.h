// Every shell variable and its two attributes, exported and read-only. A
// variable is one string NAME=value; all variable state is four vectors, and
// env_table is at the same time the environment every program receives. All
// assignments end in the operations here, so the restricted, read-only and
// "cannot unset" rules sit in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/string_vector.h"
#include "vars/var_vector.h"

extern var_vector var_table;       // NAME=value: every variable
extern var_vector env_table;       // NAME=value: the exported ones, PATH in its `;` form
extern var_vector export_names;    // bare names marked for export, set or not
extern var_vector readonly_names;  // bare names marked read-only, in order of marking

// The names unset refuses. Start-up of a non-interactive shell clears the PS1
// and PS2 slots (clear_unsettable_name), so there only PATH and IFS remain.
constexpr int UNSETTABLE_COUNT = 4;
extern const char* unsettable_names[UNSETTABLE_COUNT];
void clear_unsettable_name(const char* name);

// The four vectors empty and every listed name unsettable again, as at load.
void reset_variables();

// The names a restricted shell may neither assign nor unset. HISTFILE names
// the file the shell writes its history to at the end: the one it had at
// start (from the environment or a profile) stays.
constexpr int RESTRICTED_COUNT = 3;
inline constexpr const char* restricted_names[RESTRICTED_COUNT] = {"PATH", "SHELL", "HISTFILE"};

// The value of a variable, pointing into the stored entry: valid until that
// variable is next stored or removed; never freed by the caller.
const char* get_var(const char* name, int length = -1);

// The only writer of the NAME=value vectors. `s` is NAME=value (stored, the
// name upper-cased) or a bare name (its entry is removed). Storing PATH into
// env_table rewrites its value to the `;` form.
void store_entry(var_vector& v, std::string&& s, int name_length);

// Appends a copy of the first `length` bytes of `name` unless it is listed.
void add_name(var_vector& list, const char* name, int length);

// The identifier rule: a letter or `_`, then letters, digits and `_`. A
// table, as every word of every command is tested for an assignment and
// every parameter reference is scanned.
struct name_classes {
    static constexpr std::uint8_t START = 0x01;
    static constexpr std::uint8_t CHAR = 0x02;
    std::uint8_t of[256] = {};
    constexpr name_classes() {
        for (unsigned c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            if (letter) of[c] = START | CHAR;
            if (c >= '0' && c <= '9') of[c] = CHAR;
        }
    }
};
inline constexpr name_classes name_class;
inline bool is_name_start(unsigned char c) { return name_class.of[c] & name_classes::START; }
inline bool is_name_char(unsigned char c) { return name_class.of[c] & name_classes::CHAR; }

// n > 0: `text` starts with an identifier of n bytes followed by
// `terminator`; -n: the identifier is followed by the end of the text; 0:
// anything else.
int identifier_length(const char* text, char terminator);

// Change actions the executor installs at start-up, as a variable table
// carries them: every set passes its name to `any_name` (a function of that
// name goes), and a set of PATH calls `path` (the command hash goes stale).
struct variable_change_actions {
    void (*any_name)(const char* name, int length);
    void (*path)();
};
extern variable_change_actions variable_changes;

// The assignments: 0, or -1 after a reported error. On success the string has
// been taken; on failure it is left to the caller unchanged. For export_var
// and assign_var a negative length means "up to the first `=`" (a string
// without `=` then does nothing and gives 0).
int set_var(std::string&& s, int name_length);
int export_var(std::string&& s, int name_length = -1);
int assign_var(std::string&& s, int name_length = -1);
// assign_var of the first `name_length` bytes of `name`, `=` and `value`.
int assign_name_value(const char* name, std::string_view value, int name_length);

// `name` holds exactly `length` bytes of name (a NUL follows them). Unsetting
// a variable that is not set succeeds.
int unset_var(const char* name, int length);

// Value null: unset_var. Otherwise assigns NAME=value, exported when
// `export_flag` is set.
int set_var_value(const char* name, const char* value, int export_flag);
