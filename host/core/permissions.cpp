#include "core/permissions.h"

#include <array>

namespace jex_studio {

namespace {

// The page is granted no built-in operation of the shell: every table is empty.
constexpr std::array<std::string_view, 0> kAllowedShellOperations{};

bool allowed(std::string_view command) {
    for (auto entry : kAllowedShellOperations)
        if (entry == command)
            return true;
    return false;
}

}  // namespace

std::optional<std::string> refuse_call(std::string_view command, bool from_page_origin) {
    const bool shell_operation = command.starts_with(kShellOperationPrefix);
    if ((shell_operation && !allowed(command)) || !from_page_origin)
        return "Command " + std::string(command) + " not allowed by ACL";
    return std::nullopt;
}

}  // namespace jex_studio
