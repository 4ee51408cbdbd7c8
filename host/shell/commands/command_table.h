#pragma once

// The studio's commands, each once (host/shell/commands/commands.json, compiled in at build time):
// the menus, the window's keys, the shortcuts window and the order of keys between the window and
// the page all come from this table, and the editor binds its keymap from the same file.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jex_studio::shell {

// Who acts on a command.
enum class CommandOwner {
    Host,       // the studio itself (Studio::menu_action)
    Editor,     // the editor component, which binds the keys and runs it when the menu asks
    WebEngine,  // the engine's own editing command where the focus is
    Page,       // the page's own script; no menu item
};

struct MenuPlace {
    std::string menu;  // a title of the table's menus, "@product" for the product's name
    std::size_t section = 0;
};

struct Command {
    std::string id;
    std::string label;  // the menu's text; empty for a command in no menu
    std::string title;  // the shortcuts window's text
    CommandOwner owner = CommandOwner::Host;
    std::vector<std::string> keys;  // the editor's notation: "Mod-Shift-z", "F8", "Escape Tab"
    std::string shift;              // the command Shift with each key runs, if any
    std::vector<MenuPlace> menus;
    std::string group;  // the shortcuts window's group of a command in no menu
    bool bound = true;  // false: the editor does it by itself, no key is bound
};

// A page of the shortcuts window and the groups it shows ("@menus": the menus' groups).
struct ShortcutSection {
    std::string title;
    std::vector<std::string> groups;
};

// The table as the build embedded it.
std::string_view command_table_text();

// The table, read once. The menus' titles in order are menu_titles().
std::span<const Command> command_table();
const std::vector<std::string>& menu_titles();
const std::vector<ShortcutSection>& shortcut_sections();
// The command named `id`, or nullptr.
const Command* find_command(std::string_view id);

// The key in GTK's accelerator notation ("<Primary><Shift>z"), which the menus and the
// shortcuts window use; a sequence of keys joins them with "&".
std::string accelerator_of(std::string_view key);

}  // namespace jex_studio::shell
