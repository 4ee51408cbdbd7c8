#pragma once

#include <string>
#include <vector>

#include "shell/commands/menu_model.h"

namespace jex_studio::shell {

// One key of the studio and what it does. `keys` is in the menu table's accelerator syntax,
// extended the way a shortcuts window reads it: alternatives are separated by a blank, and keys
// pressed one after the other are joined by '&'.
struct Shortcut {
    std::string keys;
    std::string title;
};

struct ShortcutGroup {
    std::string title;
    std::vector<Shortcut> shortcuts;
    std::string section;  // the page of the window it is on
};

// Every key of the studio, for the shortcuts window: one group per menu of `menu_bar` that has
// items with keys (in menu order, each item with all of its keys), then the commands of the
// command table in no menu, by their groups in the table's order (the page's actions, the
// editor's keys). Each group names its page of the window, in the order of the pages.
std::vector<ShortcutGroup> studio_shortcuts(const std::vector<Menu>& menu_bar);

}  // namespace jex_studio::shell
