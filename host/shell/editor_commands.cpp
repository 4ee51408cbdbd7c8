/*
 * Turns an Edit menu action or a zoom percent into a one-line script that dispatches a custom
 * event on the page's document. command_name maps the action to the editor's command name first,
 * and an action with no name yields an empty script instead of an event.
 */
#include "shell/editor_commands.h"

#include <string_view>

namespace jex_studio::shell {

namespace {

// The editor's name for the command behind a menu action; empty for others.
std::string_view command_name(MenuAction action) {
    switch (action) {
        case MenuAction::Undo:
            return "undo";
        case MenuAction::Redo:
            return "redo";
        case MenuAction::Find:
            return "find";
        case MenuAction::FindNext:
            return "find-next";
        case MenuAction::FindPrevious:
            return "find-previous";
        case MenuAction::Replace:
            return "replace";
        case MenuAction::GoToLine:
            return "go-to-line";
        default:
            return {};
    }
}

}  // namespace

std::string editor_command_script(MenuAction action) {
    const std::string_view name = command_name(action);
    // Returns an empty script rather than an event whose detail is empty.
    if (name.empty())
        return {};
    return "document.dispatchEvent(new CustomEvent('jex-editor:command', {detail: '" +
           std::string(name) + "'}));";
}

std::string editor_zoom_script(int percent) {
    // The percent goes into the detail as a string, so 125 becomes detail '125'; its range is not
    // checked here.
    return "document.dispatchEvent(new CustomEvent('jex-editor:zoom', {detail: '" +
           std::to_string(percent) + "'}));";
}

}  // namespace jex_studio::shell
