// The lexer and parser on arbitrary bytes: the whole text at once, and the
// same text line by line as the read-execute loop hands it over. A NUL byte
// ends a text as it ends a line of input. Parsing runs nothing: a
// here-document's delimiter is expanded as it is read, and its command
// substitutions are left unexpanded here.
#include <memory>

#include "expand/expand.h"
#include "fuzz_shell.h"
#include "parser/heredoc.h"
#include "parser/parser.h"
#include "parser/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_shell_start();
    expansion_hooks.command_subst_hook = nullptr;
    const std::string text = fuzz_text(data, size, 64 * 1024);

    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        if (std::unique_ptr<command_node> tree = parse_string(piece.c_str())) find_heredoc(tree.get(), 1);
        start = end + 1;
    }

    std::unique_ptr<command_node> root = new_node(nullptr);
    command_node* node = root.get();
    for (std::size_t start = 0; node && start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        node = parse_line(line.c_str(), node, 1);
        start = end;
    }
    if (node) finish_input(node);
    find_heredoc(root.get(), 1);
    root.reset();
    fuzz_shell_reset();
    return 0;
}
