// The WebKit end of `hostBridge`: the message handler that moves each call's text to the
// portable call handler and its answer back to the relay in the bridge world.

#include "gtk/gtk_shell.h"
#include "shell/bridge/bridge_protocol.h"
#include "shell/bridge/page_origin.h"
#include "shell/window/startup_trace.h"

namespace jex_studio::shell::gtk {

namespace {

// WebKit's reply for one call, kept until the answer has been sent or dropped. Released on the
// main thread: the call handler delivers and drops answers there.
struct ReplyHandle {
    WebKitScriptMessageReply* reply;
    JSCContext* script_context;

    ReplyHandle(WebKitScriptMessageReply* reply_, JSCContext* script_context_)
        : reply(webkit_script_message_reply_ref(reply_)),
          script_context(JSC_CONTEXT(g_object_ref(script_context_))) {}
    ~ReplyHandle() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(script_context);
    }
    ReplyHandle(const ReplyHandle&) = delete;
    ReplyHandle& operator=(const ReplyHandle&) = delete;

    void send(const std::string& answer) const {
        GBytes* bytes = g_bytes_new(answer.data(), answer.size());
        JSCValue* value = jsc_value_new_string_from_bytes(script_context, bytes);
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        g_bytes_unref(bytes);
    }
};

gboolean message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    trace_startup("first call");
    // The handler cannot see which frame sent the message; the window's address is all there is.
    const char* uri = shell.web_view ? webkit_web_view_get_uri(shell.web_view) : nullptr;
    const bool from_page_origin = uri != nullptr && is_page_origin_uri(uri);
    auto handle = std::make_shared<ReplyHandle>(reply, jsc_value_get_context(message));
    shell.events.page_call(string_of(message).value_or(std::string()), from_page_origin,
                           [handle](const std::string& answer) { handle->send(answer); });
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
