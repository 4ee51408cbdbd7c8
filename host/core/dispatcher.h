#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/outcome.h"
#include "core/state_registry.h"

namespace jex_studio {

// What the page passed as a command's argument: a JSON value (normally an object, an empty one
// when it passed none), or a byte buffer.
using CommandArgs = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Runs one page call. Returns nothing when `command` is none of the program's commands (the
// caller then answers not_found_text); otherwise the command's success or error text. Blocks
// until the command's outside program, if any, has exited. Never throws.
std::optional<Outcome> dispatch(std::string_view command, const CommandArgs& args,
                                const StateRegistry& states);

// "Command NAME not found".
std::string not_found_text(std::string_view command);

}  // namespace jex_studio
