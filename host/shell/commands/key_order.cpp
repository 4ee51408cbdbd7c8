#include "shell/commands/key_order.h"

#include <algorithm>

#include "shell/commands/command_table.h"

namespace jex_studio::shell {

namespace {

// Keys held for a page that never hands them back (acted on while it hung, then it crashed)
// are forgotten after this many newer ones.
constexpr std::size_t kMostHeld = 16;

// The editor's own menu keys: the page may use them, and only the page can act on them.
bool page_may_use(const std::string& command) {
    const Command* found = find_command(command);
    return found != nullptr && found->owner == CommandOwner::Editor;
}

}  // namespace

KeyRoute PageKeyOrder::route(const PressedKey& key, bool page_answering) const {
    if (page_answering)
        return KeyRoute::PageFirst;
    const bool held =
        std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; });
    return held ? KeyRoute::PageFirst : KeyRoute::MenuFirst;
}

void PageKeyOrder::given_to_page(const PressedKey& key, const std::string& command) {
    if (page_may_use(command))
        return;
    held_.push_back({key, command});
    if (held_.size() > kMostHeld)
        held_.pop_front();
}

bool PageKeyOrder::handed_back(const PressedKey& key) {
    const auto found =
        std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; });
    if (found == held_.end())
        return true;
    const bool acted = found->acted;
    held_.erase(found);
    return !acted;
}

std::vector<std::string> PageKeyOrder::page_stopped_answering() {
    std::vector<std::string> commands;
    for (Held& held : held_)
        if (!held.acted) {
            held.acted = true;
            commands.push_back(held.command);
        }
    return commands;
}

void PageKeyOrder::page_gone() {
    held_.clear();
}

}  // namespace jex_studio::shell
