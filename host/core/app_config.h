#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/jex_version.h"

namespace jex_studio::config {

// Identity and package information.
inline constexpr std::string_view kProductName = "JEX Studio";
inline constexpr std::string_view kVersion = kProjectVersion;
inline constexpr std::string_view kIdentifier = "com.quorvane.jex-studio";
inline constexpr std::string_view kPackageName = "jex-studio";
inline constexpr std::string_view kAuthors = "Tavik + Pelko \u2014 KORL/JEX Master Programmers";
inline constexpr std::string_view kDescription = "JEX Studio \u2014 Quorvane GUI";

// The one window.
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kStartPage = "index.html";
inline constexpr std::string_view kWindowTitle = "JEX Studio \u2014 Quorvane";
inline constexpr int kWindowWidth = 1400;
inline constexpr int kWindowHeight = 900;
// Small enough for an 800 x 600 screen, or half of a laptop's, with the window's frame and
// the desktop's panel; the page stacks its panels below 769 wide.
inline constexpr int kWindowMinWidth = 600;
inline constexpr int kWindowMinHeight = 400;
// What the window paints before the page has drawn: the page's own background (its --bg).
inline constexpr std::string_view kWindowBackground = "#0d1117";
// The menu bar in the page's panel colours (its --panel-bg, --text, --border), whatever the
// desktop's theme: a light theme's dark text on the page's background could not be read.
inline constexpr std::string_view kMenuBarBackground = "#161b22";
inline constexpr std::string_view kMenuBarText = "#c9d1d9";
inline constexpr std::string_view kMenuBarBorder = "#30363d";

// Sent with every page document, with the script hashes added.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";

inline constexpr bool kGlobalBridgeObject = true;

// Build-time only: the page folder and the development server the running program never uses.
inline constexpr std::string_view kPageFolder = "../src";
inline constexpr std::string_view kDevServerUrl = "http://localhost:1420";

inline constexpr std::array<std::string_view, 5> kIcons = {"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"};

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    std::string to_string() const;
};

// "MAJOR.MINOR.PATCH" with no pre-release or build part; nothing for any other text.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace jex_studio::config
