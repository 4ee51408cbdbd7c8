#pragma once

#include <string>
#include <vector>

#include "shell/menu_model.h"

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
};

// Every key of the studio, for the shortcuts window: one group per menu of `menu_bar` that has
// items with keys (in menu order, each item with all of its keys), then the keys that the page
// and the editor handle themselves: the actions and the editor's key table.
std::vector<ShortcutGroup> studio_shortcuts(const std::vector<Menu>& menu_bar);

}  // namespace jex_studio::shell
