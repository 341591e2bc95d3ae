// Behaviour cases: the text format of tests/*/cases/*.case (README.md) and
// running one case against a shell binary.
#pragma once

#include <string>
#include <vector>

namespace harness {

struct case_section {
    std::string kind;                // "file", "stdout", ...
    std::vector<std::string> words;  // the words after the kind
    std::string body;                // the lines up to the next section
    int line = 0;                    // where the section starts
};

struct case_definition {
    std::string name;
    std::vector<case_section> sections;  // the file's preamble first
};

// Splits a file into cases; false with a message for a malformed file.
bool parse_case_file(const std::string& text, const std::string& file_name,
                     std::vector<case_definition>& cases, std::string& error);

// Runs one case in a fresh temporary drive; returns "" when it passes,
// otherwise a readable account of every difference.
std::string run_case(const case_definition& definition, const std::string& binary);

// `{{*}}` in an expected line matches any run of characters of that line.
bool text_matches(const std::string& expected, const std::string& actual);

// Shows control characters as \r, \t, \xHH, for failure reports.
std::string visible(const std::string& text);

}  // namespace harness
