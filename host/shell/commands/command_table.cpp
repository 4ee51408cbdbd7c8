/*
 * Parses the command table that the build embeds as JSON into one static Table on first use, and
 * serves its menus, shortcut sections and commands from there. Every accessor goes through
 * table(), so the first call of any of them pays for the parse. A table that fails to parse, lacks
 * a required key or names an unknown owner stops the process. accelerator_of, with one_key,
 * rewrites the editor's key notation into GTK accelerators for the menus and the shortcuts window.
 */
#include "shell/commands/command_table.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <utility>

namespace jex_studio::shell {

namespace {

using nlohmann::json;

// Filled once by table() and never changed afterwards, so references and pointers into its vectors
// stay valid for the whole run.
struct Table {
    std::vector<std::string> menus;
    std::vector<ShortcutSection> sections;
    std::vector<Command> commands;
};

CommandOwner owner_of(const std::string& name) {
    // The owner text must match one of these exactly; any other spelling throws, and table() turns
    // that into an abort.
    constexpr std::pair<std::string_view, CommandOwner> kOwners[] = {
        {"host", CommandOwner::Host},
        {"editor", CommandOwner::Editor},
        {"web engine", CommandOwner::WebEngine},
        {"page", CommandOwner::Page}};
    for (const auto& [text, owner] : kOwners)
        if (name == text)
            return owner;
    throw std::invalid_argument("unknown owner " + name);
}

// "Open…" reads as "Open" beside its key.
std::string title_from_label(std::string label) {
    // The ellipsis is cut by the byte size of the view, not by one, since the character takes more
    // than one byte.
    constexpr std::string_view kEllipsis = "\u2026";
    if (label.ends_with(kEllipsis))
        label.resize(label.size() - kEllipsis.size());
    return label;
}

Command read_command(const json& row) {
    Command command;
    command.id = row.at("id").get<std::string>();
    command.label = row.value("label", "");
    // A row without a title gets its label minus a trailing ellipsis; a row with neither gets an
    // empty title.
    command.title = row.value("title", title_from_label(command.label));
    command.owner = owner_of(row.at("owner").get<std::string>());
    command.keys = row.value("keys", std::vector<std::string>{});
    command.shift = row.value("shift", "");
    // Each place is a two-element array [menu title, section index]; a shorter array or a wrong
    // type throws.
    for (const auto& place : row.value("menus", json::array()))
        command.menus.push_back({place.at(0).get<std::string>(), place.at(1).get<std::size_t>()});
    command.group = row.value("group", "");
    command.bound = row.value("bound", true);
    return command;
}

// The table is part of the program: one that does not read is a build made wrong, and the unit
// tests read it before any build is used.
const Table& table() {
    // A function-local static: built on the first call only, and its initialisation is thread-safe
    // by the language's rules.
    static const Table read = [] {
        try {
            const json text = json::parse(command_table_text());
            Table t{text.at("menus").get<std::vector<std::string>>(), {}, {}};
            for (const auto& section : text.at("shortcut sections"))
                t.sections.push_back({section.at("title").get<std::string>(),
                                      section.at("groups").get<std::vector<std::string>>()});
            for (const auto& row : text.at("commands"))
                t.commands.push_back(read_command(row));
            return t;
        } catch (const std::exception& error) {
            // No exception leaves this function: any parse or lookup error is printed and the
            // process aborts.
            std::cerr << "commands.json: " << error.what() << std::endl;
            std::abort();
        }
    }();
    return read;
}

// The editor's names of modifiers and keys that differ from GTK's.
constexpr std::pair<std::string_view, std::string_view> kModifiers[] = {
    {"Mod", "<Primary>"}, {"Ctrl", "<Primary>"}, {"Shift", "<Shift>"}, {"Alt", "<Alt>"}};
constexpr std::pair<std::string_view, std::string_view> kKeys[] = {{"Enter", "Return"},
                                                                   {"ArrowUp", "Up"},
                                                                   {"ArrowDown", "Down"},
                                                                   {"ArrowLeft", "Left"},
                                                                   {"ArrowRight", "Right"},
                                                                   {"Space", "space"},
                                                                   {"/", "slash"},
                                                                   {"\\", "backslash"},
                                                                   {"[", "bracketleft"},
                                                                   {"]", "bracketright"},
                                                                   {"}", "braceright"},
                                                                   {"{", "braceleft"},
                                                                   {"?", "question"},
                                                                   {"Escape", "Escape"},
                                                                   {"Tab", "Tab"},
                                                                   {"PageUp", "Page_Up"},
                                                                   {"PageDown", "Page_Down"},
                                                                   {"Backspace", "BackSpace"},
                                                                   {"+", "plus"},
                                                                   {"=", "equal"},
                                                                   {"-", "minus"}};

std::string one_key(std::string_view key) {
    std::string accelerator;
    // "Mod-Shift-z": modifiers before the last dash; "Mod--" would be the minus key.
    while (true) {
        // Trace "Mod-Shift-z": "Mod" adds <Primary>, "Shift" adds <Shift>, then "z" has no dash
        // and the result is "<Primary><Shift>z". For "Mod--" the second pass finds the dash in the
        // last position and stops, so "-" maps to "minus": "<Primary>minus".
        const auto dash = key.find('-');
        // A dash in the last position is the key itself, not a separator.
        if (dash == std::string_view::npos || dash + 1 >= key.size())
            break;
        const std::string_view modifier = key.substr(0, dash);
        bool known = false;
        for (const auto& [name, gtk] : kModifiers)
            if (modifier == name) {
                accelerator += gtk;
                known = true;
            }
        // A prefix that is no known modifier ends the scan, and the rest, dashes included, is
        // taken as the key.
        if (!known)
            break;
        key.remove_prefix(dash + 1);
    }
    // Keys not listed pass through as written, so "F8" stays "F8" and a letter stays that letter.
    for (const auto& [name, gtk] : kKeys)
        if (key == name)
            return accelerator + std::string(gtk);
    return accelerator + std::string(key);
}

}  // namespace

std::span<const Command> command_table() {
    return table().commands;
}

const std::vector<std::string>& menu_titles() {
    return table().menus;
}

const std::vector<ShortcutSection>& shortcut_sections() {
    return table().sections;
}

// Linear search in table order; with duplicate ids the first one wins. The pointer points into the
// static table and stays valid.
const Command* find_command(std::string_view id) {
    for (const Command& command : table().commands)
        if (command.id == id)
            return &command;
    return nullptr;
}

std::string accelerator_of(std::string_view key) {
    std::string sequence;
    // Blanks separate keys pressed one after another: "Escape Tab" gives "Escape&Tab". An empty
    // key gives an empty string.
    while (!key.empty()) {
        const auto blank = key.find(' ');
        if (!sequence.empty())
            sequence += '&';
        sequence += one_key(key.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        key.remove_prefix(blank + 1);
    }
    return sequence;
}

}  // namespace jex_studio::shell
