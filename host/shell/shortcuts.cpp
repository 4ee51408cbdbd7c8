#include "shell/shortcuts.h"

#include <string_view>

#include "shell/editor_keys.h"

namespace jex_studio::shell {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Keys that no menu item carries: the page's own (src/main.js), then the editor's from the table
// it binds them from (editor/keys.json), without those the Edit menu lists already.
std::vector<ShortcutGroup> page_key_groups() {
    std::vector<ShortcutGroup> groups = {
        {"Actions", {{"<Primary>Return", "Encode"}, {"<Primary>r", "Run"}}}, {"Editor", {}}};
    for (const EditorKey& key : editor_key_table())
        if (!key.menu)
            groups.back().shortcuts.push_back({accelerator_of(key.key), std::string(key.title)});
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
    const auto page = page_key_groups();
    groups.insert(groups.end(), page.begin(), page.end());
    return groups;
}

}  // namespace jex_studio::shell
