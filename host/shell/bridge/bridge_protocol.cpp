/*
 * Supplies the two injected scripts that carry a page call to the host and back, and the host-side
 * reading and writing of the JSON text they exchange. A call leaves hostBridge.invoke as a
 * jex-bridge:call event, the relay posts its text to the message handler, and read_bridge_call
 * turns it into a BridgeCall or a MalformedCall. write_bridge_answer encodes the outcome, which
 * the relay hands back as a jex-bridge:answer event. The id read here is echoed unchanged in the
 * answer; the page script matches answers to its pending promises by that id alone.
 */
#include "shell/bridge/bridge_protocol.h"

#include <cstdint>
#include <vector>

namespace jex_studio::shell {

namespace {

// Page world. The script keeps its own references to the few built-ins it uses, so a page that
// replaces JSON or dispatchEvent later cannot break or observe the plumbing. Rejections are plain
// strings, as the page expects.
constexpr std::string_view kPageScript = R"js((() => {
  'use strict';
  const doc = document;
  const listen = EventTarget.prototype.addEventListener;
  const send = EventTarget.prototype.dispatchEvent;
  const Event = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const pending = new Map();
  const take = (id) => { const entry = pending.get(id); pending.delete(id); return entry; };
  let lastId = 0;

  listen.call(doc, 'jex-bridge:answer', (event) => {
    if (typeof event.detail !== 'string') return;
    const answer = parse(event.detail);
    const entry = take(answer.id);
    if (!entry) return;
    // What the host says beside the answer goes out first, in this same task: a listener has it
    // before the caller's await resumes (a later microtask), and before any later answer.
    if (answer.notes && typeof answer.notes === 'object')
      send.call(doc, new Event('jex-bridge:notes', { detail: stringify(answer.notes) }));
    (answer.ok ? entry.resolve : entry.reject)(String(answer.text));
  });

  const bytesOf = (value) => {
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (ArrayBuffer.isView(value))
      return Array.from(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
    return null;
  };

  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = ++lastId;
    let message;
    try {
      const call = { id, command: String(command) };
      const bytes = bytesOf(args);
      if (bytes) call.bytes = bytes;
      else call.args = args === undefined ? {} : args;
      message = stringify(call);
    } catch (error) {
      reject(String(error && error.message !== undefined ? error.message : error));
      return;
    }
    pending.set(id, { resolve, reject });
    send.call(doc, new Event('jex-bridge:call', { detail: message }));
  });

  Object.defineProperty(window, 'hostBridge', {
    value: Object.freeze({ invoke }),
    writable: false, configurable: false, enumerable: true,
  });
})();
)js";

// Bridge world. WebKit hands a host rejection over as an Error object; the host never rejects
// (it answers {"ok": false} instead), so an Error here is WebKit's own: only then is the call
// read, for its id, and the error passed on as text.
constexpr std::string_view kRelayScript = R"js((() => {
  'use strict';
  const host = window.webkit.messageHandlers.jexBridge;
  const answer = (detail) => document.dispatchEvent(new CustomEvent('jex-bridge:answer',
      { detail }));
  document.addEventListener('jex-bridge:call', (event) => {
    const call = event.detail;
    if (typeof call !== 'string') return;
    host.postMessage(call).then(answer, (error) => {
      let id;
      try { id = JSON.parse(call).id; } catch (ignored) { return; }
      answer(JSON.stringify({ id, ok: false,
          text: String(error && error.message !== undefined ? error.message : error) }));
    });
  });
})();
)js";

}  // namespace

// The view points at a constant with static storage, so it stays valid for the whole run.
std::string_view page_bridge_script() {
    return kPageScript;
}

std::string_view relay_bridge_script() {
    return kRelayScript;
}

std::variant<BridgeCall, MalformedCall> read_bridge_call(std::string_view message) {
    // With exceptions off, invalid JSON yields a discarded value instead of throwing; is_object()
    // is false for it, so such text is answered with a null id.
    const nlohmann::json call = nlohmann::json::parse(message, nullptr, false);
    if (!call.is_object())
        return MalformedCall{nullptr, "malformed bridge call"};
    // Only a numeric id is kept. A string id such as "7" becomes null in both the error and the
    // call, so the answer carries "id": null and the page script finds no pending entry to settle.
    const auto id = call.find("id");
    const MalformedCall malformed{id != call.end() && id->is_number() ? *id : nlohmann::json(),
                                  "malformed bridge call"};
    const auto command = call.find("command");
    if (command == call.end() || !command->is_string())
        return malformed;

    // args starts as an empty object, so a call with neither "bytes" nor "args" still hands the
    // handler {}.
    BridgeCall result{malformed.id, command->get<std::string>(), nlohmann::json::object()};
    // When both "bytes" and "args" are present, "bytes" wins and "args" is ignored.
    if (const auto bytes = call.find("bytes"); bytes != call.end()) {
        if (!bytes->is_array())
            return malformed;
        std::vector<std::uint8_t> buffer;
        buffer.reserve(bytes->size());
        for (const auto& byte : *bytes) {
            // Negative integers and floats are not unsigned numbers, so [72, 1.5], [-1] and [256]
            // each make the whole call malformed; no partial buffer is kept.
            if (!byte.is_number_unsigned() || byte.get<unsigned>() > 255)
                return malformed;
            buffer.push_back(static_cast<std::uint8_t>(byte.get<unsigned>()));
        }
        result.args = std::move(buffer);
    } else if (const auto args = call.find("args"); args != call.end()) {
        result.args = *args;
    }
    return result;
}

std::string write_bridge_answer(const nlohmann::json& id, const Outcome& outcome) {
    // "text" is always written, even when empty, because the page script passes
    // String(answer.text) to resolve or reject.
    nlohmann::json answer = {{"id", id}, {"ok", outcome.ok}, {"text", outcome.text}};
    // Within "notes", each member is written only if its text is non-empty. For example, warnings
    // "w" with an empty source_name and notice gives "notes": {"warnings": "w"}.
    if (!outcome.notes.empty()) {
        nlohmann::json notes = nlohmann::json::object();
        // The pairs bind to the outcome's own strings, so nothing is copied before the non-empty
        // ones go into notes.
        const std::pair<const char*, const std::string&> members[] = {
            {"warnings", outcome.notes.warnings},
            {"source_name", outcome.notes.source_name},
            {"notice", outcome.notes.notice}};
        for (const auto& [name, value] : members)
            if (!value.empty())
                notes[name] = value;
        answer["notes"] = std::move(notes);
    }
    // Command texts are already valid UTF-8; replacing keeps a stray byte from throwing anyway.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace jex_studio::shell
