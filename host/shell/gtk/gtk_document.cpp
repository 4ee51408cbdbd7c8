// The document behind the editor on GTK: maps the window's events (menu, close, the page's file
// chooser, drops, a dead web process) onto the portable DocumentSession, and supplies what it
// asks for (dialogs, the title, scripts in the private world).

#include "gtk/gtk_dialogs.h"
#include "gtk/gtk_shell.h"
#include "shell/bridge_protocol.h"
#include "shell/document_session.h"

namespace jex_studio::shell::gtk {

namespace {

// One question to the page: answered by the script's result or by the time limit, whichever
// comes first, and only once.
struct PageQuestion {
    // Called exactly once, by answer(), with the page's string or with nothing.
    DocumentPlatform::Reply<std::optional<std::string>> done;
    // Passed to the evaluation, so a timeout can make the pending script call finish early.
    GCancellable* cancellable = g_cancellable_new();
    // Source id of the time limit; 0 once it has fired or been removed, so answer() never removes
    // a source twice.
    guint timer = 0;
    bool answered = false;

    ~PageQuestion() { g_object_unref(cancellable); }

    // The first caller wins and later calls return at once. Flags and timer are settled before
    // done runs, so a done that starts a new question sees this one finished.
    void answer(std::optional<std::string> text) {
        if (answered)
            return;
        answered = true;
        // Removing the source also frees that source's shared_ptr copy through
        // delete_page_question.
        if (timer != 0)
            g_source_remove(timer);
        timer = 0;
        // On the timeout path this makes the evaluation end with an error. page_answer_cb still
        // runs, finds no value and calls answer again, which is then ignored.
        g_cancellable_cancel(cancellable);
        done(std::move(text));
    }
};

// Takes ownership of the heap shared_ptr passed to the evaluation, so the copy is freed on every
// path out.
void page_answer_cb(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<PageQuestion>> question(
        static_cast<std::shared_ptr<PageQuestion>*>(data));
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    std::optional<std::string> text;
    // Only a string result counts. An error, a cancellation or a non-string value all leave text
    // empty, and the caller sees no answer.
    if (value != nullptr && jsc_value_is_string(value)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Built from the byte count rather than a C string, so a result with embedded NULs keeps
        // its full length.
        text = std::string(chars == nullptr ? "" : chars, size);
        g_bytes_unref(bytes);
    }
    if (value != nullptr)
        g_object_unref(value);
    (*question)->answer(std::move(text));
}

gboolean page_question_timeout_cb(gpointer data) {
    // The reference is to the shared_ptr owned by the timer source, which delete_page_question
    // frees after this returns G_SOURCE_REMOVE.
    auto& question = *static_cast<std::shared_ptr<PageQuestion>*>(data);
    // Cleared first because returning G_SOURCE_REMOVE already ends this source; answer() must not
    // remove it again.
    question->timer = 0;
    question->answer(std::nullopt);
    return G_SOURCE_REMOVE;
}

void delete_page_question(gpointer data) {
    delete static_cast<std::shared_ptr<PageQuestion>*>(data);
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

    // Fire and forget: no callback, and nothing is sent while the web process is gone or before
    // the first load commits.
    void run_in_page(const std::string& code) override {
        if (shell_.web_view == nullptr || !page_alive_)
            return;
        const std::string world(kBridgeWorldName);
        webkit_web_view_evaluate_javascript(shell_.web_view, code.c_str(),
                                            static_cast<gssize>(code.size()), world.c_str(),
                                            nullptr, nullptr, nullptr, nullptr);
    }

    void ask_page(const std::string& code, std::chrono::milliseconds limit,
                  Reply<std::optional<std::string>> done) override {
        // Three holders share it: the idle source, or else both the timer and the evaluation.
        // Whichever finishes last frees the question.
        auto question = std::make_shared<PageQuestion>();
        question->done = std::move(done);
        if (shell_.web_view == nullptr || !page_alive_) {
            // Never before returning: the caller's state is settled first.
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) {
                    (*static_cast<std::shared_ptr<PageQuestion>*>(data))->answer(std::nullopt);
                    return G_SOURCE_REMOVE;
                },
                new std::shared_ptr<PageQuestion>(question), delete_page_question);
            return;
        }
        const std::string world(kBridgeWorldName);
        // The limit is counted in milliseconds from now. If it passes first, the answer is nothing
        // and the script's late result is dropped.
        question->timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()), page_question_timeout_cb,
            new std::shared_ptr<PageQuestion>(question), delete_page_question);
        webkit_web_view_evaluate_javascript(
            shell_.web_view, code.c_str(), static_cast<gssize>(code.size()), world.c_str(), nullptr,
            question->cancellable, page_answer_cb, new std::shared_ptr<PageQuestion>(question));
    }

    void choose_file_to_open(Reply<std::optional<std::string>> done) override {
        gtk::choose_file_to_open(shell_.window, std::move(done));
    }

    void choose_save_path(const std::string& current_path,
                          Reply<std::optional<std::string>> done) override {
        choose_file_to_save(shell_.window, current_path, std::move(done));
    }

    void show_error(const std::string& message, const std::string& detail) override {
        show_error_dialog(shell_.window, message, detail);
    }

    void confirm(const std::string& message, const std::string& detail, const std::string& accept,
                 Reply<bool> done) override {
        confirm_dialog(shell_.window, message, detail, accept, std::move(done));
    }

    // The window is raised first so the save question is shown over a visible window.
    void ask_to_save(const std::string& question, const std::string& detail,
                     const std::string& discard, Reply<SaveChoice> done) override {
        if (shell_.window != nullptr)
            gtk_window_present(shell_.window);
        save_question_dialog(shell_.window, question, detail, discard, std::move(done));
    }

    // Closing the document's window quits the whole application.
    void close_window() override {
        if (shell_.app != nullptr)
            g_application_quit(G_APPLICATION(shell_.app));
    }

    // Set by load_changed_cb on commit and cleared by web_process_terminated_cb. It starts false,
    // so questions asked before the first commit get no answer.
    void set_page_alive(bool alive) { page_alive_ = alive; }

  private:
    Shell& shell_;
    bool page_alive_ = false;
};

namespace {

// Valid only after create_document has made the platform.
GtkDocument& glue(Shell& shell) {
    return *shell.document_platform;
}

void document_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Only string messages reach the session. Others are dropped, and so are any that arrive
    // before the session exists.
    if (!jsc_value_is_string(value) || !shell.document)
        return;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    shell.document->page_message(std::string_view(chars == nullptr ? "" : chars, size));
    g_bytes_unref(bytes);
}

// The page asks for a file (its Load button). The host reads files itself: the request is
// cancelled and the document opens the file the desktop's dialog gives.
gboolean run_file_chooser_cb(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    // Returning TRUE stops WebKit's own chooser, and cancelling tells the page that no file was
    // picked.
    webkit_file_chooser_request_cancel(request);
    if (shell.document)
        shell.document->open();
    return TRUE;
}

// Files dragged in from another program are the window's, not the page's: WebKit would
// navigate to a dropped file or insert its name into the editor. Drags inside the page keep
// WebKit's own handling.
bool is_file_drag(GtkWidget* widget, GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context) != nullptr)
        return false;
    // A throwaway list of URI targets, used only to ask whether the drag offers any of them.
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
    // Shown as a copy, since the dropped file is only read and is never moved.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;  // WebKit never sees it
}

void drag_leave_cb(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
    // Stopped here so the view's handler does not get a leave for a drag whose motion it never
    // saw.
    if (is_file_drag(widget, context))
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean drag_drop_cb(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer) {
    if (!is_file_drag(widget, context))
        return FALSE;
    // Asks for the URI list. The answer comes back through drag_data_received_cb.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void drag_data_received_cb(GtkWidget* widget, GdkDragContext* context, int, int,
                           GtkSelectionData* data, guint, guint time, gpointer user_data) {
    if (!is_file_drag(widget, context))
        return;
    // Stops the view's own handler, which would otherwise act on the dropped data.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::string path;
    if (char** uris = gtk_selection_data_get_uris(data)) {
        // One document at a time: the first local file.
        for (char** uri = uris; path.empty() && *uri != nullptr; ++uri)
            if (char* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
                // URIs that are not local files give no filename and are skipped; the loop stops
                // at the first one that converts.
                path = file;
                g_free(file);
            }
        g_strfreev(uris);
    }
    // Success is reported only when a local file was found. FALSE for deletion means the source
    // keeps its file.
    gtk_drag_finish(context, !path.empty(), FALSE, time);
    auto& shell = *static_cast<Shell*>(user_data);
    if (!path.empty() && shell.document)
        shell.document->open(path);
}

// Replaces the page with a plain message: the page keeps dying, and reloading it again would
// only loop.
void show_page_failure(Shell& shell) {
    if (shell.web_view == nullptr)
        return;
    // The label goes into the view's parent, which is expected to be a GtkBox. The view is hidden
    // rather than destroyed.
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
    // Selectable, so the recovery path in the message can be copied.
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
    // Marked dead before anything else, so run_in_page and ask_page stop sending to the old
    // process.
    glue(shell).set_page_alive(false);
    // Ended on purpose (the window is going away): nothing to bring back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !shell.document)
        return;
    // The session decides from this crash's time whether another reload is allowed. If it refuses,
    // the page is replaced by a message.
    if (shell.document->page_crashed(DocumentSession::Clock::now()))
        webkit_web_view_reload(view);
    else
        show_page_failure(shell);
}

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Earlier load events belong to a load still under way. Only a commit means a page is there to
    // run scripts.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    glue(*static_cast<Shell*>(data)).set_page_alive(true);
}

// Every way of closing the window comes here; the document closes it once it may.
gboolean window_delete_cb(GtkWidget*, GdkEvent*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (shell.document)
        shell.document->request_close();
    // Always TRUE, so GTK never destroys the window itself. It goes away only through
    // close_window, which quits the application.
    return TRUE;
}

}  // namespace

void create_document(Shell& shell) {
    // The session runs without recovery copies if the directory cannot be opened; the reason is
    // only printed.
    std::optional<RecoveryStore> store;
    auto opened = RecoveryStore::open(default_recovery_directory());
    if (auto* ready = std::get_if<RecoveryStore>(&opened))
        store = std::move(*ready);
    else
        g_printerr("cannot keep recovery copies in %s: %s\n", default_recovery_directory().c_str(),
                   std::get<std::string>(opened).c_str());
    // The platform is made first because the session is given a reference to it.
    shell.document_platform = std::make_shared<GtkDocument>(shell);
    shell.document = std::make_shared<DocumentSession>(
        *shell.document_platform, shell.context.window.title, std::move(store));
}

void connect_document(Shell& shell, WebKitUserContentManager* content) {
    const std::string name(kDocumentHandlerName), world(kBridgeWorldName);
    const std::string signal = "script-message-received::" + name;
    // The signal is detailed with the handler name, so only this handler's messages arrive.
    // Registering in the bridge world limits posting to scripts in that world.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(document_message_cb), &shell);
    webkit_user_content_manager_register_script_message_handler_in_world(content, name.c_str(),
                                                                         world.c_str());
}

void watch_document_view(Shell& shell, WebKitWebView* view) {
    // Every handler gets &shell, so the Shell must outlive the view.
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
    if (shell.document)
        shell.document->open();
}

void save_document(Shell& shell) {
    if (shell.document)
        shell.document->save();
}

void save_document_as(Shell& shell) {
    if (shell.document)
        shell.document->save_as();
}

// Goes through the document, which may ask about unsaved work first. Without a document, the
// application quits at once.
void quit_guarded(Shell& shell) {
    if (shell.document)
        shell.document->request_close();
    else
        g_application_quit(G_APPLICATION(shell.app));
}

// Skips the document's questions entirely.
void quit_at_once(Shell& shell) {
    g_application_quit(G_APPLICATION(shell.app));
}

}  // namespace jex_studio::shell::gtk
