#include "shell/window_size.h"

#include <gtest/gtest.h>

namespace jex_studio::shell {
namespace {

TEST(InitialWindowSize, FitsTheWorkAreaWithinTheLimits) {
    WindowSettings settings;
    settings.width = 1400;
    settings.height = 900;
    settings.min_width = 900;
    settings.min_height = 600;
    constexpr int kMenu = 25;
    struct Case {
        const char* name;
        std::optional<WindowSize> work_area;
        WindowSize expected;
    };
    const Case cases[] = {
        {"no monitor known", std::nullopt, {1400, 925}},
        {"room to spare", WindowSize{1600, 1000}, {1400, 925}},
        {"exactly the size", WindowSize{1400, 925}, {1400, 925}},
        {"a 2560 x 1600 screen at scale 2", WindowSize{1280, 800}, {1280, 800}},
        {"a panel takes height", WindowSize{1600, 870}, {1400, 870}},
        {"below the minimum", WindowSize{800, 500}, {900, 625}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initial_window_size(settings, kMenu, c.work_area), c.expected);
    }
}

}  // namespace
}  // namespace jex_studio::shell
