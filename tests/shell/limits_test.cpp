// The shell at its limits: huge lines and commands, deep nesting and
// recursion, many functions, little memory. Every case ends with the right
// result or with the allocation failure (status 2), never a crash, a hang
// or a figure that wrapped.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

// Runs generated scripts in the real shell and compares output, error text and status with what
// each limit allows. The helpers build the text, store it as T.SH on a temporary drive and start
// the shell with a time limit. The table test passes each result to check, while the later tests
// judge theirs directly because they need several runs or another way to start the shell. Expected
// output is written with CR LF, as the shell emits it.
constexpr const char* ALLOCATION_ERROR = "malloc(): memory allocation error\r\n";

// n must be zero or more, since it is cast to an unsigned size. Reserving the full length first
// avoids repeated copying while megabyte strings grow.
std::string repeat(const std::string& text, int n) {
    std::string result;
    result.reserve(text.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) result += text;
    return result;
}

struct limit_case {
    const char* name;
    std::string script;
    std::string out;  // expected standard output (CR LF)
    int status;
    // Chooses how check treats standard error: true asks for the allocation message somewhere in
    // it, false demands that it be empty.
    bool allocation_error;
};

harness::run_result run_script(harness::temp_drive& drive, const std::string& script) {
    drive.write_file("T.SH", script);
    harness::run_options options;
    options.args = {"T.SH"};
    // A script that never ends then shows up as timed_out and does not block the test program.
    options.timeout_seconds = 60;
    return harness::run_shell(drive, options);
}

void check(const limit_case& c, const harness::run_result& r) {
    EXPECT_FALSE(r.timed_out) << c.name;
    // Standard error is cut to 300 characters in the message, as a failing limit case can produce
    // a great deal of it.
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err.substr(0, 300);
    EXPECT_EQ(r.out, c.out) << c.name;
    if (c.allocation_error) {
        EXPECT_NE(r.err.find(ALLOCATION_ERROR), std::string::npos) << c.name << "\n" << r.err.substr(0, 300);
    } else {
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(Limits, TableOfLimits) {
    // Each round doubles the words, so 14 rounds turn one word into 2^14 = 16,384. The quotes keep
    // x a single value; it splits into words only where a script uses $x unquoted.
    const std::string words_16k = "x=w; for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do x=\"$x $x\"; done\n";
    // Two copies of x give 32,768 words, one more than 32,767, so that `set` must fail; seven
    // copies in the for list give 114,688. Rows that fail expect empty output, which also proves
    // that a trailing echo was not reached. `break 1000` has to leave all the nested while loops
    // at once.
    const limit_case cases[] = {
        {"a 1 MB line",
         "x=" + repeat("a", 1 << 20) + "b; case $x in a*ab) echo whole;; esac\n",
         "whole\r\n",
         0,
         false},
        {"a 1 MB word echoed", "echo " + repeat("ab", 1 << 19) + " >NUL; echo done\n", "done\r\n", 0, false},
        {"16,384 positional parameters", words_16k + "set -- $x; echo $#\n", "16384\r\n", 0, false},
        {"a count past 32,767 is not wrapped", words_16k + "set -- $x $x; echo $#\n", "", 2, true},
        {"doubling \"$@\" past the count",
         words_16k + "set -- $x; set -- \"$@\" \"$@\"; echo $#\n",
         "",
         2,
         true},
        {"a command of 100,000 typed words", "echo " + repeat("w ", 100000) + "\necho after\n", "", 2, true},
        {"a for list of 100,000 words",
         words_16k + "n=0; for w in $x $x $x $x $x $x $x; do n=1; done; echo $n\n",
         "",
         2,
         true},
        {"if nested 1,000 deep",
         repeat("if :; then ", 1000) + "echo deep" + repeat("; fi", 1000) + "\n",
         "deep\r\n",
         0,
         false},
        {"groups nested 1,000 deep",
         repeat("{ ", 1000) + "echo deep" + repeat("; }", 1000) + "\n",
         "deep\r\n",
         0,
         false},
        {"subshells nested 1,000 deep",
         repeat("(", 1000) + "echo deep" + repeat(")", 1000) + "\n",
         "deep\r\n",
         0,
         false},
        {"while loops nested 1,000 deep",
         repeat("while :; do ", 1000) + "echo deep; break 1000" + repeat("; done", 1000) + "\n",
         "deep\r\n",
         0,
         false},
        {"constructs nested 200,000 deep",
         repeat("{ ", 200000) + "echo deep" + repeat("; }", 200000) + "\n",
         "",
         2,
         true},
        {"function recursion without end", "f() { f; }; f\necho after\n", "", 2, true},
        {"eval recursion without end", "e() { eval e; }; e\n", "", 2, true},
        // A substitution holds no handle while a deeper one runs: as deep as
        // memory goes, as any other recursion.
        {"recursion through substitutions", "f() { x=`f`; }; f; echo after\n", "", 2, true},
        {"substitutions 30 deep",
         "f() { case $1 in " + repeat("x", 30) + ") echo deep;; *) echo `f x$1`;; esac; }\n" +
             "echo `f ''`\n",
         "deep\r\n",
         0,
         false},
        {"function recursion 500 deep",
         "n=; f() { n=$n.; case $n in " + repeat(".", 500) + ") return;; esac; f; }; f; echo ok\n",
         "ok\r\n",
         0,
         false},
    };
    for (const limit_case& c : cases) {
        harness::temp_drive drive;
        harness::run_result r = run_script(drive, c.script);
        check(c, r);
        // Only the script may remain: a leftover temporary file, or a real file made by `>NUL`,
        // would show here.
        EXPECT_EQ(drive.listing(), std::vector<std::string>{"T.SH"}) << c.name;
    }
}

// n * n variables made by eval.
std::string variables(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += " a" + std::to_string(i);
    // Each variable holds the outer loop's value, so v_a1_a2 is "a1"; n must be at least 3 for
    // that name to exist. The braces in ${a}_ stop the shell from reading a variable called a_.
    return "for a in" + list + "; do for b in" + list +
           "; do eval \"v_${a}_$b=$a\"; done; done; echo $v_a1_a2\n";
}

TEST(Limits, VariablesUpToTheCount) {
    harness::temp_drive drive;
    harness::run_result r = run_script(drive, variables(180));  // 32,400
    EXPECT_EQ(r.out, "a1\r\n");
    EXPECT_EQ(r.status, 0);
    r = run_script(drive, variables(190));  // 36,100: more than a 16-bit count
    EXPECT_EQ(r.out, "");
    // The whole of standard error is compared, so the message must appear once and alone.
    EXPECT_EQ(r.err, ALLOCATION_ERROR);
    EXPECT_EQ(r.status, 2);
}

TEST(Limits, TenThousandFunctions) {
    harness::temp_drive drive;
    std::string script;
    for (int i = 0; i < 10000; ++i)
        script += "f" + std::to_string(i) + "() { echo " + std::to_string(i) + "; }\n";
    // Every function prints its own number, so a lookup that found the wrong one would show. After
    // the unset, the failing call triggers `|| echo gone`.
    script += "f0; f5000; f9999; unset f5000; f5000 2>NUL || echo gone\n";
    harness::run_result r = run_script(drive, script);
    EXPECT_EQ(r.out, "0\r\n5000\r\n9999\r\ngone\r\n");
    EXPECT_EQ(r.status, 0);
}

// A shell under an address-space limit: doubling a variable until memory
// runs out ends in the allocation failure, not in a crash.
TEST(Limits, RunningOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    harness::temp_drive drive;
    // The limit is set inside the child, so the test program keeps its own memory. `exec` carries
    // it over to the shell under test, and "$@" hands on -c and its script. ulimit -v counts in
    // KiB: 262144 is 256 MiB, which x alone would fill after 28 doublings.
    drive.write_file("LIMIT.SH", std::string("ulimit -v 262144\nexec ") + DOSSH_BINARY + " \"$@\"\n");
    harness::run_options options;
    options.binary = "/bin/sh";
    options.args = {drive.host_path("LIMIT.SH"), "-c", "x=a; while :; do x=$x$x; done"};
    options.timeout_seconds = 60;
    harness::run_result r = harness::run_shell(drive, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("memory allocation error"), std::string::npos) << r.err;
}

}  // namespace
