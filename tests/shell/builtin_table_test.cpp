// The builtin table and the classification of command words.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "harness/connected_shell.h"
#include "shell/builtin_table.h"
#include "exec/execute.h"
#include "exec/function.h"
#include "parser/tree.h"

namespace {

// One expected table row. The handler is left out, because the test only asks that it is not null.
struct row {
    const char* name;
    std::uint8_t flags;
};

// Short names keep the expected table readable. They are separate flags joined with |, as for
// erase, which has both.
constexpr std::uint8_t G = BUILTIN_NO_GLOB;
constexpr std::uint8_t R = BUILTIN_RESTRICTED;

TEST(BuiltinTable, RowsInOrderWithTheirFlags) {
    const row expected[BUILTIN_COUNT] = {
        {":", 0},        {"break", 0},    {"continue", 0}, {"return", 0},   {"exec", BUILTIN_PROGRAM_WORDS},
        {"eval", 0},     {"exit", 0},     {"read", 0},     {"shift", 0},    {"set", 0},
        {"unset", 0},    {"hash", 0},     {"cd", R},       {"pwd", 0},      {".", 0},
        {"export", 0},   {"readonly", 0}, {"times", 0},    {"wait", 0},     {"umask", 0},
        {"ulimit", 0},   {"trap", 0},     {"type", 0},     {"rem", 0},      {"dir", G},
        {"chdir", R},    {"mkdir", R},    {"rmdir", R},    {"md", R},       {"rd", R},
        {"erase", G | R}, {"del", G | R}, {"rename", G | R}, {"ren", G | R}, {"copy", G | R},
        {"cls", 0},      {"dtype", 0},    {"echo", 0},
    };
    // Rows are compared by position, so moving a builtin fails even when its name and flags are
    // right. A row missing from the expected list leaves a null name at its end, which fails too.
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        EXPECT_STREQ(builtin_table[i].name, expected[i].name) << i;
        EXPECT_EQ(builtin_table[i].flags, expected[i].flags) << expected[i].name;
        EXPECT_NE(builtin_table[i].handler, nullptr) << expected[i].name;
    }
}

TEST(BuiltinTable, AliasesShareTheirHandler) {
    const char* pairs[][2] = {{":", "rem"},   {"cd", "chdir"}, {"mkdir", "md"},
                              {"rmdir", "rd"}, {"erase", "del"}, {"rename", "ren"}};
    for (auto& p : pairs) {
        // Asserted first because the handlers are read through these pointers. Aliases are
        // separate rows, so the handlers are compared and not the entries.
        ASSERT_NE(find_builtin(p[0]), nullptr) << p[0];
        ASSERT_NE(find_builtin(p[1]), nullptr) << p[1];
        EXPECT_EQ(find_builtin(p[0])->handler, find_builtin(p[1])->handler) << p[1];
    }
}

TEST(BuiltinTable, LookupIgnoresLetterCase) {
    const builtin_entry* echo = find_builtin("echo");
    ASSERT_NE(echo, nullptr);
    // Pointers are compared: another spelling must lead to the same row, not merely to an equal
    // one.
    EXPECT_EQ(find_builtin("ECHO"), echo);
    EXPECT_EQ(find_builtin("Echo"), echo);
    EXPECT_EQ(find_builtin("DTYPE"), find_builtin("dtype"));
    // Near misses: a shortened name, a lengthened one and one with a trailing space show that the
    // whole word has to match.
    for (const char* miss : {"", "ech", "echoo", "ls", "\x82\xa0", "cd "})
        EXPECT_EQ(find_builtin(miss), nullptr) << miss;
}

TEST(ClassifyCommand, WordsAndTheirClasses) {
    struct c {
        const char* word;
        command_class cls;
    } cases[] = {
        {"", CLASS_NONE},
        {"A:", CLASS_DRIVE},
        {"b:\\", CLASS_DRIVE},
        {"A:FOO", CLASS_PROGRAM},     // a drive prefix makes a path
        {"a:\\\\", CLASS_PROGRAM},
        {"c:\\bin", CLASS_PROGRAM},
        {"1:", CLASS_PROGRAM},
        {"echo", CLASS_BUILTIN},
        {"Dir", CLASS_BUILTIN},
        {"\\bin\\echo", CLASS_PROGRAM},  // a backslash anywhere: a path
        {"sub\\dir", CLASS_PROGRAM},
        {"prog", CLASS_PROGRAM},
        {"echo.com", CLASS_PROGRAM},
    };
    for (const c& x : cases) {
        // Fresh for each word, and only the field that belongs to the class is checked: word for a
        // drive, builtin for a builtin. A drive is one letter and a colon with at most one
        // backslash, so "b:\" is one, but "1:" and a second backslash make a program.
        command_reference ref;
        EXPECT_EQ(classify_command(x.word, &ref, 1), x.cls) << x.word;
        if (x.cls == CLASS_DRIVE) {
            EXPECT_EQ(ref.word, x.word);
        }
        if (x.cls == CLASS_BUILTIN) {
            EXPECT_EQ(ref.builtin, find_builtin(x.word));
        }
    }
    command_reference ref;
    // A null word is classed like an empty one.
    EXPECT_EQ(classify_command(nullptr, &ref, 1), CLASS_NONE);
}

TEST(ClassifyCommand, FunctionsComeBeforeBuiltins) {
    // Stored as Echo and found as ECHO and echo, so function names ignore letter case as well.
    store_function("Echo", new_node(nullptr));
    store_function("myfunc", new_node(nullptr));
    command_reference ref;
    EXPECT_EQ(classify_command("ECHO", &ref, 1), CLASS_FUNCTION);
    EXPECT_EQ(ref.function, find_function("echo"));
    EXPECT_EQ(classify_command("MyFunc", &ref, 1), CLASS_FUNCTION);
    // With 0 as the last argument functions are passed over: echo falls back to the builtin, and
    // myfunc, which has none, becomes a program.
    EXPECT_EQ(classify_command("echo", &ref, 0), CLASS_BUILTIN);
    EXPECT_EQ(classify_command("myfunc", &ref, 0), CLASS_PROGRAM);
    // The functions are shared by the whole process. Without this, echo would stay a function for
    // tests that run later.
    release_functions();
    EXPECT_EQ(classify_command("echo", &ref, 1), CLASS_BUILTIN);
}

}  // namespace
