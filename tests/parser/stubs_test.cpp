// Stand-ins for the parts of the shell the parser calls, so that the parser
// tests link while those parts are built separately. Each is weak: wherever
// the real one is in the library it takes over.
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "expand/classify.h"

struct command_node;
struct redirection_entry;

#define PARSER_TEST_WEAK __attribute__((weak))

PARSER_TEST_WEAK std::int16_t syntax_error_code = 0;
PARSER_TEST_WEAK std::int16_t option_hashahead = 0;
PARSER_TEST_WEAK std::int16_t option_i = 0;
PARSER_TEST_WEAK std::int16_t errexit_latch = 0;
PARSER_TEST_WEAK volatile std::int16_t interrupt_pending = 0;

PARSER_TEST_WEAK void report_syntax_error(const char*) {}
PARSER_TEST_WEAK void report_errno(const char*, const char*) {}
PARSER_TEST_WEAK void run_pending_traps() {}
PARSER_TEST_WEAK int hashahead_check(command_node*) { return 0; }
PARSER_TEST_WEAK void undo_redirections(redirection_entry*) {}
PARSER_TEST_WEAK int expand_single_word(std::string_view word, expand_flags, std::string& result) {
    result = word;
    remove_quotes(result, EXPAND_REMOVE_QUOTES);
    return 0;
}

namespace {

// The parser reports its errors through the shell's own reporter, which ends
// a non-interactive shell; the tests run as an interactive one.
class interactive_shell : public testing::Environment {
public:
    void SetUp() override { option_i = 1; }
};

const testing::Environment* const interactive_environment =
    testing::AddGlobalTestEnvironment(new interactive_shell);

}  // namespace
