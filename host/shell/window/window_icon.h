#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jex_studio::shell {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom
};

// icons/32x32.png exactly as the build found it.
std::span<const std::uint8_t> embedded_window_icon_png();

}  // namespace jex_studio::shell
