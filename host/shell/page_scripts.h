#pragma once

#include <span>
#include <string_view>

namespace jex_studio::shell {

// A script the shell adds to the page: host/shell/page_scripts/NAME.js, compiled in at build time.
// These run in the shell's private script world once the document has been parsed (after the
// page's own script), so they see and extend the page's DOM while the page cannot see them.
// They are plain DOM code: any backend that can run a script in an isolated world can use them.
struct PageScript {
    std::string_view name;
    std::string_view source;
};

// In the order they are injected.
std::span<const PageScript> shell_page_scripts();
// The shell's style sheets for the page, host/shell/page_styles/NAME.css, compiled in the same
// way: added as user style sheets, so the page's content security policy does not apply to them
// and no script carries style in strings.
std::span<const PageScript> shell_page_styles();

}  // namespace jex_studio::shell
