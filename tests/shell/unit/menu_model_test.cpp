#include "shell/menu_model.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jex_studio::shell {
namespace {

std::vector<std::string> labels(const Menu& menu) {
    std::vector<std::string> all;
    for (const auto& section : menu.sections)
        for (const auto& item : section)
            all.push_back(item.label);
    return all;
}

TEST(MenuBar, HasTheSixMenusInOrder) {
    const auto bar = default_menu_bar("JEX Studio");
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"JEX Studio", {"About JEX Studio", "Quit JEX Studio"}},
        {"File", {"Open\u2026", "Save", "Save As\u2026", "Close Window"}},
        {"Edit", {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}},
        {"View", {"Toggle Full Screen"}},
        {"Window", {"Minimize", "Maximize", "Close Window"}},
        {"Help", {}},
    };
    ASSERT_EQ(bar.size(), expected.size());
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i].title, expected[i].first);
        EXPECT_EQ(labels(bar[i]), expected[i].second);
    }
}

TEST(MenuBar, FileItemsCarryTheDesktopKeys) {
    const auto bar = default_menu_bar("JEX Studio");
    std::vector<std::string> keys;
    for (const auto& section : bar[1].sections)
        for (const auto& item : section)
            keys.push_back(item.accelerator);
    EXPECT_EQ(keys, (std::vector<std::string>{"<Primary>o", "<Primary>s", "<Shift><Primary>s",
                                              "<Primary>w"}));
}

TEST(MenuBar, LeavesThePageAndEditorKeysAlone) {
    // Keys the page binds, and the editor's own clipboard and undo keys.
    const std::vector<std::string> taken = {
        "<Primary>Return", "<Control>Return", "<Primary>KP_Enter", "<Primary>r",
        "<Control>r",      "<Primary>z",      "<Primary><Shift>z", "<Primary>y",
        "<Primary>x",      "<Primary>c",      "<Primary>v",        "<Primary>a"};
    for (const auto& menu : default_menu_bar("JEX Studio"))
        for (const auto& section : menu.sections)
            for (const auto& item : section) {
                SCOPED_TRACE(item.label);
                EXPECT_EQ(std::count(taken.begin(), taken.end(), item.accelerator), 0);
            }
}

}  // namespace
}  // namespace jex_studio::shell
