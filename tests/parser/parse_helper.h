// Parsing a list of input lines the way the read-execute loop does, for the
// parser tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "parser/parser.h"
#include "tree_dump.h"

namespace parser_test {

struct parse_result {
    std::unique_ptr<command_node> root;
    command_node* node = nullptr;  // where input continues; null after an error
    int error = 0;                 // last_syntax_error() after a failure
    std::string dump;
};

// Each line through parse_line (quiet), then the end of input unless
// `more` is set.
inline parse_result parse_lines(const std::vector<std::string>& lines, bool more = false) {
    parse_result result;
    result.root = new_node(nullptr);
    result.node = result.root.get();
    for (const std::string& line : lines) {
        result.node = parse_line(line.c_str(), result.node, 1);
        if (!result.node) {
            result.error = last_syntax_error();
            return result;
        }
    }
    if (!more) {
        result.node = finish_input(result.node);
        if (!result.node) {
            result.error = last_syntax_error();
            return result;
        }
    }
    result.dump = dump_tree(result.root.get());
    return result;
}

inline std::string shape(const std::string& line) { return parse_lines({line}).dump; }

}  // namespace parser_test
