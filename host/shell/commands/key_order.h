#pragma once

// The turn of a menu key among the keys typed before it, while the page has the keyboard focus.
//
// A web view hands its keys to the page one at a time, each once the page has answered the one
// before, while the menu could act on a key at once. Save or Close Window would then read the
// editor's text before the letters typed just before them had reached it. So while the page has
// the focus, every key goes to the page first, and the menu acts on a key only when the page
// left it unused and the view hands it back: in its turn, behind the keys before it.
//
// A page that stops answering must not take the menu with it. The menu keys that the page never
// uses itself (all but the editor's own: Undo, Find, Go to Line and the like) are remembered
// until they come back; when the view reports that the page stopped answering, their actions
// run at once, and the copies the page hands back later are not run again. The editor's own keys
// wait for the page, which alone can act on them.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/commands/menu_model.h"

namespace jex_studio::shell {

// One press of a key, as the toolkit reports it; a key handed back is the same press.
struct PressedKey {
    std::uint32_t time = 0;
    std::uint32_t key = 0;
    std::uint32_t code = 0;
    std::uint32_t modifiers = 0;
    bool operator==(const PressedKey&) const = default;
};

// Who sees a key pressed with the focus in the page first.
enum class KeyRoute {
    PageFirst,  // the menu acts on it only if the page hands it back
    MenuFirst,  // the toolkit's own order: the menu, then the page
};

class PageKeyOrder {
  public:
    // While the page answers, and for a key the page is handing back, the page comes first; a
    // page that is gone or not answering gets keys after the menu, as a window does by itself.
    KeyRoute route(const PressedKey& key, bool page_answering) const;
    // The page took `key`, a key of the menu's `action`, in its turn.
    void given_to_page(const PressedKey& key, const std::string& command);
    // The page left `key` unused and the view handed it back: whether the menu acts on it now
    // (not when it already did while the page was not answering).
    bool handed_back(const PressedKey& key);
    // The page stopped answering: the commands of the menu keys it holds, in the order pressed.
    std::vector<std::string> page_stopped_answering();
    // The page's process ended or a new page came: nothing it held comes back.
    void page_gone();

  private:
    struct Held {
        PressedKey key;
        std::string command;
        bool acted = false;  // run while the page was not answering
    };
    std::deque<Held> held_;
};

}  // namespace jex_studio::shell
