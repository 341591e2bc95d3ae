// dossh_case <dossh> <file.case>: runs every case of a file, reports the
// differences and fails when any case fails.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "case_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dossh_case <dossh> <file.case>\n");
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot open\n", argv[2]);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();

    std::vector<harness::case_definition> cases;
    std::string error;
    if (!harness::parse_case_file(text.str(), argv[2], cases, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The shell starts in the case's drive, so a relative name would miss.
    char binary[PATH_MAX];
    if (realpath(argv[1], binary) == nullptr) {
        std::fprintf(stderr, "%s: not found\n", argv[1]);
        return 2;
    }
    int failed = 0;
    for (const harness::case_definition& definition : cases) {
        std::string report = harness::run_case(definition, binary);
        if (report.empty()) {
            std::printf("ok   %s\n", definition.name.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s\n%s", definition.name.c_str(), report.c_str());
        }
    }
    std::printf("%d of %zu cases failed\n", failed, cases.size());
    return failed == 0 ? 0 : 1;
}
