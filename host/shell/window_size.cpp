/*
 * Computes the window's opening size: the configured page area plus the chrome height, narrowed to
 * the work area and raised to the minimum. When no work area is known, the configured size is
 * returned without applying the minimum.
 */
#include "shell/window_size.h"

#include <algorithm>

namespace jex_studio::shell {

WindowSize initial_window_size(const WindowSettings& settings, int chrome_height,
                               std::optional<WindowSize> work_area) {
    WindowSize size{settings.width, settings.height + chrome_height};
    if (!work_area)
        return size;
    const WindowSize minimum{settings.min_width, settings.min_height + chrome_height};
    size.width = std::max(std::min(size.width, work_area->width), minimum.width);
    size.height = std::max(std::min(size.height, work_area->height), minimum.height);
    return size;
}

}  // namespace jex_studio::shell
