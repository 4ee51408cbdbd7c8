#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/app_config.h"
#include "core/page_files.h"
#include "shell/window/window_icon.h"

namespace jex_studio::shell {

struct WindowSettings {
    std::string label;
    std::string title;
    std::string start_page;
    int width = 0;  // of the content area, below the menu bar
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::string background;  // a CSS colour, painted until the page draws
    // CSS colours of the menu bar: its background, its text, the line below it.
    std::string menu_bar_background;
    std::string menu_bar_text;
    std::string menu_bar_border;
    bool resizable = true;
    bool visible_and_focused = true;
};

struct PackageInfo {
    std::string name;
    config::SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// Everything the shell needs to know about the application, built once at start-up and only
// read afterwards. Which page calls are allowed is decided by refuse_call(); the tables behind
// it are empty.
struct ApplicationContext {
    std::string product_name;
    std::string identifier;
    WindowSettings window;
    std::string content_security_policy;
    PackageInfo package;
    WindowIcon icon;
    const PageAssets* pages = nullptr;
    std::vector<std::string> bridge_scripts;  // run in the page before its own scripts
    // Run in the shell's private world after the page's own script; see page_scripts.h.
    std::vector<std::string> shell_scripts;
    // Run in the page's own world after the page's own script: the editor.
    std::vector<std::string> editor_scripts;
    // Added to the page as user style sheets.
    std::vector<std::string> style_sheets;
};

class Backend;

// Builds the context from the compiled-in configuration, the icon decoded by `backend`; the
// reason when a constant does not convert (the version is no semantic version, the icon is no
// 32 x 32 image).
std::variant<ApplicationContext, std::string> build_application_context(const Backend& backend);

}  // namespace jex_studio::shell
