/*
 * Builds the one menu bar description that backends turn into their toolkit's menus: a menu titled
 * with the product name, then File, Edit, View, Window and Help, each a list of sections of items.
 */
#include "shell/menu_model.h"

namespace jex_studio::shell {

std::vector<Menu> default_menu_bar(std::string_view product_name) {
    const std::string name(product_name);
    using A = MenuAction;
    // Each item is a label, its MenuAction, a main accelerator (empty for none) and optional
    // alternatives. studio_shortcuts lists only items with a main key, so the unkeyed Window menu
    // and the second Close Window never reach the shortcuts window, while Zoom In shows there as
    // "<Primary>plus <Primary>equal <Primary>KP_Add".
    return {
        {name, {{{"About " + name, A::About, ""}}, {{"Quit " + name, A::Quit, "<Primary>q"}}}},
        {"File",
         {{{"Open\u2026", A::Open, "<Primary>o"},
           {"Save", A::Save, "<Primary>s"},
           {"Save As\u2026", A::SaveAs, "<Shift><Primary>s"}},
          {{"Close Window", A::CloseWindow, "<Primary>w"}}}},
        {"Edit",
         {{{"Undo", A::Undo, "<Primary>z"}, {"Redo", A::Redo, "<Primary><Shift>z", {"<Primary>y"}}},
          {{"Cut", A::Cut, ""},
           {"Copy", A::Copy, ""},
           {"Paste", A::Paste, ""},
           {"Select All", A::SelectAll, ""}},
          {{"Find\u2026", A::Find, "<Primary>f"},
           {"Find Next", A::FindNext, "F3"},
           {"Find Previous", A::FindPrevious, "<Shift>F3"},
           {"Replace\u2026", A::Replace, "<Primary>h"}},
          {{"Go to Line\u2026", A::GoToLine, "<Primary>g"}}}},
        {"View",
         {{{"Zoom In", A::ZoomIn, "<Primary>plus", {"<Primary>equal", "<Primary>KP_Add"}},
           {"Zoom Out", A::ZoomOut, "<Primary>minus", {"<Primary>KP_Subtract"}},
           {"Normal Size", A::ZoomReset, "<Primary>0", {"<Primary>KP_0"}}},
          {{"Toggle Full Screen", A::ToggleFullScreen, "F11"}}}},
        {"Window",
         {{{"Minimize", A::Minimize, ""}, {"Maximize", A::Maximize, ""}},
          {{"Close Window", A::CloseWindow, ""}}}},
        // GTK opens an empty menu as a blank box; Help holds what desktop applications put there.
        {"Help", {{{"Keyboard Shortcuts", A::KeyboardShortcuts, "<Primary>question"}}}},
    };
}

}  // namespace jex_studio::shell
