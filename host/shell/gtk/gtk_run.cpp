// The GTK backend's entry: display check, GtkApplication, event loop, orderly end.

#include <glib-unix.h>

#include <csignal>

#include "gtk/gtk_shell.h"
#include "shell/page_origin.h"
#include "shell/startup_trace.h"

namespace jex_studio::shell {

namespace {

using gtk::Shell;

void activate_cb(GApplication*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (shell.window != nullptr) {
        gtk_window_present(shell.window);
        return;
    }
    trace_startup("app activated");
    shell.window = gtk::create_main_window(shell, GTK_WIDGET(shell.web_view));
    gtk::trace_window_stages(shell.window);
    trace_startup("window built");
}

// Starting the web process is the longest step of start-up, and the page load is what launches
// it. So the page is requested first, and the application (whose registration on a session bus
// is synchronous) and the window are built while the web process starts; the view shows the page
// once the window maps it.
void start_page(Shell& shell) {
    gtk::create_document(shell);
    shell.web_context = gtk::create_web_context(shell);
    shell.web_view = gtk::create_web_view(shell);
    gtk::trace_page_stages(shell.web_context, shell.web_view);
    trace_startup("web view created");
    webkit_web_view_load_uri(shell.web_view, page_uri(shell.context.window.start_page).c_str());
    trace_startup("load requested");
}

// Ctrl+C or a kill from the terminal ends the studio at once, without asking about unsaved
// changes: the recovery copy keeps them for the next start.
gboolean quit_signal_cb(gpointer data) {
    gtk::quit_at_once(*static_cast<Shell*>(data));
    return G_SOURCE_CONTINUE;
}

// GDK tries Wayland first, then X11: the reason names both variables.
std::string display_failure() {
    std::string named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = g_getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    }
    if (named.empty())
        return "cannot open a window: no display (neither WAYLAND_DISPLAY nor DISPLAY is set)";
    return "cannot open a window: cannot open display (" + named + ")";
}

}  // namespace

std::optional<std::string> run_backend(const ApplicationContext& context,
                                       const BackendOptions& options, CommandWorker& worker) {
    g_set_prgname(context.package.package_name.c_str());
    g_set_application_name(context.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return display_failure();
    trace_startup("toolkit ready");

    Shell shell(context, options, worker);
    start_page(shell);
    // Not unique: a second studio is a second window and process, not a message to the first.
    shell.app = gtk_application_new(context.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(shell.app, "activate", G_CALLBACK(activate_cb), &shell);
    const guint sigint = g_unix_signal_add(SIGINT, quit_signal_cb, &shell);
    const guint sigterm = g_unix_signal_add(SIGTERM, quit_signal_cb, &shell);

    // The program parses its own arguments; GApplication gets none.
    // A failure here (the application cannot register, for one) has GLib print why.
    const int status = g_application_run(G_APPLICATION(shell.app), 0, nullptr);

    g_source_remove(sigint);
    g_source_remove(sigterm);
    if (shell.window != nullptr)
        gtk_widget_destroy(GTK_WIDGET(shell.window));
    if (shell.web_view != nullptr && g_object_is_floating(shell.web_view)) {
        // Never placed in a window: the floating reference is still ours.
        GtkWidget* view = GTK_WIDGET(g_object_ref_sink(shell.web_view));
        gtk_widget_destroy(view);
        g_object_unref(view);
    }
    g_clear_object(&shell.web_context);
    g_clear_object(&shell.app);
    if (status != 0)
        return "the application failed to run (status " + std::to_string(status) + ")";
    return std::nullopt;
}

}  // namespace jex_studio::shell
