/*
 * Assembles the shortcuts window's groups from a menu bar that is already built, plus the command
 * table's commands that sit in no menu. Each group carries the title of the window page that lists
 * it.
 */
#include "shell/commands/shortcuts.h"

#include <algorithm>
#include <string_view>

#include "shell/commands/command_table.h"

namespace jex_studio::shell {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The title of the window's page that shows `group`; the groups of the menus are "@menus".
constexpr std::string_view kMenuGroups = "@menus";

// The first section that lists the group wins. A group that no section lists falls to the last
// section, and with no sections at all the page title is empty.
std::string section_of(std::string_view group) {
    for (const ShortcutSection& section : shortcut_sections())
        if (std::find(section.groups.begin(), section.groups.end(), group) != section.groups.end())
            return section.title;
    return shortcut_sections().empty() ? std::string() : shortcut_sections().back().title;
}

// The commands that no menu item carries, by their groups, in the table's order.
std::vector<ShortcutGroup> groups_outside_menus() {
    std::vector<ShortcutGroup> groups;
    for (const Command& command : command_table()) {
        // A command in a menu is covered by its menu's group, and a command without keys has
        // nothing to show.
        if (!command.menus.empty() || command.keys.empty())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ShortcutGroup& g) { return g.title == command.group; });
        // Groups appear in the order of their first command in the table, and later commands join
        // the existing group.
        if (group == groups.end())
            group = groups.insert(groups.end(), {command.group, {}, section_of(command.group)});
        std::string keys;
        for (const std::string& key : command.keys)
            keys += (keys.empty() ? "" : " ") + accelerator_of(key);
        group->shortcuts.push_back({keys, command.title});
    }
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
    // An item with keys "<Primary>z" and other "<Primary>y" gives "<Primary>z <Primary>y".
    std::string keys = item.accelerator;
    for (const auto& other : item.other_accelerators)
        keys += " " + other;
    return keys;
}

}  // namespace

std::vector<ShortcutGroup> studio_shortcuts(const std::vector<Menu>& menu_bar) {
    std::vector<ShortcutGroup> groups;
    for (const Menu& menu : menu_bar) {
        ShortcutGroup group{menu.title, {}, section_of(kMenuGroups)};
        for (const auto& section : menu.sections)
            for (const MenuItem& item : section)
                if (!item.accelerator.empty())
                    group.shortcuts.push_back({keys_of(item), title_of(item)});
        if (!group.shortcuts.empty())
            groups.push_back(std::move(group));
    }
    const auto page = groups_outside_menus();
    groups.insert(groups.end(), page.begin(), page.end());
    return groups;
}

}  // namespace jex_studio::shell
