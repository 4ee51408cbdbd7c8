// The document behind the editor on GTK: maps the window's events (menu, close, the page's file
// chooser, drops, a dead web process) onto the portable DocumentSession, and supplies what it
// asks for (dialogs, the title, scripts in the private world).

#include "gtk/gtk_dialogs.h"
#include "gtk/gtk_shell.h"
#include "shell/bridge_protocol.h"
#include "shell/document_session.h"

namespace jex_studio::shell::gtk {

namespace {

// How long Save waits for the page to hand over the editor's text before it writes the last
// text the page reported instead (a page busy in a long script answers late).
constexpr guint kReadTimeoutMs = 3000;

struct TextRequest {
    bool done = false;
    std::optional<std::string> text;
};

void text_read_cb(GObject* source, GAsyncResult* result, gpointer data) {
    auto request = std::unique_ptr<std::shared_ptr<TextRequest>>(
        static_cast<std::shared_ptr<TextRequest>*>(data));
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    if (value != nullptr && jsc_value_is_string(value)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        (*request)->text = std::string(chars == nullptr ? "" : chars, size);
        g_bytes_unref(bytes);
    }
    if (value != nullptr)
        g_object_unref(value);
    (*request)->done = true;
}

}  // namespace

// The GTK half of the document: what DocumentSession asks of a platform.
class GtkDocument final : public DocumentPlatform {
  public:
    explicit GtkDocument(Shell& shell) : shell_(shell) {}

    void set_window_title(const std::string& title) override {
        if (shell_.window != nullptr)
            gtk_window_set_title(shell_.window, title.c_str());
    }

    void run_in_page(const std::string& code) override {
        if (shell_.web_view == nullptr || !page_alive)
            return;
        const std::string world(kBridgeWorldName);
        webkit_web_view_evaluate_javascript(shell_.web_view, code.c_str(),
                                            static_cast<gssize>(code.size()), world.c_str(),
                                            nullptr, nullptr, nullptr, nullptr);
    }

    std::optional<std::string> read_editor_text() override {
        if (shell_.web_view == nullptr || !page_alive)
            return std::nullopt;
        auto request = std::make_shared<TextRequest>();
        const std::string world(kBridgeWorldName);
        const char* code = "document.getElementById('code-input').value";
        webkit_web_view_evaluate_javascript(shell_.web_view, code, -1, world.c_str(), nullptr,
                                            nullptr, text_read_cb,
                                            new std::shared_ptr<TextRequest>(request));
        // Save is a modal step like its dialogs: wait here, the window keeps drawing.
        bool timed_out = false;
        const guint timer = g_timeout_add(
            kReadTimeoutMs,
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &timed_out);
        while (!request->done && !timed_out)
            g_main_context_iteration(nullptr, TRUE);
        if (!timed_out)
            g_source_remove(timer);
        return request->text;
    }

    std::optional<std::string> choose_save_path(const std::string& current_path) override {
        return choose_file_to_save(shell_.window, current_path);
    }

    void show_error(const std::string& message, const std::string& detail) override {
        show_error_dialog(shell_.window, message, detail);
    }

    bool confirm(const std::string& message, const std::string& detail,
                 const std::string& accept) override {
        return confirm_dialog(shell_.window, message, detail, accept);
    }

    CloseChoice ask_before_close(const std::string& question) override {
        if (shell_.window != nullptr)
            gtk_window_present(shell_.window);
        return close_dialog(shell_.window, question);
    }

    bool page_alive = false;
    // A dialog of the document is up: further requests wait for it instead of stacking.
    bool busy = false;
    // A file chosen in the Open dialog or dropped on the window, waiting for the page to ask.
    std::string chosen_path;

  private:
    Shell& shell_;
};

namespace {

GtkDocument& glue(Shell& shell) {
    return *shell.document_platform;
}

// Runs one step of the document that may show dialogs, unless another is still up; false
// when it did not run.
template <typename Step>
bool exclusive(Shell& shell, Step step) {
    GtkDocument& document = glue(shell);
    if (document.busy || !shell.document)
        return false;
    document.busy = true;
    const bool result = step(*shell.document);
    document.busy = false;
    return result;
}

void document_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value) || !shell.document)
        return;
    char* text = jsc_value_to_string(value);
    shell.document->page_message(text);
    g_free(text);
}

// Hands `path` to the page through its own Load: the click makes the page ask for a file, and
// the chooser request below answers at once with this path.
void load_into_page(Shell& shell, const std::string& path) {
    glue(shell).chosen_path = path;
    glue(shell).run_in_page(click_load_script());
}

gboolean choose_and_load_cb(gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    std::optional<std::string> chosen;
    exclusive(shell, [&](DocumentSession&) {
        chosen = choose_file_to_open(shell.window);
        return true;
    });
    if (chosen)
        load_into_page(shell, *chosen);
    return G_SOURCE_REMOVE;
}

// The page asks for a file (its Load button, or the click above). A request is only answered
// at once: the page's file input is not in the document, so nothing keeps it alive while a
// dialog is open, and a collected input never reads the file it was given (seen in two of
// seven tries). So a request without a path waiting is cancelled, the dialog runs on its own,
// and the chosen file goes in through a fresh click.
gboolean run_file_chooser_cb(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    const std::string chosen = std::exchange(glue(shell).chosen_path, {});
    if (chosen.empty()) {
        webkit_file_chooser_request_cancel(request);
        g_idle_add(choose_and_load_cb, &shell);
        return TRUE;
    }
    const char* files[] = {chosen.c_str(), nullptr};
    webkit_file_chooser_request_select_files(request, files);
    if (shell.document)
        shell.document->file_chosen(chosen);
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
        load_into_page(*static_cast<Shell*>(user_data), path);
}

// Replaces the page with a plain message: the page keeps dying, and reloading it again would
// only loop.
void show_page_failure(Shell& shell) {
    if (shell.web_view == nullptr)
        return;
    GtkWidget* view = GTK_WIDGET(shell.web_view);
    GtkWidget* box = gtk_widget_get_parent(view);
    std::string text =
        "The page stopped unexpectedly three times within a minute, so it was not "
        "started again.";
    if (const auto copy = shell.document->recovery_location(); !copy.empty())
        text += "\nThe editor's text is kept in " + copy +
                " and comes back when JEX Studio is started again.";
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_widget_set_name(label, "page-failure");
    gtk_widget_hide(view);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_widget_show(label);
}

void web_process_terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    glue(shell).page_alive = false;
    // Ended on purpose (the window is going away): nothing to bring back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !shell.document)
        return;
    if (shell.document->page_crashed(DocumentSession::Clock::now()))
        webkit_web_view_reload(view);
    else
        show_page_failure(shell);
}

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    glue(*static_cast<Shell*>(data)).page_alive = true;
    glue(*static_cast<Shell*>(data)).chosen_path.clear();
}

gboolean window_delete_cb(GtkWidget*, GdkEvent*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    const bool may_close =
        exclusive(shell, [](DocumentSession& document) { return document.may_close(); });
    return may_close ? FALSE : TRUE;
}

}  // namespace

void create_document(Shell& shell) {
    std::optional<RecoveryStore> store;
    auto opened = RecoveryStore::open(default_recovery_directory());
    if (auto* ready = std::get_if<RecoveryStore>(&opened))
        store = std::move(*ready);
    else
        g_printerr("cannot keep recovery copies in %s: %s\n", default_recovery_directory().c_str(),
                   std::get<std::string>(opened).c_str());
    shell.document_platform = std::make_shared<GtkDocument>(shell);
    shell.document = std::make_shared<DocumentSession>(
        *shell.document_platform, shell.context.window.title, std::move(store));
}

void connect_document(Shell& shell, WebKitUserContentManager* content) {
    const std::string name(kDocumentHandlerName), world(kBridgeWorldName);
    const std::string signal = "script-message-received::" + name;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(document_message_cb), &shell);
    webkit_user_content_manager_register_script_message_handler_in_world(content, name.c_str(),
                                                                         world.c_str());
}

void watch_document_view(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(run_file_chooser_cb), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), &shell);
    g_signal_connect(view, "drag-motion", G_CALLBACK(drag_motion_cb), &shell);
    g_signal_connect(view, "drag-leave", G_CALLBACK(drag_leave_cb), &shell);
    g_signal_connect(view, "drag-drop", G_CALLBACK(drag_drop_cb), &shell);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(drag_data_received_cb), &shell);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), &shell);
}

void watch_document_window(Shell& shell, GtkWindow* window) {
    g_signal_connect(window, "delete-event", G_CALLBACK(window_delete_cb), &shell);
}

void open_document(Shell& shell) {
    choose_and_load_cb(&shell);
}

void save_document(Shell& shell) {
    exclusive(shell, [](DocumentSession& document) { return document.save(); });
}

void save_document_as(Shell& shell) {
    exclusive(shell, [](DocumentSession& document) { return document.save_as(); });
}

void quit_guarded(Shell& shell) {
    if (exclusive(shell, [](DocumentSession& document) { return document.may_close(); }))
        g_application_quit(G_APPLICATION(shell.app));
}

void quit_at_once(Shell& shell) {
    end_running_dialog();
    g_application_quit(G_APPLICATION(shell.app));
}

}  // namespace jex_studio::shell::gtk
