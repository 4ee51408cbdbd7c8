// The host side of `hostBridge`: permission check on the main thread, the command on the worker,
// the answer back on the main thread, and only while the web view still exists.

#include "gtk/gtk_shell.h"
#include "permissions.h"
#include "shell/bridge_protocol.h"
#include "shell/page_origin.h"
#include "shell/startup_trace.h"

namespace jex_studio::shell::gtk {

namespace {

// One call waiting for its answer. Created and destroyed on the main thread.
struct PendingReply {
    std::weak_ptr<WebViewLink> link;
    WebKitScriptMessageReply* reply;
    JSCContext* script_context;
    std::string answer;
};

void send_answer(WebKitScriptMessageReply* reply, JSCContext* script_context,
                 const std::string& answer) {
    GBytes* bytes = g_bytes_new(answer.data(), answer.size());
    JSCValue* value = jsc_value_new_string_from_bytes(script_context, bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
}

gboolean deliver_cb(gpointer data) {
    auto& pending = *static_cast<PendingReply*>(data);
    if (auto link = pending.link.lock(); link && link->view != nullptr)
        send_answer(pending.reply, pending.script_context, pending.answer);
    return G_SOURCE_REMOVE;
}

void free_pending_cb(gpointer data) {
    auto* pending = static_cast<PendingReply*>(data);
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->script_context);
    delete pending;
}

std::string message_text(JSCValue* message) {
    if (!jsc_value_is_string(message))
        return {};
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data == nullptr ? "" : data, size);
    g_bytes_unref(bytes);
    return text;
}

gboolean message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    trace_startup("first call");
    JSCContext* script_context = jsc_value_get_context(message);
    auto read = read_bridge_call(message_text(message));
    if (auto* malformed = std::get_if<std::string>(&read)) {
        send_answer(reply, script_context, write_bridge_answer(Outcome::error(*malformed)));
        return TRUE;
    }
    auto& call = std::get<BridgeCall>(read);

    // The handler cannot see which frame sent the message; the window's address is all there is.
    const char* uri = shell.web_view ? webkit_web_view_get_uri(shell.web_view) : nullptr;
    const bool from_page_origin = uri != nullptr && is_page_origin_uri(uri);
    if (auto refusal = refuse_call(call.command, from_page_origin)) {
        send_answer(reply, script_context, write_bridge_answer(Outcome::error(*refusal)));
        return TRUE;
    }

    auto* pending = new PendingReply{shell.link,
                                     webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(script_context)),
                                     {}};
    shell.worker.submit(std::move(call.command), std::move(call.args), [pending](Outcome outcome) {
        pending->answer = write_bridge_answer(outcome);
        // An idle source, not g_main_context_invoke: that may run the callback right here on
        // the worker when the main thread happens to be between two loop iterations.
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver_cb, pending, free_pending_cb);
    });
    return TRUE;
}

}  // namespace

void connect_bridge(Shell& shell, WebKitUserContentManager* content) {
    const std::string name(kBridgeHandlerName), world(kBridgeWorldName);
    const std::string signal = "script-message-with-reply-received::" + name;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(message_cb), &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(),
                                                                           world.c_str());
}

}  // namespace jex_studio::shell::gtk
