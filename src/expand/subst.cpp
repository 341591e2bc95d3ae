#include "expand/subst.h"

#include "expand/classify.h"
#include "expand/expand.h"

void substitute_command(std::string& output, std::string& command, std::size_t rest_length,
                        std::uint16_t flags) {
    // 1. One level of escapes goes, so that `%`` nests a backquote.
    remove_quotes(command, EXPAND_COMMANDS);

    // 2.
    if (expansion_hooks.command_subst_hook == nullptr) {
        return;
    }
    std::string result;
    if (!expansion_hooks.command_subst_hook(command.c_str(), result)) {
        return;
    }

    // 3.
    output.reserve(output.size() + protect_value(nullptr, result, flags) + rest_length + 1);
    append_protected(output, result, flags);
}
