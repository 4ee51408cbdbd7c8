/*
 * Tests that the Edit menu's editor commands produce scripts naming commands from the editor's key
 * table, and that editor keys flagged as menu keys match some menu accelerator. They also test
 * that `accelerator_of` turns the editor's key notation into the shortcuts window's notation.
 * `command_sent` pulls the command out of a script's event detail, and `editor_knows` looks it up
 * in the table.
 */
#include "shell/editor_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/editor_keys.h"

namespace jex_studio::shell {
namespace {

// The command a script sends: the detail of its `jex-editor:command` event.
std::string command_sent(const std::string& script) {
    const auto start = script.find("detail: '");
    if (start == std::string::npos)
        return {};
    // 9 is the length of "detail: '", so a script holding detail: 'undo' yields "undo".
    const auto from = start + 9;
    return script.substr(from, script.find('\'', from) - from);
}

bool editor_knows(std::string_view command) {
    for (const EditorKey& key : editor_key_table())
        if (key.command == command)
            return true;
    return false;
}

// Each of the Edit menu's commands on the editor names a command of the editor's key table.
TEST(EditorCommands, MenuCommandsNameCommandsOfTheEditor) {
    for (const MenuAction action :
         {MenuAction::Undo, MenuAction::Redo, MenuAction::Find, MenuAction::FindNext,
          MenuAction::FindPrevious, MenuAction::Replace, MenuAction::GoToLine}) {
        const std::string script = editor_command_script(action);
        EXPECT_NE(script.find("jex-editor:command"), std::string::npos) << script;
        EXPECT_TRUE(editor_knows(command_sent(script))) << script;
    }
    // These actions produce no script at all, not a script with an empty detail.
    for (const MenuAction action : {MenuAction::Copy, MenuAction::Paste, MenuAction::Open})
        EXPECT_TRUE(editor_command_script(action).empty());
}

// The keys the editor shares with the Edit menu are the menu's keys.
TEST(EditorCommands, SharedKeysAreTheMenusKeys) {
    std::vector<std::string> menu_keys;
    for (const Menu& menu : default_menu_bar("JEX Studio"))
        for (const auto& section : menu.sections)
            for (const MenuItem& item : section) {
                // Alternate accelerators are collected too, so a shared key may match either form.
                menu_keys.push_back(item.accelerator);
                for (const auto& other : item.other_accelerators)
                    menu_keys.push_back(other);
            }
    for (const EditorKey& key : editor_key_table()) {
        // Keys not flagged as menu keys are the editor's own and are not checked.
        if (!key.menu)
            continue;
        // The key is converted before the lookup, so "Mod-Shift-z" is sought as
        // "<Primary><Shift>z".
        EXPECT_NE(std::find(menu_keys.begin(), menu_keys.end(), accelerator_of(key.key)),
                  menu_keys.end())
            << key.key;
    }
}

TEST(EditorKeys, AcceleratorsInTheShortcutsWindowsNotation) {
    // Mod becomes <Primary>, ArrowUp becomes Up, punctuation is spelled out by name, and a
    // space-separated key sequence is joined with &.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Tab", "Tab"},
        {"Shift-Tab", "<Shift>Tab"},
        {"Mod-Shift-z", "<Primary><Shift>z"},
        {"Mod-/", "<Primary>slash"},
        {"Alt-ArrowUp", "<Alt>Up"},
        {"Mod-Space", "<Primary>space"},
        {"}", "braceright"},
        {"Escape Tab", "Escape&Tab"},
        {"Shift-F8", "<Shift>F8"},
    };
    for (const auto& [key, accelerator] : cases)
        EXPECT_EQ(accelerator_of(key), accelerator) << key;
}

}  // namespace
}  // namespace jex_studio::shell
