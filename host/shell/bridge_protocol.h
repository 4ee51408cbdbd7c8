#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "dispatcher.h"
#include "outcome.h"

namespace jex_studio::shell {

// The page's `hostBridge` lives in the page's script world and cannot reach the host itself. It
// hands each call, as JSON text in a DOM event, to a relay in a private script world; only that
// world can see the host's message handler, so a script from anywhere else finds nothing to call.
// The relay talks to the engine's message handler, so each backend supplies its own.
inline constexpr std::string_view kBridgeHandlerName = "jexBridge";
inline constexpr std::string_view kBridgeWorldName = "jex-studio-bridge";

// Runs in the page world before any page script: defines the frozen global `hostBridge`.
std::string_view page_bridge_script();

struct BridgeCall {
    std::string command;
    CommandArgs args;  // {} when the page passed no argument object
};

// Reads one call as the page's bridge sent it: {"command": NAME, "args": VALUE} or
// {"command": NAME, "bytes": [0..255, ...]}. The error text when the message is malformed.
std::variant<BridgeCall, std::string> read_bridge_call(std::string_view message);

// The answer as the relay expects it: {"ok": BOOL, "text": TEXT}. Any text survives the trip,
// NUL and line feeds included.
std::string write_bridge_answer(const Outcome& outcome);

}  // namespace jex_studio::shell
