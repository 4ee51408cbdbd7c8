#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/window/application_context.h"

namespace jex_studio::shell {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// What the window keeps across starts, per user, as desktop programs do: its size when it was
// last neither maximized nor full screen (the whole window, menu bar included), whether it was
// maximized, and the size of the editor's text in percent.
struct WindowPlacement {
    std::optional<WindowSize> size;
    bool maximized = false;
    int zoom_percent = 100;
    bool operator==(const WindowPlacement&) const = default;
};

// The window's size when it opens, in the toolkit's (scaled) pixels: the size it was `kept` at,
// else the configured page area plus `chrome_height` (the menu bar above it); narrowed to the
// monitor's `work_area` (the screen without panels) where that is smaller, and never below the
// minimum page area plus the chrome.
WindowSize initial_window_size(const WindowSettings& settings, int chrome_height,
                               std::optional<WindowSize> work_area,
                               std::optional<WindowSize> kept = std::nullopt);

// The editor's text sizes, in percent, that zooming steps through.
int zoom_in(int percent);
int zoom_out(int percent);

// The placement as the text of its file, and back; a text that is not one (damaged, written by
// a later version with other values) gives what it can, the rest as at a first start.
std::string write_window_placement(const WindowPlacement& placement);
WindowPlacement read_window_placement(std::string_view text);

// The placement file in the user's state folder (beside the recovery copies). Loading a file that
// is missing or unreadable gives the first start's placement. Saving writes a private file in
// one step (a temporary file renamed over it), only into a folder that is the user's own and
// private, as the recovery copies need it (made so when missing); the system's reason when it
// could not.
WindowPlacement load_window_placement(const std::string& directory);
std::optional<std::string> save_window_placement(const std::string& directory,
                                                 const WindowPlacement& placement);

}  // namespace jex_studio::shell
