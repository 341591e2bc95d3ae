// Word expansion and quote removal on arbitrary words. The first two bytes
// pick the flags; command substitution is left to the script target, which runs
// commands in a drive of its own.
#include "expand/classify.h"
#include "expand/expand.h"
#include "fuzz_shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_shell_start();
    if (size < 2) return 0;
    // The flags the shell uses, command substitution left out.
    constexpr expand_flags known = EXPAND_REMOVE_QUOTES | EXPAND_PERCENT_PLAIN | EXPAND_KEEP_ESCAPES |
                                   EXPAND_SINGLE_PLAIN | EXPAND_DOUBLE_PLAIN | EXPAND_UNQUOTE |
                                   EXPAND_ESCAPE_AT_END | EXPAND_IN_DOUBLE;
    const expand_flags flags = static_cast<expand_flags>((data[0] | (data[1] << 8)) & known);
    const std::string word = fuzz_text(data + 2, size - 2, 16 * 1024);
    std::string result;
    if (expand_word(word, flags, result) == EXPAND_OK) remove_quotes(result, EXPAND_REMOVE_QUOTES);
    std::string copy = word;
    remove_quotes(copy, flags);
    fuzz_shell_reset();
    return 0;
}
