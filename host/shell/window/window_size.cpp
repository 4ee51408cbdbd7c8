/*
 * Computes the window's opening size, steps the editor zoom through a sorted table, and turns the
 * window placement into a small JSON text and back. Loading accepts only a regular file owned by
 * this user of at most kMostRead bytes, and falls back to the first start's placement on any
 * problem. Saving writes a temporary file and renames it over the placement file, only inside a
 * folder this user owns that has no group or other permissions.
 */
#include "shell/window/window_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace jex_studio::shell {

namespace {

using nlohmann::json;

// Not named like the recovery copies beside it (`*.json`), so nothing takes it for one.
constexpr std::string_view kPlacementFile = "window-placement";
// A placement file is a few dozen bytes; anything larger is not one.
constexpr std::size_t kMostRead = 4096;
// Sizes outside this are not a window the studio left.
constexpr int kLargestSide = 32768;

// Must stay ascending, because zoom_in and zoom_out binary-search it and read_window_placement
// takes its first and last entries as the accepted zoom range.
constexpr std::array kZoomSteps{50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

std::string system_reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

WindowSize initial_window_size(const WindowSettings& settings, int chrome_height,
                               std::optional<WindowSize> work_area,
                               std::optional<WindowSize> kept) {
    // Example: an 800x600 page, chrome 30, a 400x300 minimum and a 1280x300 work area give
    // 800x330, because the minimum is applied after the work area and wins over it.
    WindowSize size = kept.value_or(WindowSize{settings.width, settings.height + chrome_height});
    const WindowSize minimum{settings.min_width, settings.min_height + chrome_height};
    if (work_area) {
        size.width = std::min(size.width, work_area->width);
        size.height = std::min(size.height, work_area->height);
    }
    size.width = std::max(size.width, minimum.width);
    size.height = std::max(size.height, minimum.height);
    return size;
}

int zoom_in(int percent) {
    // upper_bound finds the first step above percent, so 95 goes to 100 and 300 or more stays at
    // 300.
    const auto* next = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), percent);
    return next == kZoomSteps.end() ? kZoomSteps.back() : *next;
}

int zoom_out(int percent) {
    // The step before the first one not below percent is the next smaller one: 100 gives 90, 95
    // gives 90, and 50 or less gives 50.
    const auto* next = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), percent);
    return next == kZoomSteps.begin() ? kZoomSteps.front() : *(next - 1);
}

std::string write_window_placement(const WindowPlacement& placement) {
    json out{{"maximized", placement.maximized}, {"zoom_percent", placement.zoom_percent}};
    if (placement.size)
        out["width"] = placement.size->width, out["height"] = placement.size->height;
    return out.dump() + "\n";
}

WindowPlacement read_window_placement(std::string_view text) {
    WindowPlacement placement;
    const json in = json::parse(text, nullptr, false);
    if (!in.is_object())
        return placement;
    // A key that is missing, is not an integer, or lies outside low..high counts as absent; the
    // range is checked on the long long before it is narrowed to int.
    const auto number = [&in](const char* key, int low, int high) -> std::optional<int> {
        const auto found = in.find(key);
        if (found == in.end() || !found->is_number_integer())
            return std::nullopt;
        const auto value = found->get<long long>();
        return value >= low && value <= high ? std::optional<int>(static_cast<int>(value))
                                             : std::nullopt;
    };
    const auto width = number("width", 1, kLargestSide);
    const auto height = number("height", 1, kLargestSide);
    if (width && height)
        placement.size = WindowSize{*width, *height};
    if (const auto found = in.find("maximized"); found != in.end() && found->is_boolean())
        placement.maximized = found->get<bool>();
    if (const auto zoom = number("zoom_percent", kZoomSteps.front(), kZoomSteps.back()))
        placement.zoom_percent = *zoom;
    return placement;
}

WindowPlacement load_window_placement(const std::string& directory) {
    const std::string path = directory + "/" + std::string(kPlacementFile);
    // O_NOFOLLOW refuses a symbolic link at the final name, and O_NONBLOCK keeps the open from
    // waiting on a FIFO, which the regular-file check below then rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    // One byte more than the limit is read, so that an oversized file shows as got > kMostRead and
    // is rejected instead of being cut short.
    std::string text(kMostRead + 1, '\0');
    struct stat info {};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got < 0 || static_cast<std::size_t>(got) > kMostRead)
        return {};
    text.resize(static_cast<std::size_t>(got));
    return read_window_placement(text);
}

std::optional<std::string> save_window_placement(const std::string& directory,
                                                 const WindowPlacement& placement) {
    // Made as the recovery copies' folder is, where this comes first: private, its parent too.
    if (const auto slash = directory.rfind('/'); slash != std::string::npos && slash > 0)
        ::mkdir(directory.substr(0, slash).c_str(), 0700);
    ::mkdir(directory.c_str(), 0700);
    // lstat does not follow a link in the folder's place; mode 0700 passes the check below, while
    // 0750 fails it.
    struct stat folder {};
    if (::lstat(directory.c_str(), &folder) != 0)
        return system_reason(directory);
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() || (folder.st_mode & 077) != 0)
        return directory + " is not a private folder of this user's";
    const std::string path = directory + "/" + std::string(kPlacementFile);
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return system_reason(temporary);
    const std::string text = write_window_placement(placement);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close may change errno, so a failed write keeps its own error; when the rename fails, its
    // errno is still current.
    const int saved_errno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (!written)
            errno = saved_errno;
        auto reason = system_reason(path);
        ::unlink(temporary.c_str());
        return reason;
    }
    return std::nullopt;
}

}  // namespace jex_studio::shell
