/*
 * Tests the shell's window sizing. They check how the first window size is fitted to a monitor's
 * work area and bounded by minimums, and how zoom steps stop at both ends. They also check how a
 * window placement is turned into text and read back, and how it is stored in a folder only its
 * owner may use. The storage test works in a fresh folder from mkdtemp and removes it at the end.
 */
#include "shell/window/window_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace jex_studio::shell {
namespace {

TEST(InitialWindowSize, FitsTheWorkAreaWithinTheLimits) {
    WindowSettings settings;
    settings.width = 1400;
    settings.height = 900;
    settings.min_width = 600;
    settings.min_height = 400;
    // kMenu is added to the configured height, so with no limits the size is 1400 by 925. A work
    // area then clips each side, and the minimums (600, and 400 plus the menu) win even over a
    // smaller screen, so 500 by 300 gives 600 by 425.
    constexpr int kMenu = 25;
    struct Case {
        const char* name;
        std::optional<WindowSize> work_area;
        // A kept size replaces the configured one, but it is still clipped to today's work area
        // and raised to the minimums.
        std::optional<WindowSize> kept;
        WindowSize expected;
    };
    const Case cases[] = {
        {"no monitor known", std::nullopt, std::nullopt, {1400, 925}},
        {"room to spare", WindowSize{1600, 1000}, std::nullopt, {1400, 925}},
        {"exactly the size", WindowSize{1400, 925}, std::nullopt, {1400, 925}},
        {"a 2560 x 1600 screen at scale 2", WindowSize{1280, 800}, std::nullopt, {1280, 800}},
        {"a panel takes height", WindowSize{1600, 870}, std::nullopt, {1400, 870}},
        {"an 800 x 600 screen", WindowSize{800, 600}, std::nullopt, {800, 600}},
        {"below the minimum", WindowSize{500, 300}, std::nullopt, {600, 425}},
        {"the size it was left at", WindowSize{1600, 1000}, WindowSize{900, 700}, {900, 700}},
        {"left at more than the screen has now",
         WindowSize{1024, 768},
         WindowSize{1500, 950},
         {1024, 768}},
        {"left below today's minimum", WindowSize{1600, 1000}, WindowSize{300, 200}, {600, 425}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initial_window_size(settings, kMenu, c.work_area, c.kept), c.expected);
    }
}

TEST(Zoom, StepsThroughTheSizesAndStopsAtTheEnds) {
    // Steps are ten percent around 100. At 300 and 50 a further step returns the same value.
    EXPECT_EQ(zoom_in(100), 110);
    EXPECT_EQ(zoom_out(100), 90);
    EXPECT_EQ(zoom_in(300), 300);
    EXPECT_EQ(zoom_out(50), 50);
    // From a size between two steps, to the next one either way.
    EXPECT_EQ(zoom_in(105), 110);
    EXPECT_EQ(zoom_out(105), 100);
}

TEST(WindowPlacement, ReadsWhatItWroteAndWhatItCanOfAnythingElse) {
    const WindowPlacement kept{WindowSize{1024, 700}, true, 125};
    // A round trip through text must give back every field.
    EXPECT_EQ(read_window_placement(write_window_placement(kept)), kept);
    const WindowPlacement first_start;
    struct Case {
        const char* text;
        WindowPlacement expected;
    };
    // Text that fails to parse leaves the defaults, and so does a field of the wrong type or out
    // of range. A width without a height also gives the defaults. A bad "maximized" is dropped on
    // its own while the size stays, and unknown keys are ignored.
    const Case cases[] = {
        {"", first_start},
        {"not json", first_start},
        {"[1, 2]", first_start},
        {R"({"width": 800})", first_start},
        {R"({"width": -5, "height": 600})", first_start},
        {R"({"width": 1e9, "height": 600})", first_start},
        {R"({"width": "800", "height": 600})", first_start},
        {R"({"zoom_percent": 9999})", first_start},
        {R"({"width": 800, "height": 600, "maximized": "yes"})",
         WindowPlacement{WindowSize{800, 600}, false, 100}},
        {R"({"maximized": true, "zoom_percent": 150, "later": [1]})",
         WindowPlacement{std::nullopt, true, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_window_placement(c.text), c.expected);
    }
}

TEST(WindowPlacement, IsKeptOnlyInAPrivateFolderOfTheUsers) {
    char pattern[] = "/tmp/jex-placement-XXXXXX";
    // mkdtemp fills in the Xs and creates the folder with mode 0700, which the first save relies
    // on.
    const std::string folder = ::mkdtemp(pattern);
    const WindowPlacement kept{WindowSize{1000, 640}, false, 90};
    EXPECT_EQ(load_window_placement(folder), WindowPlacement{});
    ASSERT_EQ(save_window_placement(folder, kept), std::nullopt);
    EXPECT_EQ(load_window_placement(folder), kept);
    struct stat info {};
    ASSERT_EQ(::stat((folder + "/window-placement").c_str(), &info), 0);
    // Only the owner may read or write the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A folder others may use keeps nothing, and what is there stays.
    ::chmod(folder.c_str(), 0755);
    // A non-empty result means the save reported an error.
    EXPECT_NE(save_window_placement(folder, WindowPlacement{}), std::nullopt);
    EXPECT_EQ(load_window_placement(folder), kept);
    // A link in the place of the file is not followed.
    ::chmod(folder.c_str(), 0700);
    std::filesystem::remove(folder + "/window-placement");
    std::ofstream(folder + "/elsewhere.json") << write_window_placement(kept);
    std::filesystem::create_symlink(folder + "/elsewhere.json", folder + "/window-placement");
    // Loading through a symbolic link gives the defaults, not the linked file's contents.
    EXPECT_EQ(load_window_placement(folder), WindowPlacement{});
    // Saving into a path that runs through the link must fail too.
    EXPECT_NE(save_window_placement(folder + "/window-placement/below", kept), std::nullopt);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace jex_studio::shell
