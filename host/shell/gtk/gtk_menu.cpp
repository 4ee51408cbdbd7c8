// The menu bar: a GMenu built from the portable menu table; each item reports its action to the
// portable shell. Also the window's own commands that the shell may ask for.

#include <string>
#include <string_view>
#include <vector>

#include "gtk/gtk_shell.h"
#include "shell/menu_model.h"

namespace jex_studio::shell::gtk {

namespace {

// The menu's items, by the names GTK's actions carry ("win.NAME" in the menu).
struct ActionBinding {
    MenuAction action;
    const char* name;
};

constexpr ActionBinding kBindings[] = {
    {MenuAction::About, "about"},
    {MenuAction::Quit, "quit"},
    {MenuAction::Open, "open"},
    {MenuAction::Save, "save"},
    {MenuAction::SaveAs, "save-as"},
    {MenuAction::CloseWindow, "close"},
    {MenuAction::Undo, "undo"},
    {MenuAction::Redo, "redo"},
    {MenuAction::Cut, "cut"},
    {MenuAction::Copy, "copy"},
    {MenuAction::Paste, "paste"},
    {MenuAction::SelectAll, "select-all"},
    {MenuAction::Find, "find"},
    {MenuAction::FindNext, "find-next"},
    {MenuAction::FindPrevious, "find-previous"},
    {MenuAction::Replace, "replace"},
    {MenuAction::GoToLine, "go-to-line"},
    {MenuAction::ZoomIn, "zoom-in"},
    {MenuAction::ZoomOut, "zoom-out"},
    {MenuAction::ZoomReset, "zoom-reset"},
    {MenuAction::ToggleFullScreen, "fullscreen"},
    {MenuAction::Minimize, "minimize"},
    {MenuAction::Maximize, "maximize"},
    {MenuAction::KeyboardShortcuts, "shortcuts"},
};

struct Activation {
    Shell* shell;
    MenuAction action;
};

void activate_cb(GSimpleAction*, GVariant*, gpointer data) {
    const auto& activation = *static_cast<Activation*>(data);
    activation.shell->events.menu_action(activation.action);
}

void free_activation(gpointer data, GClosure*) {
    delete static_cast<Activation*>(data);
}

std::string action_name(MenuAction action) {
    for (const auto& binding : kBindings)
        if (binding.action == action)
            return std::string("win.") + binding.name;
    return {};
}

GMenuModel* build_model(Shell& shell) {
    GMenu* bar = g_menu_new();
    for (const Menu& menu : default_menu_bar(shell.context.product_name)) {
        GMenu* items = g_menu_new();
        for (const auto& section : menu.sections) {
            GMenu* group = g_menu_new();
            for (const MenuItem& item : section) {
                const std::string action = action_name(item.action);
                g_menu_append(group, item.label.c_str(), action.c_str());
                if (!item.accelerator.empty()) {
                    // The first key is the one the menu shows.
                    std::vector<const char*> accels = {item.accelerator.c_str()};
                    for (const auto& other : item.other_accelerators)
                        accels.push_back(other.c_str());
                    accels.push_back(nullptr);
                    gtk_application_set_accels_for_action(shell.app, action.c_str(), accels.data());
                }
            }
            g_menu_append_section(items, nullptr, G_MENU_MODEL(group));
            g_object_unref(group);
        }
        g_menu_append_submenu(bar, menu.title.c_str(), G_MENU_MODEL(items));
        g_object_unref(items);
    }
    return G_MENU_MODEL(bar);
}

}  // namespace

GtkWidget* create_menu_bar(Shell& shell, GtkWindow* window) {
    for (const auto& binding : kBindings) {
        GSimpleAction* action = g_simple_action_new(binding.name, nullptr);
        g_signal_connect_data(action, "activate", G_CALLBACK(activate_cb),
                              new Activation{&shell, binding.action}, free_activation,
                              GConnectFlags{});
        g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action));
        g_object_unref(action);
    }
    GMenuModel* model = build_model(shell);
    GtkWidget* bar = gtk_menu_bar_new_from_model(model);
    g_object_unref(model);
    return bar;
}

std::optional<MenuAction> menu_action_of_key(Shell& shell, const GdkEventKey* event) {
    const auto modifiers =
        static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    const guint key = gdk_keyval_to_lower(event->keyval);
    // A key typed with Shift may name its accelerator without it: Ctrl+? is Ctrl+Shift+slash.
    for (const auto mods : {modifiers, static_cast<GdkModifierType>(modifiers & ~GDK_SHIFT_MASK)}) {
        gchar* accelerator = gtk_accelerator_name(key, mods);
        gchar** actions = gtk_application_get_actions_for_accel(shell.app, accelerator);
        g_free(accelerator);
        std::optional<MenuAction> found;
        if (actions != nullptr && actions[0] != nullptr)
            for (const auto& binding : kBindings)
                if (std::string("win.") + binding.name == actions[0])
                    found = binding.action;
        g_strfreev(actions);
        if (found)
            return found;
    }
    return std::nullopt;
}

void execute_editing_command(Shell& shell, MenuAction action) {
    if (shell.web_view == nullptr)
        return;
    const char* command = nullptr;
    switch (action) {
        case MenuAction::Undo:
            command = WEBKIT_EDITING_COMMAND_UNDO;
            break;
        case MenuAction::Redo:
            command = WEBKIT_EDITING_COMMAND_REDO;
            break;
        case MenuAction::Cut:
            command = WEBKIT_EDITING_COMMAND_CUT;
            break;
        case MenuAction::Copy:
            command = WEBKIT_EDITING_COMMAND_COPY;
            break;
        case MenuAction::Paste:
            command = WEBKIT_EDITING_COMMAND_PASTE;
            break;
        case MenuAction::SelectAll:
            command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
            break;
        default:
            return;
    }
    webkit_web_view_execute_editing_command(shell.web_view, command);
}

void toggle_fullscreen(Shell& shell) {
    if (shell.window == nullptr)
        return;
    if (shell.fullscreen)
        gtk_window_unfullscreen(shell.window);
    else
        gtk_window_fullscreen(shell.window);
}

void minimize(Shell& shell) {
    if (shell.window != nullptr)
        gtk_window_iconify(shell.window);
}

void toggle_maximized(Shell& shell) {
    if (shell.window == nullptr)
        return;
    if (gtk_window_is_maximized(shell.window))
        gtk_window_unmaximize(shell.window);
    else
        gtk_window_maximize(shell.window);
}

void show_about(Shell& shell) {
    const PackageInfo& package = shell.context.package;
    const std::string version = package.version.to_string();
    const char* authors[] = {package.authors.c_str(), nullptr};
    gtk_show_about_dialog(shell.window, "program-name", package.name.c_str(), "version",
                          version.c_str(), "comments", package.description.c_str(), "authors",
                          authors, "logo", gtk_window_get_icon(shell.window), nullptr);
}

}  // namespace jex_studio::shell::gtk
