// Keys pressed while the page has the focus: the page sees them first, and the menu acts on a
// key the page leaves unused once it comes back, behind the keys typed before it
// (shell/commands/key_order.h says why).
//
// GTK 3's window runs its accelerators before the focus widget sees a key
// (gtk_window_key_press_event: gtk_window_activate_key, then gtk_window_propagate_key_event).
// WebKitGTK 2.50 takes every key at once, queues it in this process and sends the page the next
// one only when the page has answered the one before; a key the page leaves unused comes back
// to the window as a new key-press event (gtk_main_do_event), which the view then lets pass. So
// Ctrl+S ran before the letters queued ahead of it had reached the editor. Here the window hands
// the key to the view first, and runs its accelerators when the view lets the key pass. Measured
// (tests/shell/e2e/test_key_order.py): Save and Close Window after letters typed into a busy
// page keep them all; the editor's own keys (Ctrl+F, Ctrl+Z) are used by the page and never
// come back, so each acts once, as before.
//
// A page that does not answer: WebKit reports it (is-web-process-responsive) about 3 s after a
// message went unanswered; from then on keys take the toolkit's order again, and the menu keys
// the page holds run at once, so Close Window still asks about unsaved work. Measured with a
// stopped web process: the question comes about 6 s after Ctrl+W (WebKit's 3 s, then the close's
// own 3 s wait for the editor's text), against 3 s when the window ran its accelerators first.
// A shorter wait of our own would run Save ahead of the letters again for a page busy that long.
//
// Remove this when WebKitGTK (webkit2gtk-4.1 2.50 here) keeps a window's accelerators behind the
// keys it still holds for the page by itself.

#include "gtk/gtk_shell.h"

namespace jex_studio::shell::gtk {

namespace {

PressedKey pressed_key(const GdkEventKey* event) {
    return {event->time, event->keyval, event->hardware_keycode, event->state};
}

bool page_answering(const Shell& shell) {
    return shell.page_alive && webkit_web_view_get_is_web_process_responsive(shell.web_view);
}

gboolean key_press_cb(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    GtkWindow* window = GTK_WINDOW(widget);
    if (shell.web_view == nullptr || gtk_window_get_focus(window) != GTK_WIDGET(shell.web_view))
        return GDK_EVENT_PROPAGATE;
    const PressedKey key = pressed_key(event);
    if (shell.key_order.route(key, page_answering(shell)) == KeyRoute::MenuFirst)
        return GDK_EVENT_PROPAGATE;  // the window's own handler
    if (gtk_window_propagate_key_event(window, event)) {
        // The view took it for the page.
        if (const auto command = menu_command_of_key(shell, event))
            shell.key_order.given_to_page(key, *command);
        return GDK_EVENT_STOP;
    }
    // The page left it unused.
    if (!shell.key_order.handed_back(key) || gtk_window_activate_key(window, event))
        return GDK_EVENT_STOP;
    // The window's key bindings (Tab moving the focus), not its whole handler, which would hand
    // the key to the page once more.
    gtk_bindings_activate_event(G_OBJECT(window), event);
    return GDK_EVENT_STOP;
}

void responsive_cb(GObject*, GParamSpec*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (shell.web_view == nullptr || webkit_web_view_get_is_web_process_responsive(shell.web_view))
        return;
    for (const std::string& command : shell.key_order.page_stopped_answering())
        shell.events.menu_action(command);
}

}  // namespace

void order_page_keys(Shell& shell, GtkWindow* window) {
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_press_cb), &shell);
    g_signal_connect(shell.web_view, "notify::is-web-process-responsive", G_CALLBACK(responsive_cb),
                     &shell);
}

}  // namespace jex_studio::shell::gtk
