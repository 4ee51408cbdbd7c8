#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jex_studio::shell {

// What a menu item does; each backend maps these onto its own toolkit.
enum class MenuAction {
    About,
    Quit,
    Open,
    Save,
    SaveAs,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Minimize,
    Maximize,
};

struct MenuItem {
    std::string label;
    MenuAction action;
    // Empty, or a key in GTK accelerator syntax. Only keys the page never uses: Ctrl+Enter and
    // Ctrl+R belong to the page, and the editor keeps its own clipboard and undo keys, so the
    // Edit items carry none.
    std::string accelerator;
};

struct Menu {
    std::string title;
    std::vector<std::vector<MenuItem>> sections;  // separators go between sections
};

// The application menu (titled with the product name), File, Edit, View, Window and Help.
std::vector<Menu> default_menu_bar(std::string_view product_name);

}  // namespace jex_studio::shell
