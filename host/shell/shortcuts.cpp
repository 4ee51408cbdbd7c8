#include "shell/shortcuts.h"

#include <string_view>

namespace jex_studio::shell {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Keys that no menu item carries: the page's own (src/main.js) and those of the shell's page
// scripts (editor_keys.js, diagnostic_links.js). Change them here when those scripts change.
const std::vector<ShortcutGroup>& page_key_groups() {
    static const std::vector<ShortcutGroup> groups = {
        {"Actions", {{"<Primary>Return", "Encode"}, {"<Primary>r", "Run"}}},
        {"Editor",
         {{"Tab", "Indent the line or the selected lines"},
          {"<Shift>Tab", "Take one level of indentation off"},
          {"Return", "New line, keeping the indentation"},
          {"braceright", "At the start of a line, take one level off"},
          {"Escape&Tab", "Move the focus out of the editor (Escape, then Tab)"}}},
        {"Diagnostics",
         {{"F8", "Go to the next error location"},
          {"<Shift>F8", "Go to the previous error location"}}},
    };
    return groups;
}

// "Open…" reads as "Open" beside its key.
std::string title_of(const MenuItem& item) {
    std::string_view label = item.label;
    if (label.size() >= kEllipsis.size() &&
        label.substr(label.size() - kEllipsis.size()) == kEllipsis)
        label.remove_suffix(kEllipsis.size());
    return std::string(label);
}

std::string keys_of(const MenuItem& item) {
    std::string keys = item.accelerator;
    for (const auto& other : item.other_accelerators)
        keys += " " + other;
    return keys;
}

}  // namespace

std::vector<ShortcutGroup> studio_shortcuts(const std::vector<Menu>& menu_bar) {
    std::vector<ShortcutGroup> groups;
    for (const Menu& menu : menu_bar) {
        ShortcutGroup group{menu.title, {}};
        for (const auto& section : menu.sections)
            for (const MenuItem& item : section)
                if (!item.accelerator.empty())
                    group.shortcuts.push_back({keys_of(item), title_of(item)});
        if (!group.shortcuts.empty())
            groups.push_back(std::move(group));
    }
    const auto& page = page_key_groups();
    groups.insert(groups.end(), page.begin(), page.end());
    return groups;
}

}  // namespace jex_studio::shell
