#include "shell/editor_commands.h"

namespace jex_studio::shell {

namespace {

// A function body (Backend::call_in_page).
constexpr std::string_view kMayEdit = R"js(
  const field = document.activeElement;
  return String(!!field && (field.isContentEditable || typeof field.selectionStart === 'number'));
)js";

}  // namespace

std::string_view may_edit_script(MenuAction action) {
    switch (action) {
        case MenuAction::Undo:
        case MenuAction::Redo:
            return kMayEdit;
        default:
            return {};
    }
}

std::string_view find_bar_script(MenuAction action) {
    switch (action) {
        case MenuAction::Find:
            return "window.jexFind?.find()";
        case MenuAction::FindNext:
            return "window.jexFind?.findNext()";
        case MenuAction::FindPrevious:
            return "window.jexFind?.findPrevious()";
        case MenuAction::Replace:
            return "window.jexFind?.replace()";
        case MenuAction::GoToLine:
            return "window.jexFind?.goToLine()";
        default:
            return {};
    }
}

}  // namespace jex_studio::shell
