// Test-only fault injection: DOSSH_FAULT makes chosen DOS calls fail, so that
// the tests can see what the shell does when a disk fails at any point.
//
//     DOSSH_FAULT=op:N:error[,op:N:error...]
//
// fails the Nth call (counted from the start of the process; "N+": the Nth
// and every later one, as a disk that stays full) of the
// operation `op` (open, create, write, read, rename, delete, findfirst,
// findnext, mkdir, rmdir) with the DOS error number `error`, or "full" for a
// full disk (28). When DOSSH_FAULT_LOG names a host file, every fault that
// fires appends "op N" (for a read or write "op N fd D") to it, so that a test can tell whether it did. Without
// DOSSH_FAULT nothing is counted: each call costs one test of a flag.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

constexpr const char* fault_names[FAULT_OPS] = {
    "open", "create", "write", "read", "rename", "delete", "findfirst", "findnext", "mkdir", "rmdir"};

struct fault_rule {
    int op = -1;
    long at = 0;
    bool onwards = false;
    int error = 0;
};

constexpr int MAX_RULES = 8;

struct fault_plan {
    fault_rule rules[MAX_RULES];
    int rule_count = 0;
    long calls[FAULT_OPS] = {};
    const char* log = nullptr;

    fault_plan() {
        const char* setting = std::getenv("DOSSH_FAULT");
        if (setting == nullptr || *setting == '\0') return;
        log = std::getenv("DOSSH_FAULT_LOG");
        const char* p = setting;
        while (*p != '\0' && rule_count < MAX_RULES) {
            fault_rule rule;
            for (int op = 0; op < FAULT_OPS; ++op) {
                std::size_t n = std::strlen(fault_names[op]);
                if (std::strncmp(p, fault_names[op], n) == 0 && p[n] == ':') {
                    rule.op = op;
                    p += n + 1;
                    break;
                }
            }
            if (rule.op < 0) break;
            char* end = nullptr;
            rule.at = std::strtol(p, &end, 10);
            if (end == p) break;
            if (*end == '+') {
                rule.onwards = true;
                ++end;
            }
            if (*end != ':') break;
            p = end + 1;
            if (std::strncmp(p, "full", 4) == 0) {
                rule.error = DOS_ENOSPC;
                p += 4;
            } else {
                rule.error = static_cast<int>(std::strtol(p, &end, 10));
                if (end == p) break;
                p = end;
            }
            rules[rule_count++] = rule;
            if (*p == ',') ++p;
        }
        faults_armed = rule_count > 0;
    }
};

fault_plan& plan() {
    static fault_plan instance;
    return instance;
}

// Reads the setting before main, so that the first call already counts.
const bool plan_read = (plan(), true);

}  // namespace

bool faults_armed = false;

bool fault_fires(int op, int fd) {
    fault_plan& p = plan();
    const long call = ++p.calls[op];
    for (int i = 0; i < p.rule_count; ++i) {
        const fault_rule& rule = p.rules[i];
        if (rule.op != op || (rule.onwards ? call < rule.at : call != rule.at)) continue;
        if (p.log != nullptr) {
            const int log_fd = open(p.log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (log_fd >= 0) {
                char line[32];
                int n = fd >= 0
                            ? std::snprintf(line, sizeof line, "%s %ld fd %d\n", fault_names[op], call, fd)
                            : std::snprintf(line, sizeof line, "%s %ld\n", fault_names[op], call);
                if (n > 0) (void)!write(log_fd, line, static_cast<std::size_t>(n));
                close(log_fd);
            }
        }
        dos_errno = rule.error;
        return true;
    }
    return false;
}
