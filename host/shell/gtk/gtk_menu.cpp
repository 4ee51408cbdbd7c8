// The menu bar: a GMenu built from the portable menu table, with actions on the window.

#include <string>
#include <string_view>
#include <vector>

#include "gtk/gtk_shell.h"
#include "shell/bridge_protocol.h"
#include "shell/editor_commands.h"
#include "shell/menu_model.h"

namespace jex_studio::shell::gtk {

namespace {

Shell& shell_of(gpointer data) {
    return *static_cast<Shell*>(data);
}

void editing(gpointer data, const char* command) {
    if (auto* view = shell_of(data).web_view)
        webkit_web_view_execute_editing_command(view, command);
}

void about_cb(GSimpleAction*, GVariant*, gpointer data) {
    Shell& shell = shell_of(data);
    const PackageInfo& package = shell.context.package;
    const std::string version = package.version.to_string();
    const char* authors[] = {package.authors.c_str(), nullptr};
    gtk_show_about_dialog(shell.window, "program-name", package.name.c_str(), "version",
                          version.c_str(), "comments", package.description.c_str(), "authors",
                          authors, "logo", gtk_window_get_icon(shell.window), nullptr);
}

void quit_cb(GSimpleAction*, GVariant*, gpointer data) {
    quit_guarded(shell_of(data));
}

void open_cb(GSimpleAction*, GVariant*, gpointer data) {
    open_document(shell_of(data));
}
void save_cb(GSimpleAction*, GVariant*, gpointer data) {
    save_document(shell_of(data));
}
void save_as_cb(GSimpleAction*, GVariant*, gpointer data) {
    save_document_as(shell_of(data));
}

void close_cb(GSimpleAction*, GVariant*, gpointer data) {
    if (auto* window = shell_of(data).window)
        gtk_window_close(window);
}

void text_field_focused_cb(GObject* source, GAsyncResult* result, gpointer command) {
    // The pending call holds a reference to the view, so it is still alive here.
    auto* view = WEBKIT_WEB_VIEW(source);
    JSCValue* focused = webkit_web_view_evaluate_javascript_finish(view, result, nullptr);
    if (focused == nullptr)
        return;
    if (jsc_value_to_boolean(focused))
        webkit_web_view_execute_editing_command(view, static_cast<const char*>(command));
    g_object_unref(focused);
}

// Undo and Redo act only when the page's script says they may (see editor_commands.h).
void text_editing(gpointer data, MenuAction action, const char* command) {
    auto* view = shell_of(data).web_view;
    if (view == nullptr)
        return;
    const std::string world(kBridgeWorldName);
    const std::string_view test = may_edit_script(action);
    // `command` is one of WebKit's static command names.
    webkit_web_view_evaluate_javascript(view, test.data(), static_cast<gssize>(test.size()),
                                        world.c_str(), nullptr, nullptr, text_field_focused_cb,
                                        const_cast<char*>(command));
}

void undo_cb(GSimpleAction*, GVariant*, gpointer data) {
    text_editing(data, MenuAction::Undo, WEBKIT_EDITING_COMMAND_UNDO);
}
void redo_cb(GSimpleAction*, GVariant*, gpointer data) {
    text_editing(data, MenuAction::Redo, WEBKIT_EDITING_COMMAND_REDO);
}
void cut_cb(GSimpleAction*, GVariant*, gpointer data) {
    editing(data, WEBKIT_EDITING_COMMAND_CUT);
}
void copy_cb(GSimpleAction*, GVariant*, gpointer data) {
    editing(data, WEBKIT_EDITING_COMMAND_COPY);
}
void paste_cb(GSimpleAction*, GVariant*, gpointer data) {
    editing(data, WEBKIT_EDITING_COMMAND_PASTE);
}
void select_all_cb(GSimpleAction*, GVariant*, gpointer data) {
    editing(data, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

// The editor's find bar lives in the shell's page scripts (find_bar.js), in the shell's world.
void find_bar(gpointer data, MenuAction action) {
    auto* view = shell_of(data).web_view;
    if (view == nullptr)
        return;
    const std::string world(kBridgeWorldName);
    const std::string_view code = find_bar_script(action);
    webkit_web_view_evaluate_javascript(view, code.data(), static_cast<gssize>(code.size()),
                                        world.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void find_cb(GSimpleAction*, GVariant*, gpointer data) {
    find_bar(data, MenuAction::Find);
}
void find_next_cb(GSimpleAction*, GVariant*, gpointer data) {
    find_bar(data, MenuAction::FindNext);
}
void find_previous_cb(GSimpleAction*, GVariant*, gpointer data) {
    find_bar(data, MenuAction::FindPrevious);
}
void replace_cb(GSimpleAction*, GVariant*, gpointer data) {
    find_bar(data, MenuAction::Replace);
}
void go_to_line_cb(GSimpleAction*, GVariant*, gpointer data) {
    find_bar(data, MenuAction::GoToLine);
}

void fullscreen_cb(GSimpleAction*, GVariant*, gpointer data) {
    Shell& shell = shell_of(data);
    if (shell.window == nullptr)
        return;
    if (shell.fullscreen)
        gtk_window_unfullscreen(shell.window);
    else
        gtk_window_fullscreen(shell.window);
}

void minimize_cb(GSimpleAction*, GVariant*, gpointer data) {
    if (auto* window = shell_of(data).window)
        gtk_window_iconify(window);
}

void maximize_cb(GSimpleAction*, GVariant*, gpointer data) {
    auto* window = shell_of(data).window;
    if (window == nullptr)
        return;
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

void shortcuts_cb(GSimpleAction*, GVariant*, gpointer data) {
    show_shortcuts(shell_of(data));
}

struct ActionBinding {
    MenuAction action;
    const char* name;  // "win.NAME" in the menu
    void (*activate)(GSimpleAction*, GVariant*, gpointer);
};

constexpr ActionBinding kBindings[] = {
    {MenuAction::About, "about", about_cb},
    {MenuAction::Quit, "quit", quit_cb},
    {MenuAction::Open, "open", open_cb},
    {MenuAction::Save, "save", save_cb},
    {MenuAction::SaveAs, "save-as", save_as_cb},
    {MenuAction::CloseWindow, "close", close_cb},
    {MenuAction::Undo, "undo", undo_cb},
    {MenuAction::Redo, "redo", redo_cb},
    {MenuAction::Cut, "cut", cut_cb},
    {MenuAction::Copy, "copy", copy_cb},
    {MenuAction::Paste, "paste", paste_cb},
    {MenuAction::SelectAll, "select-all", select_all_cb},
    {MenuAction::Find, "find", find_cb},
    {MenuAction::FindNext, "find-next", find_next_cb},
    {MenuAction::FindPrevious, "find-previous", find_previous_cb},
    {MenuAction::Replace, "replace", replace_cb},
    {MenuAction::GoToLine, "go-to-line", go_to_line_cb},
    {MenuAction::ToggleFullScreen, "fullscreen", fullscreen_cb},
    {MenuAction::Minimize, "minimize", minimize_cb},
    {MenuAction::Maximize, "maximize", maximize_cb},
    {MenuAction::KeyboardShortcuts, "shortcuts", shortcuts_cb},
};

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
        g_signal_connect(action, "activate", G_CALLBACK(binding.activate), &shell);
        g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action));
        g_object_unref(action);
    }
    GMenuModel* model = build_model(shell);
    GtkWidget* bar = gtk_menu_bar_new_from_model(model);
    g_object_unref(model);
    return bar;
}

}  // namespace jex_studio::shell::gtk
