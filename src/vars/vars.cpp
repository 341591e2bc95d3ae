#include "vars/vars.h"

#include <cstring>

#include "core/options.h"
#include "core/report.h"
#include "platform/dos.h"
#include "support/strings.h"

var_vector var_table('=');
var_vector env_table('=');
var_vector export_names('\0');
var_vector readonly_names('\0');

namespace {
constexpr const char* unsettable_at_load[UNSETTABLE_COUNT] = {"PATH", "PS1", "PS2", "IFS"};
}  // namespace

const char* unsettable_names[UNSETTABLE_COUNT] = {
    unsettable_at_load[0], unsettable_at_load[1], unsettable_at_load[2], unsettable_at_load[3]};

variable_change_actions variable_changes = {};

namespace {

bool whole_name_is(const char* name, int length, const char* listed) {
    return std::strlen(listed) == static_cast<std::size_t>(length) &&
           compare_nocase_n(name, listed, static_cast<std::size_t>(length)) == 0;
}

bool is_path_name(const char* name, int length) { return whole_name_is(name, length, "PATH"); }

// Refusals set the permission error, as a DOS program sees a refused write.
int refuse(const char* subject, int code) {
    report_error(nullptr, subject, code, report_level::ends_special);
    dos_errno = DOS_EACCES;
    return -1;
}

// The restricted and read-only checks that every change of a variable passes.
int check_writable(const char* name, int length) {
    if (options.restricted) {
        for (const char* listed : restricted_names)
            if (whole_name_is(name, length, listed)) return refuse(listed, ERR_RESTRICTED);
    }
    // Every assignment comes here, and the list is nearly always empty.
    if (readonly_names.empty()) return 0;
    int i = find_entry(readonly_names, name, length, '\0');
    if (i >= 0) return refuse(readonly_names[i].c_str(), ERR_READ_ONLY);
    return 0;
}

// Upper-cases the name part byte by byte, leaving the trail byte of a
// double-byte character alone and never reaching past the name.
void upper_case_name(std::string& s, int length) {
    char* p = s.data();
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 'a' && c <= 'z') {
            p[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 0x81 && is_sjis_pair(p, static_cast<std::size_t>(i))) {
            ++i;
        }
    }
}

bool is_drive_prefix(const std::string& s, std::size_t k) {
    return k + 1 < s.size() && is_ascii_letter(static_cast<unsigned char>(s[k])) && s[k + 1] == ':';
}

// DOS separates PATH elements with `;`; the colon of a drive prefix stays.
void path_to_dos_form(std::string& s, int length) {
    std::size_t k = static_cast<std::size_t>(length) + 1;
    if (is_drive_prefix(s, k)) k += 2;
    for (; k < s.size(); ++k) {
        if (s[k] != ':') continue;
        s[k] = ';';
        if (is_drive_prefix(s, k + 1)) k += 2;
    }
}

void remove_entry(var_vector& v, const char* name, int length, char terminator) {
    int i = find_entry(v, name, length, terminator);
    if (i >= 0) v.erase(v.begin() + i);
}

int resolve_length(const std::string& s, int length) {
    if (length >= 0) return length;
    std::size_t at = s.find('=');
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

}  // namespace

void clear_unsettable_name(const char* name) {
    int length = static_cast<int>(std::strlen(name));
    for (const char*& listed : unsettable_names)
        if (listed != nullptr && whole_name_is(name, length, listed)) listed = nullptr;
}

void reset_variables() {
    var_table.clear();
    env_table.clear();
    export_names.clear();
    readonly_names.clear();
    for (int i = 0; i < UNSETTABLE_COUNT; ++i) unsettable_names[i] = unsettable_at_load[i];
}

namespace {

// Short names are looked up over and over (IFS before every command's field
// splitting, $i in a loop body, i=... in its assignments), so where each was
// found in a table is remembered, keyed by its exact bytes. While the table's
// epoch stays the same no entry has moved, so a name found at a position is
// still the first of its kind there (an entry stored anew keeps its name and
// place), and a name not found stays missing until the table grows.
constexpr int SHORT_NAME = 8;
constexpr int NAME_SLOT_BITS = 6;

struct remembered_name {
    std::uint64_t key = 0;
    std::uint32_t epoch = 0;
    std::size_t size = 0;
    int length = -1;  // -1: nothing remembered
    int position = -1;
};

using name_memo = remembered_name[1 << NAME_SLOT_BITS];

name_memo var_names;
name_memo export_list_names;

// find_entry through the memo; names longer than SHORT_NAME go straight to it.
int remembered_find(const var_vector& v, name_memo& memo, const char* name, int length, char terminator) {
    if (length > SHORT_NAME) return find_entry(v, name, length, terminator);
    std::uint64_t key = 0;
    for (int k = 0; k < length; ++k)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[k])) << (8 * k);
    remembered_name& slot =
        memo[((key + static_cast<std::uint64_t>(length)) * 0x9E3779B97F4A7C15ull) >> (64 - NAME_SLOT_BITS)];
    if (slot.length == length && slot.key == key && slot.epoch == v.epoch()) {
        if (slot.position < 0) {
            if (slot.size == v.size()) return -1;
        } else if (static_cast<std::size_t>(slot.position) < v.size()) {
            return slot.position;
        }
    }
    const int i = find_entry(v, name, length, terminator);
    slot = {key, v.epoch(), v.size(), length, i};
    return i;
}

}  // namespace

const char* get_var(const char* name, int length) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    const int i = remembered_find(var_table, var_names, name, length, '=');
    return i < 0 ? nullptr : var_table[i].c_str() + length + 1;
}

void store_entry(var_vector& v, std::string&& s, int name_length) {
    bool removal = s.size() == static_cast<std::size_t>(name_length);
    if (removal) {
        int i = find_entry(v, s.data(), name_length, '=');
        if (i >= 0) v.erase(v.begin() + i);
        return;
    }
    // Upper-cased first, the name usually meets its stored twin byte for byte.
    upper_case_name(s, name_length);
    int i = &v == &var_table ? remembered_find(v, var_names, s.data(), name_length, '=')
                             : find_entry(v, s.data(), name_length, '=');
    if (i < 0) {
        // The base push_back keeps the index, which index_stored extends.
        v.string_vector::push_back(std::move(s));
        i = static_cast<int>(v.size()) - 1;
    } else {
        v[i] = std::move(s);
    }
    std::string& stored = v[i];
    if (&v == &env_table && is_path_name(stored.data(), name_length)) path_to_dos_form(stored, name_length);
    index_stored(v, i);
}

void add_name(var_vector& list, const char* name, int length) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    if (find_entry(list, name, length, '\0') >= 0) return;
    list.string_vector::emplace_back(name, static_cast<std::size_t>(length));
    index_stored(list, static_cast<int>(list.size()) - 1);
}

int identifier_length(const char* text, char terminator) {
    if (!is_name_start(static_cast<unsigned char>(text[0]))) return 0;
    int n = 1;
    while (is_name_char(static_cast<unsigned char>(text[n]))) ++n;
    if (text[n] == terminator) return n;
    if (text[n] == '\0') return -n;
    return 0;
}

int set_var(std::string&& s, int name_length) {
    if (check_writable(s.data(), name_length) < 0) return -1;
    if (variable_changes.any_name) variable_changes.any_name(s.data(), name_length);
    if (variable_changes.path && is_path_name(s.data(), name_length)) variable_changes.path();
    store_entry(var_table, std::move(s), name_length);
    return 0;
}

int export_var(std::string&& s, int name_length) {
    name_length = resolve_length(s, name_length);
    if (name_length < 0) return 0;
    std::string copy = s;
    if (set_var(std::move(s), name_length) < 0) return -1;
    upper_case_name(copy, name_length);
    add_name(export_names, copy.data(), name_length);
    store_entry(env_table, std::move(copy), name_length);
    return 0;
}

int assign_var(std::string&& s, int name_length) {
    if (options.allexport) return export_var(std::move(s), name_length);
    name_length = resolve_length(s, name_length);
    if (name_length < 0) return 0;
    if (remembered_find(export_names, export_list_names, s.data(), name_length, '\0') < 0)
        return set_var(std::move(s), name_length);
    std::string copy = s;
    if (set_var(std::move(s), name_length) < 0) return -1;
    store_entry(env_table, std::move(copy), name_length);
    return 0;
}

int unset_var(const char* name, int length) {
    for (const char* listed : unsettable_names)
        if (listed != nullptr && whole_name_is(name, length, listed)) return refuse(listed, ERR_CANNOT_UNSET);
    if (check_writable(name, length) < 0) return -1;
    remove_entry(var_table, name, length, '=');
    remove_entry(env_table, name, length, '=');
    remove_entry(export_names, name, length, '\0');
    return 0;
}

int set_var_value(const char* name, const char* value, int export_flag) {
    int length = static_cast<int>(std::strlen(name));
    if (value == nullptr) return unset_var(name, length);
    std::string entry;
    entry.reserve(static_cast<std::size_t>(length) + std::strlen(value) + 1);
    entry.append(name, static_cast<std::size_t>(length)).append(1, '=').append(value);
    return export_flag ? export_var(std::move(entry), length) : assign_var(std::move(entry), length);
}

int assign_name_value(const char* name, std::string_view value, int name_length) {
    std::string entry;
    entry.reserve(static_cast<std::size_t>(name_length) + 1 + value.size());
    entry.append(name, static_cast<std::size_t>(name_length));
    entry += '=';
    entry += value;
    return assign_var(std::move(entry), name_length);
}
