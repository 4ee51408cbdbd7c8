#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jex_studio::shell {

struct MenuItem {
    std::string label;
    std::string command;  // the id in the command table; each backend maps it onto its toolkit
    // Empty, or a key in GTK accelerator syntax; the menu shows this one. Only keys the page
    // never uses: Ctrl+Enter and Ctrl+R belong to the page. The web engine handles the clipboard
    // keys in the page itself, but leaves undo and redo to the application, so of the editing
    // items only Undo and Redo carry keys; the editor's find items carry theirs.
    std::string accelerator;
    // Further keys for the same command, not shown in the menu.
    std::vector<std::string> other_accelerators{};
};

struct Menu {
    std::string title;
    std::vector<std::vector<MenuItem>> sections;  // separators go between sections
};

// The menus of the command table: the application menu (titled with the product name), File,
// Edit, View, Window and Help.
std::vector<Menu> default_menu_bar(std::string_view product_name);

}  // namespace jex_studio::shell
