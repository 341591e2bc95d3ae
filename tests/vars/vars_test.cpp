#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/options.h"
#include "core/state.h"
#include "harness/output_capture.h"
#include "platform/dos.h"
#include "vars/environment.h"
#include "vars/vars.h"
#include "shell/reset.h"

namespace {

struct variables : testing::Test {
    void SetUp() override {
        reset_shell_state();
        char* environment[] = {const_cast<char*>("lowercase=1"),
                               const_cast<char*>("PATH=c:\\dos;c:\\bin"),
                               const_cast<char*>("NOEQUALS"),
                               nullptr};
        load_environment(environment);
        shell.prompting = 1;
        options.interactive = 1;
    }
    static const char* env(const char* name) {
        const int length = static_cast<int>(std::strlen(name));
        const int i = find_entry(env_table, name, length, '=');
        return i < 0 ? nullptr : env_table[i].c_str() + length + 1;
    }
    static int assign(const char* entry) { return assign_var(std::string(entry)); }
};

TEST_F(variables, identifier_length_cases) {
    struct row {
        const char* text;
        char terminator;
        int expected;
    } rows[] = {
        {"abc=1", '=', 3},
        {"_x9=", '=', 3},
        {"abc", '=', -3},
        {"abc", '\0', 3},
        {"9ab=", '=', 0},
        {"a-b=", '=', 0},
        {"", '=', 0},
        {"\x81\x40=", '=', 0},
    };
    for (const row& r : rows) EXPECT_EQ(identifier_length(r.text, r.terminator), r.expected) << r.text;
    EXPECT_TRUE(is_name_start('_'));
    EXPECT_FALSE(is_name_start('1'));
    EXPECT_TRUE(is_name_char('1'));
    EXPECT_FALSE(is_name_char('\xC1'));
}

TEST_F(variables, imported_names_keep_case_until_stored) {
    EXPECT_STREQ(get_var("LOWERCASE"), "1");
    EXPECT_EQ(var_table[0], "lowercase=1");
    EXPECT_EQ(export_names[0], "lowercase");
    // A string without `=` is kept but never found.
    EXPECT_EQ(var_table.size(), 3u);
    EXPECT_EQ(get_var("NOEQUALS"), nullptr);
    EXPECT_EQ(export_names[2], "NOEQUALS");

    ASSERT_EQ(assign("lowercase=2"), 0);
    EXPECT_EQ(var_table[0], "LOWERCASE=2");
    EXPECT_STREQ(env("lowercase"), "2");  // imported names are exported
    EXPECT_TRUE(readonly_names.empty());
}

TEST_F(variables, path_assignment_replaces_entry_and_keeps_both_forms) {
    ASSERT_EQ(assign("path=x"), 0);
    EXPECT_EQ(var_table[1], "PATH=x");
    EXPECT_STREQ(get_var("Path"), "x");

    ASSERT_EQ(assign("PATH=c:\\dos:d:\\util"), 0);
    EXPECT_STREQ(get_var("PATH"), "c:\\dos:d:\\util");
    EXPECT_STREQ(env("PATH"), "c:\\dos;d:\\util");
}

TEST_F(variables, path_dos_form_in_env_table) {
    struct row {
        const char* value;
        const char* dos;
    } rows[] = {
        {"c:\\bin:d:\\tools:", "c:\\bin;d:\\tools;"},
        {":", ";"},
        {"a:b", "a:b"},
        {"\\x:\\y", "\\x;\\y"},
        {"::c:", ";;c:"},
    };
    for (const row& r : rows) {
        store_entry(env_table, "Path=" + std::string(r.value), 4);
        EXPECT_STREQ(env("PATH"), r.dos) << r.value;
    }
    // Other variables keep their colons.
    store_entry(env_table, std::string("PATHS=a:b"), 5);
    EXPECT_STREQ(env("PATHS"), "a:b");
}

TEST_F(variables, convert_path_to_colons_only_in_var_table) {
    convert_path_to_colons();
    EXPECT_STREQ(get_var("PATH"), "c:\\dos:c:\\bin");
    EXPECT_STREQ(env("PATH"), "c:\\dos;c:\\bin");
}

TEST_F(variables, export_rules) {
    // Unexported: only var_table.
    ASSERT_EQ(assign("a=1"), 0);
    EXPECT_EQ(env("A"), nullptr);
    // Marked before it is set: the name only, then the entry on assignment.
    add_name(export_names, "b", 1);
    EXPECT_EQ(env("B"), nullptr);
    ASSERT_EQ(assign("b=2"), 0);
    EXPECT_STREQ(env("B"), "2");
    // export_var copies the upper-cased name into export_names.
    ASSERT_EQ(export_var(std::string("cc=3")), 0);
    EXPECT_EQ(export_names.back(), "CC");
    EXPECT_STREQ(env("cc"), "3");
    // allexport: every assignment exports.
    options.allexport = 1;
    ASSERT_EQ(assign("d=4"), 0);
    EXPECT_STREQ(env("D"), "4");
    // A string without `=` under a negative length does nothing.
    std::size_t before = var_table.size();
    EXPECT_EQ(export_var(std::string("NOVALUE")), 0);
    EXPECT_EQ(var_table.size(), before);
}

TEST_F(variables, read_only_refuses_assignment_and_unset) {
    ASSERT_EQ(assign("X=old"), 0);
    add_name(readonly_names, "x", 1);
    std::string entry = "X=new";
    dos_errno = 0;
    stderr_capture capture;
    EXPECT_EQ(assign_var(std::move(entry)), -1);
    EXPECT_NE(capture.text().find("x: is read only"), std::string::npos);  // as marked
    EXPECT_EQ(entry, "X=new");                                             // the caller keeps it
    EXPECT_EQ(dos_errno, DOS_EACCES);
    EXPECT_STREQ(get_var("X"), "old");
    EXPECT_EQ(unset_var("X", 1), -1);
    EXPECT_STREQ(get_var("X"), "old");
    EXPECT_EQ(set_var_value("x", "v", 0), -1);
}

TEST_F(variables, unset_rules) {
    stderr_capture capture;
    EXPECT_EQ(unset_var("PATH", 4), -1);
    EXPECT_EQ(unset_var("ifs", 3), -1);
    EXPECT_EQ(unset_var("PS1", 3), -1);
    EXPECT_NE(capture.text().find("IFS: cannot unset"), std::string::npos);
    clear_unsettable_name("PS1");
    EXPECT_EQ(unset_var("PS1", 3), 0);
    EXPECT_EQ(unset_var("NEVER", 5), 0);

    ASSERT_EQ(export_var(std::string("E=1")), 0);
    ASSERT_EQ(unset_var("e", 1), 0);
    EXPECT_EQ(get_var("E"), nullptr);
    EXPECT_EQ(env("E"), nullptr);
    EXPECT_EQ(find_entry(export_names, "E", 1, '\0'), -1);
    // Once unset, assigning it no longer exports it.
    ASSERT_EQ(assign("E=2"), 0);
    EXPECT_EQ(env("E"), nullptr);
}

TEST_F(variables, restricted_names) {
    options.restricted = 1;
    stderr_capture capture;
    EXPECT_EQ(assign("shell=x"), -1);
    EXPECT_NE(capture.text().find("SHELL: restricted"), std::string::npos);
    EXPECT_EQ(get_var("SHELL"), nullptr);
    EXPECT_EQ(assign("SHELLX=x"), 0);  // whole names only
    // unset PATH: "cannot unset" comes first; the result is the same refusal.
    EXPECT_EQ(unset_var("PATH", 4), -1);
    EXPECT_NE(capture.text().find("PATH: cannot unset"), std::string::npos);
    EXPECT_EQ(unset_var("SHELL", 5), -1);
    EXPECT_EQ(assign("HistFile=C:\\PROFILE.RC"), -1);
    EXPECT_NE(capture.text().find("HISTFILE: restricted"), std::string::npos);
}

TEST_F(variables, set_var_value_forms) {
    ASSERT_EQ(set_var_value("v", "1", 0), 0);
    EXPECT_STREQ(get_var("V"), "1");
    EXPECT_EQ(env("V"), nullptr);
    ASSERT_EQ(set_var_value("w", "2", 1), 0);
    EXPECT_STREQ(env("W"), "2");
    ASSERT_EQ(set_var_value("w", nullptr, 0), 0);
    EXPECT_EQ(get_var("W"), nullptr);
}

// The name index must agree with a plain scan whatever happened to the table:
// growth, removal, duplicates from the environment, wholesale save and restore.
TEST_F(variables, index_agrees_with_scan) {
    auto agree = [](const char* name) {
        return find_entry(var_table, name, -1, '=') ==
               find_entry(static_cast<const string_vector&>(var_table), name, -1, '=');
    };
    for (int i = 0; i < 40; ++i) ASSERT_EQ(assign(("V" + std::to_string(i) + "=x").c_str()), 0);
    for (int i = 0; i < 40; i += 3)
        ASSERT_EQ(unset_var(("V" + std::to_string(i)).c_str(), i < 10 ? 2 : 3), 0);
    for (int i = 0; i < 45; ++i) EXPECT_TRUE(agree(("v" + std::to_string(i)).c_str())) << i;

    // Save, change, restore by copy (same buffer, same size, other names).
    string_vector saved = var_table;
    ASSERT_EQ(unset_var("V1", 2), 0);
    ASSERT_EQ(assign("NEWNAME=1"), 0);
    var_table = saved;
    EXPECT_STREQ(get_var("V1"), "x");
    EXPECT_EQ(get_var("NEWNAME"), nullptr);

    // The subshell way: a copy swapped in, changed, swapped out again.
    var_vector copy = var_table;
    copy.swap(var_table);
    ASSERT_EQ(unset_var("V2", 2), 0);
    ASSERT_EQ(assign("INSIDE=1"), 0);
    EXPECT_EQ(get_var("V2"), nullptr);
    var_table.swap(copy);
    EXPECT_STREQ(get_var("V2"), "x");
    EXPECT_EQ(get_var("INSIDE"), nullptr);
    EXPECT_TRUE(agree("INSIDE"));
    var_vector moved = std::move(copy);
    EXPECT_EQ(find_entry(moved, "INSIDE", -1, '='),
              find_entry(static_cast<const string_vector&>(moved), "INSIDE", -1, '='));

    // Duplicates from the environment: the first one wins, also after the
    // first is removed.
    string_vector environment;
    for (int i = 0; i < 20; ++i) environment.push_back("E" + std::to_string(i) + "=1");
    environment.push_back("dup=first");
    environment.push_back("DUP=second");
    var_table = environment;
    EXPECT_STREQ(get_var("DUP"), "first");
    ASSERT_EQ(unset_var("DUP", 3), 0);
    EXPECT_STREQ(get_var("DUP"), "second");
    EXPECT_TRUE(agree("DUP"));
}

// Long names are hashed by their ends and compared by whole words where they
// are ASCII; names that differ only in the middle stay apart, and a
// double-byte character across a word boundary still compares its trail byte
// exactly.
TEST_F(variables, long_names_through_the_index) {
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(
            assign(("LONG_VARIABLE_NAME_NUMBER_" + std::to_string(i) + "=v" + std::to_string(i)).c_str()), 0);
    var_table.push_back("ABCDEFG\x81\x61XYZ=pair");
    // Same length, same ends, different middles.
    ASSERT_EQ(assign("FIRST_EIGHT_MIDDLE_A_LAST_EIGHT=a"), 0);
    ASSERT_EQ(assign("FIRST_EIGHT_MIDDLE_B_LAST_EIGHT=b"), 0);
    struct lookup {
        const char* name;
        const char* value;
    } cases[] = {
        {"long_variable_name_number_3", "v3"},
        {"Long_Variable_Name_Number_11", "v11"},
        {"LONG_VARIABLE_NAME_NUMBER_1", "v1"},
        {"long_variable_name_number_", nullptr},
        {"long_variable_name_number_12", nullptr},
        {"long_variable_name_numbe_3", nullptr},
        {"abcdefg\x81\x61xyz", "pair"},
        {"abcdefg\x81\x41xyz", nullptr},
        {"first_eight_middle_a_last_eight", "a"},
        {"first_eight_middle_b_last_eight", "b"},
        {"first_eight_middle_c_last_eight", nullptr},
    };
    for (const lookup& c : cases) {
        const char* value = get_var(c.name);
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.name;
        } else {
            EXPECT_STREQ(value, c.value) << c.name;
        }
        EXPECT_EQ(find_entry(var_table, c.name, -1, '='),
                  find_entry(static_cast<const string_vector&>(var_table), c.name, -1, '='))
            << c.name;
    }
}

TEST_F(variables, double_byte_names_compare_trail_exactly) {
    string_vector entries = {"\x81\x61=lower"};
    var_table = entries;
    EXPECT_STREQ(get_var("\x81\x61"), "lower");
    EXPECT_EQ(get_var("\x81\x41"), nullptr);
}

// `${NAME=word}` assigns through the name part of a longer text.
TEST_F(variables, name_and_value_assignment_takes_only_the_name_part) {
    EXPECT_EQ(assign_name_value("ABCDEF", "value", 3), 0);
    EXPECT_STREQ(get_var("ABC"), "value");
    EXPECT_EQ(get_var("ABCDEF"), nullptr);
}

}  // namespace
