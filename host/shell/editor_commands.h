#pragma once

#include <string>

#include "shell/menu_model.h"

namespace jex_studio::shell {

// The Edit menu's commands on the editor, as scripts for the shell's private world of the page:
// each sends the editor the `jex-editor:command` event that names it (host/shell/editor/
// page_events.js). Undo and Redo act on the editor's own history whatever has the focus (a field
// of the find bar keeps its own). Empty for an action that is not the editor's.
std::string editor_command_script(MenuAction action);
// Sets the size of the editor's text to `percent` of the page's (the `jex-editor:zoom` event).
std::string editor_zoom_script(int percent);

}  // namespace jex_studio::shell
