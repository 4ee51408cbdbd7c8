#include "shell/commands/shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jex_studio::shell {
namespace {

std::vector<std::string> titles(const std::vector<ShortcutGroup>& groups) {
    std::vector<std::string> all;
    for (const auto& group : groups)
        all.push_back(group.title);
    return all;
}

// Matches the whole keys string, so a shortcut with several keys must be looked up by all of them,
// space separated, in their order.
const Shortcut* find_keys(const std::vector<ShortcutGroup>& groups, const std::string& keys) {
    for (const auto& group : groups)
        for (const auto& shortcut : group.shortcuts)
            if (shortcut.keys == keys)
                return &shortcut;
    return nullptr;
}

TEST(Shortcuts, GroupsFollowTheMenusWithKeysThenThePageKeys) {
    // Window is missing from the expected titles because none of its items has a key.
    const auto groups = studio_shortcuts(default_menu_bar("JEX Studio"));
    // Window has no item with a key, so it has no group.
    EXPECT_EQ(titles(groups),
              (std::vector<std::string>{"JEX Studio", "File", "Edit", "View", "Help", "Actions",
                                        "Editor", "Completion list", "Moving and selecting"}));
}

TEST(Shortcuts, ListEveryKeyOfTheStudio) {
    const auto groups = studio_shortcuts(default_menu_bar("JEX Studio"));
    // Each pair is the full keys string and the expected title; the shown accelerator comes first,
    // its other accelerators follow.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"<Primary>o", "Open"},
        {"<Shift><Primary>s", "Save As"},
        {"<Primary>q", "Quit JEX Studio"},
        {"<Primary>z", "Undo"},
        {"<Primary><Shift>z <Primary>y", "Redo"},
        {"<Primary>plus <Primary>equal <Primary>KP_Add", "Zoom In"},
        {"<Primary>minus <Primary>KP_Subtract", "Zoom Out"},
        {"<Primary>0 <Primary>KP_0", "Normal Size"},
        {"F11", "Toggle Full Screen"},
        {"<Primary>question", "Keyboard Shortcuts"},
        {"<Primary>Return", "Encode"},
        {"<Primary>r", "Run"},
        {"Tab", "Insert one level of indentation, or indent the selected lines"},
        {"<Shift><Primary>k", "Delete the lines"},
        {"<Shift>Tab <Primary>bracketleft", "Take one level of indentation off"},
        {"<Primary>Home", "Start of the text (with Shift: select)"},
        {"<Primary>slash", "Comment or uncomment the lines"},
        {"<Alt>Up", "Move the lines up"},
        {"<Primary>d", "Select the next occurrence of the selection"},
        {"<Primary>space", "Complete the word (keywords and words of the text)"},
        {"Escape&Tab", "Move the focus out of the editor (Escape, then Tab)"},
        {"F8", "Go to the next error location"},
        {"<Shift>F8", "Go to the previous error location"},
    };
    for (const auto& [keys, title] : expected) {
        const Shortcut* shortcut = find_keys(groups, keys);
        ASSERT_NE(shortcut, nullptr) << keys;
        EXPECT_EQ(shortcut->title, title) << keys;
    }
}

TEST(Shortcuts, FollowTheMenuTableItIsGiven) {
    // An item added to the table shows without further work; an item without a key does not.
    auto bar = default_menu_bar("JEX Studio");
    // bar[2] is Edit; the added section holds one item with a key and one whose key is empty,
    // which must not be listed.
    bar[2].sections.push_back(
        {{"Find\u2026", "select-all", "<Primary>f"}, {"Nothing", "select-all", ""}});
    const auto groups = studio_shortcuts(bar);
    const Shortcut* find = find_keys(groups, "<Primary>f");
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->title, "Find");
    for (const auto& group : groups)
        for (const auto& shortcut : group.shortcuts)
            EXPECT_NE(shortcut.title, "Nothing");
}

// A key does one thing where it is pressed: the completion list, while open, takes the arrows,
// Enter and Escape from the editor, so those two groups may share keys; no other two may.
TEST(Shortcuts, NoKeyIsListedTwiceInOnePlace) {
    std::vector<std::string> keys;
    // The completion list may share keys with the editor, so its group is skipped; every other key
    // is gathered for the duplicate check.
    for (const auto& group : studio_shortcuts(default_menu_bar("JEX Studio"))) {
        if (group.title == "Completion list")
            continue;
        for (const auto& shortcut : group.shortcuts) {
            std::string_view all = shortcut.keys;
            // Splits on spaces: "<Primary><Shift>z <Primary>y" gives two keys; with no blank left,
            // the rest is one key and is removed whole, ending the loop.
            while (!all.empty()) {
                const auto blank = all.find(' ');
                keys.emplace_back(all.substr(0, blank));
                all.remove_prefix(blank == std::string_view::npos ? all.size() : blank + 1);
            }
        }
    }
    // Sorting puts equal keys side by side, so adjacent_find finds any key listed twice.
    std::sort(keys.begin(), keys.end());
    const auto twice = std::adjacent_find(keys.begin(), keys.end());
    EXPECT_EQ(twice, keys.end()) << *twice;
}

}  // namespace
}  // namespace jex_studio::shell
