#include "shell/commands/menu_model.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jex_studio::shell {
namespace {

// Sections are flattened in order, so the comparison checks item order but not where one section
// ends and the next begins.
std::vector<std::string> labels(const Menu& menu) {
    std::vector<std::string> all;
    for (const auto& section : menu.sections)
        for (const auto& item : section)
            all.push_back(item.label);
    return all;
}

TEST(MenuBar, HasTheSixMenusInOrder) {
    // The product name given here becomes the first menu's title and appears in its About and Quit
    // labels.
    const auto bar = default_menu_bar("JEX Studio");
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"JEX Studio", {"About JEX Studio", "Quit JEX Studio"}},
        {"File", {"Open\u2026", "Save", "Save As\u2026", "Close Window"}},
        {"Edit",
         {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Find\u2026", "Find Next",
          "Find Previous", "Replace\u2026", "Go to Line\u2026"}},
        {"View", {"Zoom In", "Zoom Out", "Normal Size", "Toggle Full Screen"}},
        {"Window", {"Minimize", "Maximize", "Close Window"}},
        {"Help", {"Keyboard Shortcuts"}},
    };
    // Asserted rather than expected because the loop below indexes both vectors by the same i.
    ASSERT_EQ(bar.size(), expected.size());
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i].title, expected[i].first);
        EXPECT_EQ(labels(bar[i]), expected[i].second);
    }
}

TEST(MenuBar, FileItemsCarryTheDesktopKeys) {
    const auto bar = default_menu_bar("JEX Studio");
    std::vector<std::string> keys;
    // bar[1] is the File menu, by the order the previous test checks.
    for (const auto& section : bar[1].sections)
        for (const auto& item : section)
            keys.push_back(item.accelerator);
    EXPECT_EQ(keys, (std::vector<std::string>{"<Primary>o", "<Primary>s", "<Shift><Primary>s",
                                              "<Primary>w"}));
}

// Every key of the item, the one the menu shows first.
std::vector<std::string> keys(const MenuItem& item) {
    std::vector<std::string> all;
    // An empty accelerator means the item has no shown key; it is left out so such an item gives
    // an empty list, not one empty string.
    if (!item.accelerator.empty())
        all.push_back(item.accelerator);
    // Other accelerators follow the shown one in their table order, which the expected lists below
    // rely on.
    all.insert(all.end(), item.other_accelerators.begin(), item.other_accelerators.end());
    return all;
}

// Returns the first item with that label in the first menu with that title, or nullptr; the
// pointer points into bar and is valid only while bar lives.
const MenuItem* find_item(const std::vector<Menu>& bar, const std::string& menu_title,
                          const std::string& label) {
    for (const auto& menu : bar)
        if (menu.title == menu_title)
            for (const auto& section : menu.sections)
                for (const auto& item : section)
                    if (item.label == label)
                        return &item;
    return nullptr;
}

TEST(MenuBar, LeavesThePageAndEngineKeysAlone) {
    // Keys the page binds, and the clipboard keys the engine handles in the page itself.
    const std::vector<std::string> taken = {
        "<Primary>Return", "<Control>Return", "<Primary>KP_Enter", "<Primary>r", "<Control>r",
        "<Primary>x",      "<Primary>c",      "<Primary>v",        "<Primary>a"};
    // Checks every key of every item, the other accelerators as well as the shown one.
    for (const auto& menu : default_menu_bar("JEX Studio"))
        for (const auto& section : menu.sections)
            for (const auto& item : section)
                for (const auto& key : keys(item)) {
                    // Names the item in any failure, since the key alone does not say which item
                    // carries it.
                    SCOPED_TRACE(item.label);
                    EXPECT_EQ(std::count(taken.begin(), taken.end(), key), 0);
                }
}

TEST(MenuBar, UndoAndRedoHaveTheCommonKeys) {
    // The engine leaves these keys to the application; without them the editor cannot undo.
    const auto bar = default_menu_bar("JEX Studio");
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Undo", {"<Primary>z"}},
        {"Redo", {"<Primary><Shift>z", "<Primary>y"}},
    };
    for (const auto& [label, accelerators] : expected) {
        const MenuItem* item = find_item(bar, "Edit", label);
        // Stops this case before the null pointer would be dereferenced below.
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(keys(*item), accelerators) << label;
    }
}

TEST(MenuBar, TheEditorsFindItemsHaveTheirKeys) {
    const auto bar = default_menu_bar("JEX Studio");
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Find\u2026", {"<Primary>f"}},       {"Find Next", {"F3"}},
        {"Find Previous", {"<Shift>F3"}},     {"Replace\u2026", {"<Primary>h"}},
        {"Go to Line\u2026", {"<Primary>g"}},
    };
    for (const auto& [label, accelerators] : expected) {
        const MenuItem* item = find_item(bar, "Edit", label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(keys(*item), accelerators) << label;
    }
}

TEST(MenuBar, ZoomHasTheCommonKeysWithTheKeypadsToo) {
    const auto bar = default_menu_bar("JEX Studio");
    // For each item the first key listed is the one the menu shows; the keypad keys come after it
    // as other accelerators.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Zoom In", {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add"}},
        {"Zoom Out", {"<Primary>minus", "<Primary>KP_Subtract"}},
        {"Normal Size", {"<Primary>0", "<Primary>KP_0"}},
    };
    for (const auto& [label, accelerators] : expected) {
        const MenuItem* item = find_item(bar, "View", label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(keys(*item), accelerators) << label;
    }
}

}  // namespace
}  // namespace jex_studio::shell
