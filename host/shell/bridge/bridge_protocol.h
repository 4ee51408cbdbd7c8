#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/dispatcher.h"
#include "core/outcome.h"

namespace jex_studio::shell {

// The page's `hostBridge` lives in the page's script world and cannot reach the host itself. It
// hands each call, as JSON text in a DOM event, to a relay in a private script world; only that
// world can see the host's message handler, so a script from anywhere else finds nothing to call.
// The relay talks to the engine's message handler, so each backend supplies its own.
inline constexpr std::string_view kBridgeHandlerName = "jexBridge";
inline constexpr std::string_view kBridgeWorldName = "jex-studio-bridge";

// Runs in the page world before any page script: defines the frozen global `hostBridge`.
std::string_view page_bridge_script();
// Runs in the bridge world before any page script: posts each call's text to the message
// handler and hands the host's answer back to the page untouched. Written against the
// `window.webkit.messageHandlers` interface that every WebKit port offers.
std::string_view relay_bridge_script();

struct BridgeCall {
    nlohmann::json id;  // the page's number for the call, carried into the answer; null if none
    std::string command;
    CommandArgs args;  // {} when the page passed no argument object
};

// Reads one call as the page's bridge sent it: {"id": N, "command": NAME, "args": VALUE} or
// {"id": N, "command": NAME, "bytes": [0..255, ...]}. The error text when the message is
// malformed, with the call's id when it had one.
struct MalformedCall {
    nlohmann::json id;
    std::string error;
};
std::variant<BridgeCall, MalformedCall> read_bridge_call(std::string_view message);

// The answer as the page's bridge takes it: {"id": N, "ok": BOOL, "text": TEXT}, with
// "notes": {"warnings", "source_name", "notice"} (the non-empty ones) when the outcome has any;
// the page's bridge hands those to the page as a `jex-bridge:notes` event (detail: their JSON
// text) just before it settles the call with TEXT. Any text survives the trip, NUL and line
// feeds included.
std::string write_bridge_answer(const nlohmann::json& id, const Outcome& outcome);

}  // namespace jex_studio::shell
