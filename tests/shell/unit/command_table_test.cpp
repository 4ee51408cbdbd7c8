/*
 * Unit tests for the shell's command table and its key-notation conversion. The first test walks
 * every entry that command_table() returns and checks the rules each entry must keep, which depend
 * on where the command is placed. It then checks lookup by id with find_command. The second test
 * converts key strings with accelerator_of and compares each result with the expected accelerator
 * text.
 */
#include "shell/commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace jex_studio::shell {
namespace {

TEST(CommandTable, EachCommandOnceWithWhatItsPlaceNeeds) {
    std::set<std::string> ids;
    for (const Command& command : command_table()) {
        SCOPED_TRACE(command.id);
        // std::set::insert sets .second to false when the id is already in the set, so a repeated
        // id fails here with "listed twice".
        EXPECT_TRUE(ids.insert(command.id).second) << "listed twice";
        EXPECT_FALSE(command.title.empty());
        // A menu item has a label; anything else is listed under a group of the shortcuts window.
        EXPECT_EQ(command.menus.empty(), command.label.empty());
        // Having menu places and having a shortcuts group are exclusive: an entry with no menu
        // place must name a group, and one with a menu place must not.
        EXPECT_EQ(command.menus.empty(), !command.group.empty());
        for (const MenuPlace& place : command.menus)
            EXPECT_NE(std::find(menu_titles().begin(), menu_titles().end(), place.menu),
                      menu_titles().end())
                << place.menu;
        // The page's keys and the editor's own have no menu item to reach them otherwise.
        if (command.owner == CommandOwner::Page || command.menus.empty()) {
            EXPECT_FALSE(command.keys.empty());
        }
        // A shift entry is allowed only on commands the editor owns.
        if (!command.shift.empty()) {
            EXPECT_EQ(command.owner, CommandOwner::Editor);
        }
    }
    // An unknown id gives nullptr. The ASSERT on "save" stops the test before the next line
    // dereferences the result.
    EXPECT_EQ(find_command("no-such-command"), nullptr);
    ASSERT_NE(find_command("save"), nullptr);
    EXPECT_EQ(find_command("save")->owner, CommandOwner::Host);
}

TEST(CommandTable, AcceleratorsInTheWindowsNotation) {
    // Each pair is (key as written, expected accelerator). Modifiers keep their written order, so
    // "Shift-Mod-s" gives "<Shift><Primary>s". Both Mod and Ctrl map to <Primary>. Punctuation
    // becomes a key name such as "slash". A space-separated sequence, such as "Escape Tab", is
    // joined with '&'.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Tab", "Tab"},
        {"Shift-Tab", "<Shift>Tab"},
        {"Mod-Shift-z", "<Primary><Shift>z"},
        {"Shift-Mod-s", "<Shift><Primary>s"},
        {"Mod-/", "<Primary>slash"},
        {"Mod-?", "<Primary>question"},
        {"Mod-[", "<Primary>bracketleft"},
        {"Shift-Mod-\\", "<Shift><Primary>backslash"},
        {"Alt-ArrowUp", "<Alt>Up"},
        {"Mod-Space", "<Primary>space"},
        {"Ctrl-m", "<Primary>m"},
        {"PageDown", "Page_Down"},
        {"Mod-Backspace", "<Primary>BackSpace"},
        {"}", "braceright"},
        {"Escape Tab", "Escape&Tab"},
        {"Shift-F8", "<Shift>F8"},
    };
    for (const auto& [key, accelerator] : cases)
        EXPECT_EQ(accelerator_of(key), accelerator) << key;
}

}  // namespace
}  // namespace jex_studio::shell
