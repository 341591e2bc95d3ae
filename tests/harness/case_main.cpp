// dossh_case <dossh> <file.case>: runs every case of a file, reports the
// differences and fails when any case fails.
// dossh_case --parse <file.case>...: prints the cases as the harness reads
// them, as JSON, for the runners that take the cases into DOS.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "case_file.h"

namespace {

// The cases of a file, or false after a message.
bool read_cases(const char* path, std::vector<harness::case_definition>& cases) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (!harness::parse_case_file(text.str(), path, cases, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// A JSON string of the bytes, each byte from 0x80 up as the character of
// that number, so that a reader decoding as Latin-1 gets the bytes back.
std::string json_text(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// [{"file": ..., "cases": [{"name": ..., "sections": [{"kind", "words", "body", "line"}]}]}]
int print_parsed(int count, char** paths) {
    std::printf("[");
    for (int i = 0; i < count; ++i) {
        std::vector<harness::case_definition> cases;
        if (!read_cases(paths[i], cases)) return 2;
        std::printf("%s{\"file\": %s, \"cases\": [", i ? ", " : "", json_text(paths[i]).c_str());
        for (std::size_t c = 0; c < cases.size(); ++c) {
            std::printf("%s{\"name\": %s, \"sections\": [", c ? ", " : "", json_text(cases[c].name).c_str());
            const auto& sections = cases[c].sections;
            for (std::size_t k = 0; k < sections.size(); ++k) {
                const harness::case_section& s = sections[k];
                std::printf("%s{\"kind\": %s, \"words\": [", k ? ", " : "", json_text(s.kind).c_str());
                for (std::size_t w = 0; w < s.words.size(); ++w)
                    std::printf("%s%s", w ? ", " : "", json_text(s.words[w]).c_str());
                std::printf("], \"body\": %s, \"line\": %d}", json_text(s.body).c_str(), s.line);
            }
            std::printf("]}");
        }
        std::printf("]}");
    }
    std::printf("]\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--parse") == 0) return print_parsed(argc - 2, argv + 2);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dossh_case <dossh> <file.case> | dossh_case --parse <file.case>...\n");
        return 2;
    }
    std::vector<harness::case_definition> cases;
    if (!read_cases(argv[2], cases)) return 2;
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
