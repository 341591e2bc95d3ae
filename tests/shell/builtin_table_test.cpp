// The builtin table and the classification of command words.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "harness/connected_shell.h"
#include "shell/builtin_table.h"
#include "exec/execute.h"
#include "exec/function.h"
#include "parser/tree.h"

namespace {

// What the rest of the shell relies on in the table, whatever its rows are.
TEST(BuiltinTable, EveryRowIsFoundAndCarriesTheFlagsTheExecutorReads) {
    // The lookup keeps row numbers in bytes.
    static_assert(BUILTIN_COUNT > 0 && BUILTIN_COUNT < 256);
    // The commands that read DOS wildcards themselves must get their words
    // unglobbed; the ones that change the current directory or files must be
    // refused in a restricted shell; only exec takes a program's words.
    struct handler_flags {
        builtin_handler handler;
        std::uint8_t flags;
    };
    const handler_flags flagged[] = {
        {builtin_dir, BUILTIN_NO_GLOB},
        {builtin_erase, BUILTIN_NO_GLOB | BUILTIN_RESTRICTED},
        {builtin_rename, BUILTIN_NO_GLOB | BUILTIN_RESTRICTED},
        {builtin_copy, BUILTIN_NO_GLOB | BUILTIN_RESTRICTED},
        {builtin_cd, BUILTIN_RESTRICTED},
        {builtin_mkdir, BUILTIN_RESTRICTED},
        {builtin_rmdir, BUILTIN_RESTRICTED},
        {builtin_exec, BUILTIN_PROGRAM_WORDS},
    };
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        const builtin_entry& entry = builtin_table[i];
        ASSERT_NE(entry.name, nullptr) << i;
        EXPECT_NE(entry.handler, nullptr) << entry.name;
        // The first row of a name wins, so a second row of it could never run.
        EXPECT_EQ(find_builtin(entry.name), &entry) << entry.name;
        std::string upper(entry.name);
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_EQ(find_builtin(upper.c_str()), &entry) << upper;
        std::uint8_t want = 0;
        for (const handler_flags& f : flagged)
            if (f.handler == entry.handler) want = f.flags;
        EXPECT_EQ(entry.flags, want) << entry.name;
    }
    // Each command the executor treats specially is in the table.
    for (const handler_flags& f : flagged) {
        bool present = false;
        for (const builtin_entry& entry : builtin_table) present = present || entry.handler == f.handler;
        EXPECT_TRUE(present) << static_cast<int>(f.flags);
    }
    EXPECT_EQ(builtin_name(BUILTIN_COUNT), nullptr);
}

TEST(BuiltinTable, AliasesShareTheirHandler) {
    const char* pairs[][2] = {
        {":", "rem"}, {"cd", "chdir"}, {"mkdir", "md"}, {"rmdir", "rd"}, {"erase", "del"}, {"rename", "ren"}};
    for (auto& p : pairs) {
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
        {"A:FOO", CLASS_PROGRAM},  // a drive prefix makes a path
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
