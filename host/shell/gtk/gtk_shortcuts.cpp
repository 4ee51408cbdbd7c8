// The shortcuts window of the Help menu: the portable key list mapped onto GtkShortcutsWindow.

#include <string>
#include <vector>

#include "gtk/gtk_shell.h"
#include "shell/commands/menu_model.h"
#include "shell/commands/shortcuts.h"

namespace jex_studio::shell::gtk {

namespace {

constexpr const char kWindowTitle[] = "Keyboard Shortcuts";
// Shortcuts per column before the window starts another one: each section's keys fit in two
// columns, so each opens on one page that shows them all.
constexpr int kColumnHeight = 20;

void shortcuts_destroy_cb(GtkWidget*, gpointer data) {
    static_cast<Shell*>(data)->shortcuts_window = nullptr;
}

}  // namespace

GtkWindow* build_shortcuts_window(const std::vector<ShortcutGroup>& groups) {
    auto* window = GTK_WINDOW(
        g_object_new(GTK_TYPE_SHORTCUTS_WINDOW, "title", kWindowTitle, "modal", TRUE, nullptr));
    // One section (a page the window's header chooses) for each page the groups name, in their
    // order. Each part visible before it is added, and the first section named on the window only
    // once it is in: otherwise the window opens on its empty search page.
    std::vector<std::string> names;
    GtkWidget* section = nullptr;
    for (const ShortcutGroup& group : groups) {
        if (names.empty() || group.section != names.back()) {
            names.push_back(group.section);
            section = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION, "section-name",
                                              std::to_string(names.size()).c_str(), "title",
                                              group.section.c_str(), "max-height", kColumnHeight,
                                              "visible", TRUE, nullptr));
            gtk_container_add(GTK_CONTAINER(window), section);
        }
        GtkWidget* box = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "title",
                                                 group.title.c_str(), "visible", TRUE, nullptr));
        for (const Shortcut& shortcut : group.shortcuts)
            gtk_container_add(GTK_CONTAINER(box),
                              GTK_WIDGET(g_object_new(
                                  GTK_TYPE_SHORTCUTS_SHORTCUT, "accelerator", shortcut.keys.c_str(),
                                  "title", shortcut.title.c_str(), "visible", TRUE, nullptr)));
        gtk_container_add(GTK_CONTAINER(section), box);
    }
    g_object_set(window, "section-name", "1", nullptr);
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
