// The menu bar: a GMenu built from the portable menu table; each item reports its action to the
// portable shell. Also the window's own commands that the shell may ask for.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtk/gtk_shell.h"
#include "shell/commands/command_table.h"
#include "shell/commands/menu_model.h"

namespace jex_studio::shell::gtk {

namespace {

// Heap data for one action's activate handler, freed by free_activation when the handler is
// disconnected.
struct Activation {
    Shell* shell;
    std::string command;
};

// Turns a menu click or accelerator into the portable shell's menu action, named by the command id
// without the "win." prefix.
void activate_cb(GSimpleAction*, GVariant*, gpointer data) {
    const auto& activation = *static_cast<Activation*>(data);
    activation.shell->events.menu_action(activation.command);
}

void free_activation(gpointer data, GClosure*) {
    delete static_cast<Activation*>(data);
}

// Each menu item's GTK action is named after its command: "win.save".
constexpr std::string_view kActionPrefix = "win.";

// For example, "save" becomes "win.save". This matches the actions added to the window's action
// map in create_menu_bar.
std::string action_name(const std::string& command) {
    return std::string(kActionPrefix) + command;
}

GMenuModel* build_model(Shell& shell) {
    // Three levels: the bar holds one submenu per menu, each submenu holds one section per group,
    // and each section holds the items.
    GMenu* bar = g_menu_new();
    for (const Menu& menu : default_menu_bar(shell.context.product_name)) {
        GMenu* items = g_menu_new();
        for (const auto& section : menu.sections) {
            GMenu* group = g_menu_new();
            for (const MenuItem& item : section) {
                const std::string action = action_name(item.command);
                g_menu_append(group, item.label.c_str(), action.c_str());
                if (!item.accelerator.empty()) {
                    // The first key is the one the menu shows.
                    std::vector<const char*> accels = {item.accelerator.c_str()};
                    for (const auto& other : item.other_accelerators)
                        accels.push_back(other.c_str());
                    // gtk_application_set_accels_for_action needs a NULL-terminated list.
                    accels.push_back(nullptr);
                    gtk_application_set_accels_for_action(shell.app, action.c_str(), accels.data());
                }
            }
            g_menu_append_section(items, nullptr, G_MENU_MODEL(group));
            // The parent menu now references the section, so the local reference is dropped. The
            // same holds for the submenu below.
            g_object_unref(group);
        }
        g_menu_append_submenu(bar, menu.title.c_str(), G_MENU_MODEL(items));
        g_object_unref(items);
    }
    return G_MENU_MODEL(bar);
}

}  // namespace

GtkWidget* create_menu_bar(Shell& shell, GtkWindow* window) {
    // Only commands that appear in some menu get an action. The action is named by the bare id,
    // and the window's action map supplies the "win." prefix.
    for (const Command& command : command_table()) {
        if (command.menus.empty())
            continue;
        GSimpleAction* action = g_simple_action_new(command.id.c_str(), nullptr);
        g_signal_connect_data(action, "activate", G_CALLBACK(activate_cb),
                              new Activation{&shell, command.id}, free_activation, GConnectFlags{});
        g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action));
        g_object_unref(action);
    }
    GMenuModel* model = build_model(shell);
    GtkWidget* bar = gtk_menu_bar_new_from_model(model);
    g_object_unref(model);
    return bar;
}

std::optional<std::string> menu_command_of_key(Shell& shell, const GdkEventKey* event) {
    // Lock and other non-default modifiers are masked off, and the keyval is lowered, so the key
    // is looked up the same way it was registered.
    const auto modifiers =
        static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    const guint key = gdk_keyval_to_lower(event->keyval);
    // A key typed with Shift may name its accelerator without it: Ctrl+? is Ctrl+Shift+slash.
    for (const auto mods : {modifiers, static_cast<GdkModifierType>(modifiers & ~GDK_SHIFT_MASK)}) {
        gchar* accelerator = gtk_accelerator_name(key, mods);
        gchar** actions = gtk_application_get_actions_for_accel(shell.app, accelerator);
        g_free(accelerator);
        std::optional<std::string> found;
        // Only the first action bound to the accelerator is considered, and only if it is one of
        // the window's menu actions; the prefix is stripped before returning.
        if (actions != nullptr && actions[0] != nullptr &&
            std::string_view(actions[0]).starts_with(kActionPrefix))
            found = actions[0] + kActionPrefix.size();
        g_strfreev(actions);
        if (found)
            return found;
    }
    return std::nullopt;
}

// Command ids not in the table below do nothing here.
void execute_editing_command(Shell& shell, const std::string& command) {
    if (shell.web_view == nullptr)
        return;
    // The engine's editing commands behind the web engine's rows of the command table.
    constexpr std::pair<std::string_view, const char*> kEngineCommands[] = {
        {"cut", WEBKIT_EDITING_COMMAND_CUT},
        {"copy", WEBKIT_EDITING_COMMAND_COPY},
        {"paste", WEBKIT_EDITING_COMMAND_PASTE},
        {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
    for (const auto& [name, engine_command] : kEngineCommands)
        if (command == name)
            webkit_web_view_execute_editing_command(shell.web_view, engine_command);
}

void toggle_fullscreen(Shell& shell) {
    if (shell.window == nullptr)
        return;
    // Relies on shell.fullscreen being kept up to date elsewhere. It is not asked of the window
    // here.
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
    // The about dialog takes a NULL-terminated list of authors; here it holds the package's single
    // authors string.
    const char* authors[] = {package.authors.c_str(), nullptr};
    gtk_show_about_dialog(shell.window, "program-name", package.name.c_str(), "version",
                          version.c_str(), "comments", package.description.c_str(), "authors",
                          authors, "logo", gtk_window_get_icon(shell.window), nullptr);
}

}  // namespace jex_studio::shell::gtk
