// The one window: title, icon, sizes (kept across starts), menu bar above the page.

#include <optional>
#include <string>

#include "core/recovery_store.h"
#include "gtk/gtk_shell.h"
#include "shell/window/window_size.h"

namespace jex_studio::shell::gtk {

namespace {

constexpr int kIconChannels = 4;

GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * kIconChannels);
    g_bytes_unref(pixels);
    return pixbuf;
}

// The size and maximized state are kept for the next start, beside the recovery copies; the
// editor's zoom in the same file stays as the studio last saved it.
void keep_placement(const Shell& shell) {
    const std::string folder = core::default_recovery_directory();
    WindowPlacement placement = load_window_placement(folder);
    if (shell.normal_size)
        placement.size = shell.normal_size;
    placement.maximized = shell.maximized;
    // Nothing to tell anyone at exit: the next start opens at the configured size instead.
    (void)save_window_placement(folder, placement);
}

void window_destroy_cb(GtkWidget*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    keep_placement(shell);
    shell.window = nullptr;
}

gboolean configure_cb(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    // The window's own state, not the last state event: a configure for the maximized size may
    // come before it.
    GdkWindow* own = gtk_widget_get_window(widget);
    const GdkWindowState state = own != nullptr ? gdk_window_get_state(own) : GdkWindowState{};
    const auto full = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
    if (!shell.maximized && !shell.fullscreen && (state & full) == 0) {
        WindowSize size;
        gtk_window_get_size(GTK_WINDOW(widget), &size.width, &size.height);
        shell.normal_size = size;
    }
    return FALSE;
}

// Every way of closing the window comes here; the shell ends the loop once it may close.
gboolean window_delete_cb(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Shell*>(data)->events.close_requested();
    return TRUE;
}

gboolean window_state_cb(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    shell.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    shell.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

// The page is dark: the chrome around it (menu bar, menus, every dialog) takes the theme's dark
// variant, as desktop applications with dark content do. One setting for the whole process.
void prefer_dark_chrome() {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

// Until the page draws, the window shows its own background; in the page's colour, so the first
// frames are not a white flash.
// The menu bar takes the page's panel colours in any theme: otherwise a light theme's dark text
// stands on the window's dark background. Its menus are windows of their own, in the theme's.
void paint_background(GtkWindow* window, const WindowSettings& settings) {
    const std::string window_selector = "window#" + settings.label;
    const std::string bar = window_selector + " > box > menubar";
    const std::string css =
        window_selector + " { background-color: " + settings.background + "; }\n" + bar +
        " { background-color: " + settings.menu_bar_background + "; background-image: none;" +
        " color: " + settings.menu_bar_text + "; border-bottom: 1px solid " +
        settings.menu_bar_border + "; }\n" + bar + " > menuitem, " + bar +
        " > menuitem label { color: " + settings.menu_bar_text + "; }\n" + bar +
        " > menuitem:hover { background-color: " + settings.menu_bar_border + "; }\n";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(GTK_WIDGET(window)),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// The work area (the monitor without panels) of the monitor the window will open on: the
// primary one, else the first.
std::optional<WindowSize> work_area() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return WindowSize{area.width, area.height};
}

}  // namespace

GtkWindow* create_main_window(Shell& shell, GtkWidget* content) {
    const WindowSettings& settings = shell.context.window;
    prefer_dark_chrome();
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(shell.app));
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_resizable(window, settings.resizable);
    gtk_widget_set_name(GTK_WIDGET(window), settings.label.c_str());
    paint_background(window, settings);

    GdkPixbuf* icon = icon_pixbuf(shell.context.icon);
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);

    // Our own menu bar rather than the window's built-in one, so its height is known before the
    // window is shown and the page area gets exactly the configured size.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    GtkWidget* menu_bar = create_menu_bar(shell, window);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    // The page area may not shrink below the minimum; the window grows by the menu bar, which
    // has a height only once its items are shown.
    gtk_widget_set_size_request(content, settings.min_width, settings.min_height);
    gtk_widget_show_all(box);
    int menu_height = 0;
    gtk_widget_get_preferred_height(menu_bar, nullptr, &menu_height);
    // The size the user left it at, else the configured one; on a small or scaled screen that may
    // not fit, and the window opens at the work area's size instead.
    const WindowPlacement kept = load_window_placement(core::default_recovery_directory());
    const WindowSize size = initial_window_size(settings, menu_height, work_area(), kept.size);
    gtk_window_set_default_size(window, size.width, size.height);
    shell.normal_size = size;
    if (kept.maximized)
        gtk_window_maximize(window);

    g_signal_connect(window, "destroy", G_CALLBACK(window_destroy_cb), &shell);
    g_signal_connect(window, "window-state-event", G_CALLBACK(window_state_cb), &shell);
    g_signal_connect(window, "configure-event", G_CALLBACK(configure_cb), &shell);
    g_signal_connect(window, "delete-event", G_CALLBACK(window_delete_cb), &shell);
    // After the menu bar's own key handler (F10), which it connected when it was added.
    order_page_keys(shell, window);
    if (settings.visible_and_focused)
        gtk_window_present(window);
    return window;
}

}  // namespace jex_studio::shell::gtk
