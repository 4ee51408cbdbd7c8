#pragma once

#include <optional>

#include "shell/application_context.h"

namespace jex_studio::shell {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The window's size when it opens, in the toolkit's (scaled) pixels: the configured page area
// plus `chrome_height` (the menu bar above it), narrowed to the monitor's `work_area` (the screen
// without panels) where that is smaller, and never below the minimum page area plus the chrome.
WindowSize initial_window_size(const WindowSettings& settings, int chrome_height,
                               std::optional<WindowSize> work_area);

}  // namespace jex_studio::shell
