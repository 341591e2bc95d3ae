/*
 * Seeds the shell's variable vectors from the start-up environment, then lets PATH be rewritten in
 * var_table, so loading must come first.
 */
#include "vars/environment.h"

#include <cstring>

#include "core/state.h"
#include "vars/vars.h"

std::int16_t background_pid = -1;

void load_environment(char** environment) {
    string_vector entries;
    string_vector names;
    for (char** e = environment; e != nullptr && *e != nullptr; ++e) {
        entries.emplace_back(*e);
        const char* equals = std::strchr(*e, '=');
        // Without `=` the whole string is the name: `A=1` gives `A`, `FOO` gives `FOO`.
        names.emplace_back(*e, equals == nullptr ? std::strlen(*e) : static_cast<std::size_t>(equals - *e));
    }
    // Copy first; the move below gives the strings away.
    var_table = entries;
    env_table = std::move(entries);
    export_names = std::move(names);
    readonly_names.clear();
}

void convert_path_to_colons() {
    int i = find_entry(var_table, "PATH", 4, '=');
    if (i < 0) return;
    std::string& entry = var_table[i];
    // Index 5 skips `PATH=`. Bytewise is enough, as `;` (0x3B) lies below every Shift-JIS trail
    // byte.
    for (std::size_t k = 5; k < entry.size(); ++k)
        if (entry[k] == ';') entry[k] = ':';
}

int status_value() { return shell.exit_status; }
int pid_value() { return shell.process_number; }
int background_pid_value() { return background_pid; }
