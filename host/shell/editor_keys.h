#pragma once

#include <span>
#include <string>
#include <string_view>

namespace jex_studio::shell {

// One key of the editor, from host/shell/editor/keys.json: the table the editor binds its keys
// from, compiled in at build time so that the shortcuts window lists the same keys.
struct EditorKey {
    std::string_view key;      // in the editor's notation: "Mod-Shift-z", "F8", "Escape Tab"
    std::string_view command;  // the editor's name for what it does
    std::string_view title;
    bool menu = false;  // also an Edit menu key, listed with the menu
};

std::span<const EditorKey> editor_key_table();

// The key in the notation of the shortcuts window (GTK accelerators: "<Primary><Shift>z"); a
// sequence of keys joins them with "&".
std::string accelerator_of(std::string_view key);

}  // namespace jex_studio::shell
