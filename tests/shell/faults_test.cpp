// A failing disk at every point: each scenario runs once as it should, then
// once for every call of every platform operation it makes, with that one
// call failing (DOSSH_FAULT). Whatever fails, the shell must not crash or
// hang, must leave no temporary file and no partial copy target, must not
// touch the files the command had no business with, and must either end as
// it would have without the fault or fail visibly: with a message (unless
// the failed call was the write of a message) and, when the failing command
// is the one whose status the scenario ends with, a non-zero status.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

struct fault_op {
    const char* name;
    const char* error;  // DOS error number, or "full"
};

constexpr fault_op fault_ops[] = {
    {"open", "13"},
    {"create", "13"},
    {"write", "full"},
    {"read", "13"},
    {"rename", "13"},
    {"delete", "13"},
    {"findfirst", "13"},
    {"findnext", "13"},
    {"mkdir", "13"},
    {"rmdir", "13"},
};

struct scenario {
    const char* name;
    const char* command;
    // Files that no failure may change.
    std::vector<const char*> keep;
    // A copy target: after any failure absent, whole (these contents) or,
    // when it was there before, as it was.
    const char* copy_target = nullptr;
    const char* copy_contents = nullptr;
    // The scenario's status is that of the command the faults hit.
    bool status_tells = true;
};

void set_up(harness::temp_drive& drive) {
    drive.write_file("A.TXT", "alpha\n");
    drive.write_file("B.TXT", "beta\n");
    drive.write_file("KEEP.TXT", "keep me\n");
    drive.write_file("X.BAK", "x\n");
    drive.write_file("Y.BAK", "y\n");
    drive.write_file("SUB\\S.TXT", "sub\n");
    drive.make_dir("OLD");
}

const scenario scenarios[] = {
    {"pipeline", "echo hello | { read x; echo got $x; }", {"A.TXT", "KEEP.TXT"}, nullptr, nullptr, false},
    {"pipeline of three",
     "dtype A.TXT | { read x; echo $x; } | { read y; echo [$y]; }",
     {"A.TXT", "KEEP.TXT"},
     nullptr,
     nullptr,
     false},
    {"command substitution", "x=`dtype A.TXT`; echo [$x]", {"A.TXT", "KEEP.TXT"}, nullptr, nullptr, false},
    {"here-document", "read x <<E\nline one\nE\necho $x", {"A.TXT", "KEEP.TXT"}, nullptr, nullptr, false},
    {"output redirection",
     "echo data > OUT.TXT; echo more >> OUT.TXT; dtype OUT.TXT",
     {"A.TXT", "KEEP.TXT"},
     nullptr,
     nullptr,
     false},
    {"input redirection", "read x < A.TXT; echo $x", {"A.TXT", "KEEP.TXT"}, nullptr, nullptr, false},
    {"echo to a file", "echo some words > E.TXT", {"A.TXT", "KEEP.TXT"}},
    {"copy one file", "copy A.TXT C.TXT", {"A.TXT", "KEEP.TXT"}, "C.TXT", "alpha\n"},
    {"copy over a file", "copy /Y A.TXT B.TXT", {"A.TXT", "KEEP.TXT"}, "B.TXT", "alpha\n"},
    {"copy joined", "copy A.TXT+B.TXT J.TXT", {"A.TXT", "B.TXT", "KEEP.TXT"}, "J.TXT", "alpha\nbeta\n\x1A"},
    {"copy by wildcard", "copy *.BAK SUB", {"X.BAK", "Y.BAK", "KEEP.TXT"}},
    {"del", "del *.BAK", {"A.TXT", "KEEP.TXT"}},
    {"ren", "ren A.TXT R.TXT", {"B.TXT", "KEEP.TXT"}},
    {"md", "md NEW", {"A.TXT", "KEEP.TXT"}},
    {"rd", "rd OLD", {"A.TXT", "KEEP.TXT"}},
    {"dtype", "dtype A.TXT", {"A.TXT", "KEEP.TXT"}},
    {"dir", "dir /b /on", {"A.TXT", "KEEP.TXT"}},
    {"dir /s to a file", "dir /s /b /on > L.TXT && dtype L.TXT", {"A.TXT", "KEEP.TXT"}},
};

bool has_temp_file(const std::vector<std::string>& listing) {
    for (const std::string& name : listing) {
        if (name.size() == 8 && name.compare(0, 2, "TM") == 0) return true;
    }
    return false;
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Faults, EveryFailurePointOfEveryScenario) {
    // Failure points tried: scenario -> one count per operation.
    std::vector<std::pair<std::string, std::vector<int>>> matrix;
    for (const scenario& s : scenarios) {
        harness::temp_drive clean;
        set_up(clean);
        harness::run_result baseline = harness::run_command(clean, s.command);
        ASSERT_EQ(baseline.status, 0) << s.name << "\n" << baseline.err;
        const std::vector<std::string> baseline_listing = clean.listing();
        matrix.emplace_back(s.name, std::vector<int>());

        for (const fault_op& op : fault_ops) {
            int& points = matrix.back().second.emplace_back(0);
            for (int n = 1; n <= 400; ++n) {
                harness::temp_drive drive;
                set_up(drive);
                const std::string log = drive.base() + "/fault.log";
                harness::run_options options;
                options.args = {"-c", s.command};
                options.env["DOSSH_FAULT"] = std::string(op.name) + ":" + std::to_string(n) + ":" + op.error;
                options.env["DOSSH_FAULT_LOG"] = log;
                harness::run_result r = harness::run_shell(drive, options);
                const std::string fired_call = read_host_file(log);
                const bool fired = !fired_call.empty();
                // A message that could not be written cannot be asked for.
                const bool message_lost = fired_call.find(" fd 2") != std::string::npos;
                std::remove(log.c_str());
                if (!fired) break;
                ++points;

                const std::string where = std::string(s.name) + ", " + op.name + " " + std::to_string(n);
                EXPECT_FALSE(r.timed_out) << where;
                EXPECT_LT(r.status, 128) << where << "\n" << r.err;
                const std::vector<std::string> listing = drive.listing();
                EXPECT_FALSE(has_temp_file(listing)) << where << ": a temporary file is left";
                for (const char* name : s.keep) {
                    harness::temp_drive reference;
                    set_up(reference);
                    EXPECT_TRUE(drive.exists(name)) << where << ": " << name;
                    if (drive.exists(name)) {
                        EXPECT_EQ(drive.read_file(name), reference.read_file(name)) << where;
                    }
                }
                if (s.copy_target && drive.exists(s.copy_target)) {
                    harness::temp_drive reference;
                    set_up(reference);
                    const std::string now = drive.read_file(s.copy_target);
                    const bool was_there = reference.exists(s.copy_target);
                    EXPECT_TRUE(now == s.copy_contents ||
                                (was_there && now == reference.read_file(s.copy_target)))
                        << where << ": partial target " << testing::PrintToString(now);
                }
                const bool as_without = r.status == 0 && r.out == baseline.out && listing == baseline_listing;
                if (!as_without) {
                    if (s.status_tells) {
                        EXPECT_NE(r.status, 0)
                            << where << ": a failure that went unnoticed: " << testing::PrintToString(r.out)
                            << " for " << testing::PrintToString(baseline.out);
                    }
                    if (!message_lost) {
                        EXPECT_NE(r.err, "") << where << ": no message (" << fired_call << ")";
                    }
                }
            }
        }
    }
    // The matrix, for the record.
    std::printf("%-22s", "failure points");
    for (const fault_op& op : fault_ops) std::printf(" %9s", op.name);
    std::printf("\n");
    for (const auto& [name, counts] : matrix) {
        std::printf("%-22s", name.c_str());
        for (int count : counts) std::printf(" %9d", count);
        std::printf("\n");
    }
}

}  // namespace
