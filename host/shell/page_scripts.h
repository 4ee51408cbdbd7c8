#pragma once

#include <span>
#include <string_view>

namespace jex_studio::shell {

// A file the shell adds to the page, compiled in at build time. They are plain DOM code and CSS:
// any backend that can run a script in a page's world, in an isolated world, and add a user style
// sheet can use them.
struct PageScript {
    std::string_view name;
    std::string_view source;
};

// host/shell/page_scripts/*.js (SHELL_PAGE_SCRIPTS in host/shell/CMakeLists.txt), in the order
// they are injected. These run in the shell's private script world once the document has been
// parsed (after the page's own script), so they see and extend the page's DOM while the page
// cannot see them.
std::span<const PageScript> shell_page_scripts();

// The editor (EDITOR_PAGE_SCRIPTS: the bundle of host/shell/editor/). It runs in the page's own
// script world once the document has been parsed, after the page's script, since the text area's
// `value` that it defines is seen only in the world that defines it.
std::span<const PageScript> editor_page_scripts();

// Style sheets for the page (SHELL_STYLE_SHEETS), added as user style sheets.
std::span<const PageScript> shell_style_sheets();

}  // namespace jex_studio::shell
