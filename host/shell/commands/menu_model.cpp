/*
 * Builds the menu bar from the command table. For each menu title, in table order, it collects the
 * commands placed in that menu, also in table order, into the section that each place names. Every
 * "@product" in titles and labels is replaced by the product's name.
 */
#include "shell/commands/menu_model.h"

#include "shell/commands/command_table.h"

namespace jex_studio::shell {

namespace {

constexpr std::string_view kProduct = "@product";

std::string with_product(std::string text, std::string_view product_name) {
    for (auto at = text.find(kProduct); at != std::string::npos; at = text.find(kProduct))
        text.replace(at, kProduct.size(), product_name);
    return text;
}

// The item carries the command's keys at the command's first place only: the toolkit binds keys
// to the command, and the shortcuts window lists each key once.
MenuItem item_of(const Command& command, const MenuPlace& place, std::string_view product_name) {
    MenuItem item{with_product(command.label, product_name), command.id, {}};
    // An address comparison: `place` must be an element of command.menus itself, as the loop in
    // default_menu_bar passes it, not a copy.
    if (&place != &command.menus.front())
        return item;
    // The first key becomes the shown accelerator, and the rest go to other_accelerators.
    for (const std::string& key : command.keys) {
        std::string accelerator = accelerator_of(key);
        if (item.accelerator.empty())
            item.accelerator = std::move(accelerator);
        else
            item.other_accelerators.push_back(std::move(accelerator));
    }
    return item;
}

}  // namespace

std::vector<Menu> default_menu_bar(std::string_view product_name) {
    std::vector<Menu> bar;
    for (const std::string& title : menu_titles()) {
        Menu menu{with_product(title, product_name), {}};
        for (const Command& command : command_table())
            for (const MenuPlace& place : command.menus)
                if (place.menu == title) {
                    // Sections grow to fit the index: a first item at section 2 leaves sections 0
                    // and 1 empty.
                    if (menu.sections.size() <= place.section)
                        menu.sections.resize(place.section + 1);
                    menu.sections[place.section].push_back(item_of(command, place, product_name));
                }
        bar.push_back(std::move(menu));
    }
    return bar;
}

}  // namespace jex_studio::shell
