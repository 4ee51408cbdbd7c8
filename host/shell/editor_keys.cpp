/*
 * Converts key strings in the editor's notation into GTK accelerator strings. accelerator_of
 * splits the string at blanks and converts each key with one_key, joining the results with '&'.
 * one_key takes off each known modifier prefix and translates it, then maps what is left through
 * kKeys or keeps it as written.
 */
#include "shell/editor_keys.h"

#include <utility>

namespace jex_studio::shell {

namespace {

// The editor's names of modifiers and keys that differ from GTK's.
constexpr std::pair<std::string_view, std::string_view> kModifiers[] = {
    {"Mod", "<Primary>"}, {"Ctrl", "<Primary>"}, {"Shift", "<Shift>"}, {"Alt", "<Alt>"}};
constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
    {"Enter", "Return"},     {"ArrowUp", "Up"},  {"ArrowDown", "Down"}, {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"}, {"Space", "space"}, {"/", "slash"},        {"}", "braceright"},
    {"{", "braceleft"},      {"?", "question"},  {"Escape", "Escape"},  {"Tab", "Tab"}};

std::string one_key(std::string_view key) {
    std::string accelerator;
    // "Mod-Shift-z": modifiers before the last dash; "Mod--" would be the minus key.
    while (true) {
        const auto dash = key.find('-');
        // A dash at the very end is the key itself. For "Mod--", "Mod" is taken as a modifier, and
        // the remaining "-" then breaks here, giving "<Primary>-".
        if (dash == std::string_view::npos || dash + 1 >= key.size())
            break;
        const std::string_view modifier = key.substr(0, dash);
        bool known = false;
        for (const auto& [name, gtk] : kModifiers)
            if (modifier == name) {
                accelerator += gtk;
                known = true;
            }
        // An unknown prefix ends the scan, and the rest, dashes included, is kept as the key name.
        if (!known)
            break;
        key.remove_prefix(dash + 1);
    }
    for (const auto& [name, gtk] : kKeys)
        if (key == name)
            return accelerator + std::string(gtk);
    return accelerator + std::string(key);
}

}  // namespace

std::string accelerator_of(std::string_view key) {
    std::string sequence;
    while (!key.empty()) {
        const auto blank = key.find(' ');
        if (!sequence.empty())
            sequence += '&';
        // "Mod-k Mod-s" gives "<Primary>k&<Primary>s".
        sequence += one_key(key.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        key.remove_prefix(blank + 1);
    }
    return sequence;
}

}  // namespace jex_studio::shell
