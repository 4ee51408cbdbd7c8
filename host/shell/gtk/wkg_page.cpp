// The page as the backend sees it: scripts and functions run in its private world,
// and what the page and its process do (the document script's reports, a request for a file, a
// dropped file, the process dying), reported to the portable shell.

#include "gtk/gtk_shell.h"
#include "shell/bridge/bridge_protocol.h"
#include "shell/document/document_page.h"

namespace jex_studio::shell::gtk {

namespace {

void page_answer_cb(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Backend::Reply<std::optional<std::string>>> done(
        static_cast<Backend::Reply<std::optional<std::string>>*>(data));
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, nullptr);
    std::optional<std::string> text;
    if (value != nullptr) {
        text = string_of(value);
        g_object_unref(value);
    }
    (*done)(std::move(text));
}

void document_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (auto text = string_of(webkit_javascript_result_get_js_value(result)))
        shell.events.document_message(*text);
}

// The page asks for a file (its Load button). The host reads files itself: the request is
// cancelled and the shell opens the file the desktop's dialog gives.
gboolean run_file_chooser_cb(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    webkit_file_chooser_request_cancel(request);
    static_cast<Shell*>(data)->events.page_asks_for_file();
    return TRUE;
}

// Files dragged in from another program are the window's, not the page's: WebKit would
// navigate to a dropped file or insert its name into the editor. Drags inside the page keep
// WebKit's own handling.
bool is_file_drag(GtkWidget* widget, GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context) != nullptr)
        return false;
    GtkTargetList* uris = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(uris, 0);
    const bool offered = gtk_drag_dest_find_target(widget, context, uris) != GDK_NONE;
    gtk_target_list_unref(uris);
    return offered;
}

gboolean drag_motion_cb(GtkWidget* widget, GdkDragContext* context, int, int, guint time,
                        gpointer) {
    if (!is_file_drag(widget, context))
        return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;  // WebKit never sees it
}

void drag_leave_cb(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
    if (is_file_drag(widget, context))
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean drag_drop_cb(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer) {
    if (!is_file_drag(widget, context))
        return FALSE;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void drag_data_received_cb(GtkWidget* widget, GdkDragContext* context, int, int,
                           GtkSelectionData* data, guint, guint time, gpointer user_data) {
    if (!is_file_drag(widget, context))
        return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::string path;
    if (char** uris = gtk_selection_data_get_uris(data)) {
        // One document at a time: the first local file.
        for (char** uri = uris; path.empty() && *uri != nullptr; ++uri)
            if (char* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
                path = file;
                g_free(file);
            }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, !path.empty(), FALSE, time);
    if (!path.empty())
        static_cast<Shell*>(user_data)->events.file_dropped(path);
}

void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    shell.page_alive = false;
    shell.key_order.page_gone();
    shell.events.page_process_ended(reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API);
}

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto& shell = *static_cast<Shell*>(data);
    shell.page_alive = true;
    shell.key_order.page_gone();  // keys held for the page before
}

}  // namespace

std::optional<std::string> string_of(JSCValue* value) {
    if (value == nullptr || !jsc_value_is_string(value))
        return std::nullopt;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(chars == nullptr ? "" : chars, size);
    g_bytes_unref(bytes);
    return text;
}

void run_in_page(Shell& shell, const std::string& code) {
    if (shell.web_view == nullptr || !shell.page_alive)
        return;
    const std::string world(kBridgeWorldName);
    webkit_web_view_evaluate_javascript(shell.web_view, code.c_str(),
                                        static_cast<gssize>(code.size()), world.c_str(), nullptr,
                                        nullptr, nullptr, nullptr);
}

// The message goes in as a string argument, which WebKit hands to the function as a value: no
// text of the document is ever part of a script's source.
void call_in_page(Shell& shell, const std::string& body, const std::string& message,
                  Backend::Reply<std::optional<std::string>> done) {
    if (shell.web_view == nullptr || !shell.page_alive) {
        done(std::nullopt);
        return;
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    // A GVariant string must be valid UTF-8: the portable side sends JSON text.
    const char* end = nullptr;
    if (!g_utf8_validate(message.data(), static_cast<gssize>(message.size()), &end) ||
        end != message.data() + message.size()) {
        g_variant_builder_clear(&arguments);
        done(std::nullopt);
        return;
    }
    g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(message.c_str()));
    const std::string world(kBridgeWorldName);
    webkit_web_view_call_async_javascript_function(
        shell.web_view, body.c_str(), static_cast<gssize>(body.size()),
        g_variant_builder_end(&arguments), world.c_str(), nullptr, nullptr, page_answer_cb,
        new Backend::Reply<std::optional<std::string>>(std::move(done)));
}

// Replaces the page with a plain message: the page keeps dying, and reloading it again would
// only loop.
void show_page_failure(Shell& shell, const std::string& text) {
    if (shell.web_view == nullptr)
        return;
    GtkWidget* view = GTK_WIDGET(shell.web_view);
    GtkWidget* box = gtk_widget_get_parent(view);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_widget_set_name(label, "page-failure");
    gtk_widget_hide(view);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_widget_show(label);
}

void connect_document_messages(Shell& shell, WebKitUserContentManager* content) {
    const std::string name(kDocumentHandlerName), world(kBridgeWorldName);
    const std::string signal = "script-message-received::" + name;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(document_message_cb), &shell);
    webkit_user_content_manager_register_script_message_handler_in_world(content, name.c_str(),
                                                                         world.c_str());
}

void watch_page(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(run_file_chooser_cb), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), &shell);
    g_signal_connect(view, "drag-motion", G_CALLBACK(drag_motion_cb), &shell);
    g_signal_connect(view, "drag-leave", G_CALLBACK(drag_leave_cb), &shell);
    g_signal_connect(view, "drag-drop", G_CALLBACK(drag_drop_cb), &shell);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(drag_data_received_cb), &shell);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), &shell);
}

}  // namespace jex_studio::shell::gtk
