// The shortcuts window of the Help menu: the portable key list mapped onto GtkShortcutsWindow.

#include "gtk/gtk_shell.h"
#include "shell/menu_model.h"
#include "shell/shortcuts.h"

namespace jex_studio::shell::gtk {

namespace {

constexpr const char kWindowTitle[] = "Keyboard Shortcuts";
constexpr const char kSectionName[] = "studio";
// Shortcuts per column before the window starts another one: the studio's keys fit in two
// columns, so the window opens on one page that shows them all.
constexpr int kColumnHeight = 20;

void shortcuts_destroy_cb(GtkWidget*, gpointer data) {
    static_cast<Shell*>(data)->shortcuts_window = nullptr;
}

}  // namespace

GtkWindow* build_shortcuts_window(const std::vector<ShortcutGroup>& groups) {
    // Each part visible before it is added, and the section named on the window only once it
    // is in: otherwise the window opens on its empty search page.
    GtkWidget* section =
        GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION, "section-name", kSectionName,
                                "max-height", kColumnHeight, "visible", TRUE, nullptr));
    for (const ShortcutGroup& group : groups) {
        GtkWidget* box = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "title",
                                                 group.title.c_str(), "visible", TRUE, nullptr));
        for (const Shortcut& shortcut : group.shortcuts)
            gtk_container_add(GTK_CONTAINER(box),
                              GTK_WIDGET(g_object_new(
                                  GTK_TYPE_SHORTCUTS_SHORTCUT, "accelerator", shortcut.keys.c_str(),
                                  "title", shortcut.title.c_str(), "visible", TRUE, nullptr)));
        gtk_container_add(GTK_CONTAINER(section), box);
    }
    auto* window = GTK_WINDOW(
        g_object_new(GTK_TYPE_SHORTCUTS_WINDOW, "title", kWindowTitle, "modal", TRUE, nullptr));
    gtk_container_add(GTK_CONTAINER(window), section);
    g_object_set(window, "section-name", kSectionName, nullptr);
    return window;
}

void show_shortcuts(Shell& shell, const std::vector<ShortcutGroup>& groups) {
    if (shell.shortcuts_window == nullptr) {
        shell.shortcuts_window = build_shortcuts_window(groups);
        gtk_window_set_transient_for(shell.shortcuts_window, shell.window);
        gtk_window_set_destroy_with_parent(shell.shortcuts_window, TRUE);
        g_signal_connect(shell.shortcuts_window, "destroy", G_CALLBACK(shortcuts_destroy_cb),
                         &shell);
    }
    gtk_window_present(shell.shortcuts_window);
}

}  // namespace jex_studio::shell::gtk
