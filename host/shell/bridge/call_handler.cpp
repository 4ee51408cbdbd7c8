#include "shell/bridge/call_handler.h"

#include <utility>
#include <variant>

#include "core/permissions.h"
#include "shell/bridge/bridge_protocol.h"

namespace jex_studio::shell {

CallHandler::CallHandler(CommandWorker& worker, PostToMain post_to_main)
    : worker_(worker), post_to_main_(std::move(post_to_main)), link_(std::make_shared<Link>()) {}

CallHandler::~CallHandler() {
    view_closed();
}

void CallHandler::view_closed() {
    link_.reset();
}

void CallHandler::receive(std::string_view message, bool from_page_origin, Reply reply) {
    auto read = read_bridge_call(message);
    if (auto* malformed = std::get_if<MalformedCall>(&read)) {
        reply(write_bridge_answer(malformed->id, Outcome::error(malformed->error)));
        return;
    }
    auto& call = std::get<BridgeCall>(read);
    if (auto refusal = refuse_call(call.command, from_page_origin)) {
        reply(write_bridge_answer(call.id, Outcome::error(*refusal)));
        return;
    }
    if (!link_)
        return;

    // The reply moves from the worker's answer into the posted task, so the backend's reply
    // object (a WebKit reference, say) is released on the main thread, never on the worker.
    worker_.submit(std::move(call.command), std::move(call.args),
                   [link = std::weak_ptr<Link>(link_), post = post_to_main_,
                    reply = std::move(reply), id = std::move(call.id)](Outcome outcome) mutable {
                       post([link = std::move(link), reply = std::move(reply),
                             answer = write_bridge_answer(id, outcome)] {
                           if (link.lock())
                               reply(answer);
                       });
                   });
}

}  // namespace jex_studio::shell
