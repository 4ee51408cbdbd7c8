#include "shell/editor_commands.h"

#include <gtest/gtest.h>

#include "shell/page_scripts.h"

namespace jex_studio::shell {
namespace {

std::string_view script_named(std::string_view name) {
    for (const auto& script : shell_page_scripts())
        if (script.name == name)
            return script.source;
    return {};
}

// Each find command calls a verb that the find bar's script gives the shell's world.
TEST(EditorCommands, FindCommandsCallVerbsTheFindBarDefines) {
    const std::string_view find_bar = script_named("find_bar.js");
    ASSERT_FALSE(find_bar.empty());
    for (const MenuAction action :
         {MenuAction::Find, MenuAction::FindNext, MenuAction::FindPrevious, MenuAction::Replace,
          MenuAction::GoToLine}) {
        const std::string_view script = find_bar_script(action);
        const auto dot = script.find("?.");
        const auto paren = script.find('(');
        ASSERT_NE(dot, std::string_view::npos) << script;
        const std::string verb(script.substr(dot + 2, paren - dot - 2));
        EXPECT_NE(find_bar.find(verb + ":"), std::string_view::npos) << verb;
    }
    EXPECT_TRUE(find_bar_script(MenuAction::Undo).empty());
}

TEST(EditorCommands, OnlyUndoAndRedoAreGuarded) {
    EXPECT_FALSE(may_edit_script(MenuAction::Undo).empty());
    EXPECT_FALSE(may_edit_script(MenuAction::Redo).empty());
    EXPECT_TRUE(may_edit_script(MenuAction::Copy).empty());
}

}  // namespace
}  // namespace jex_studio::shell
