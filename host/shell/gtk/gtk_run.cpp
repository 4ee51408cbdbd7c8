// The GTK backend's entry: display check, GtkApplication, event loop, orderly end.

#include <glib-unix.h>

#include <csignal>

#include "gtk/gtk_shell.h"
#include "shell/page_origin.h"

namespace jex_studio::shell {

namespace {

using gtk::Shell;

void activate_cb(GApplication*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (shell.window != nullptr) {
        gtk_window_present(shell.window);
        return;
    }
    gtk::create_document(shell);
    shell.web_context = gtk::create_web_context(shell);
    shell.web_view = gtk::create_web_view(shell);
    shell.window = gtk::create_main_window(shell, GTK_WIDGET(shell.web_view));
    webkit_web_view_load_uri(shell.web_view, page_uri(shell.context.window.start_page).c_str());
}

// Ctrl+C or a kill from the terminal ends the studio at once, without asking about unsaved
// changes: the recovery copy keeps them for the next start.
gboolean quit_signal_cb(gpointer data) {
    gtk::quit_at_once(*static_cast<Shell*>(data));
    return G_SOURCE_CONTINUE;
}

std::string display_failure() {
    const char* display = g_getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "cannot open a window: no display (DISPLAY is not set)";
    return std::string("cannot open a window: cannot open display ") + display;
}

}  // namespace

std::optional<std::string> run_backend(const ApplicationContext& context,
                                       const BackendOptions& options, CommandWorker& worker) {
    g_set_prgname(context.package.package_name.c_str());
    g_set_application_name(context.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return display_failure();

    Shell shell(context, options, worker);
    // Not unique: a second studio is a second window and process, not a message to the first.
    shell.app = gtk_application_new(context.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(shell.app, "activate", G_CALLBACK(activate_cb), &shell);
    const guint sigint = g_unix_signal_add(SIGINT, quit_signal_cb, &shell);
    const guint sigterm = g_unix_signal_add(SIGTERM, quit_signal_cb, &shell);

    // The program parses its own arguments; GApplication gets none.
    g_application_run(G_APPLICATION(shell.app), 0, nullptr);

    g_source_remove(sigint);
    g_source_remove(sigterm);
    if (shell.window != nullptr)
        gtk_widget_destroy(GTK_WIDGET(shell.window));
    g_clear_object(&shell.web_context);
    g_clear_object(&shell.app);
    return std::nullopt;
}

}  // namespace jex_studio::shell
