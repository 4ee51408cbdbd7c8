#pragma once

#include <string_view>

#include "shell/menu_model.h"

namespace jex_studio::shell {

// The scripts behind the Edit menu's commands on the editor, run in the shell's private world
// of the page; a backend only runs them.

// The body of a function (Backend::call_in_page) that tells ("true" or "false") whether Undo or
// Redo may act now. WebKit keeps one undo stack for the whole page: Undo while a button has the
// focus would change the editor out of sight and move the focus into it, so both act only while
// a text field has the focus. Where an opened file's history begins is the editor's own
// business (a fresh history). Empty for any other action.
std::string_view may_edit_script(MenuAction action);

// Opens the find bar, steps through its matches, or asks for a line (find_bar.js). Empty for any
// other action.
std::string_view find_bar_script(MenuAction action);

}  // namespace jex_studio::shell
