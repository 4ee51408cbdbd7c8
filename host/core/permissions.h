#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jex_studio {

// Page calls whose names start with this prefix address the shell's own built-in operations
// (events, windows, paths...). The page is granted none of them.
inline constexpr std::string_view kShellOperationPrefix = "shell.";

// Decides whether a page call may reach the dispatcher. Returns the refusal text ("Command NAME
// not allowed by ACL") or nothing when the call goes on. `from_page_origin` tells whether the call
// comes from the window's own page origin.
std::optional<std::string> refuse_call(std::string_view command, bool from_page_origin);

}  // namespace jex_studio
