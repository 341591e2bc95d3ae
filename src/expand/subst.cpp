#include "expand/subst.h"

#include "expand/classify.h"
#include "expand/expand.h"

bool substitute_command(std::string& output, std::string& command, std::size_t rest_length,
                        std::uint16_t flags) {
    // One level of escapes goes, so that `%`` nests a backquote.
    remove_quotes(command, EXPAND_COMMANDS);

    // The executor runs the text and collects its output.
    if (expansion_hooks.command_subst_hook == nullptr) {
        return true;
    }
    std::string result;
    if (!expansion_hooks.command_subst_hook(command.c_str(), result)) {
        return false;
    }

    // The output goes in protected, as the context asks.
    output.reserve(output.size() + protect_value(nullptr, result, flags) + rest_length + 1);
    append_protected(output, result, flags);
    return true;
}
