#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jex_studio::shell {

// The page is served from this one origin, never from the disk or the network. The scheme is
// registered as secure, so the page is a secure context like an https page.
inline constexpr std::string_view kPageScheme = "jex-studio";
inline constexpr std::string_view kPageOrigin = "jex-studio://localhost";

// "jex-studio://localhost/index.html" for the start page "index.html".
std::string page_uri(std::string_view page);

// Whether `uri` is on the page origin. Anything else (another scheme, another host, a port, a
// look-alike host such as "localhost.evil") is foreign.
bool is_page_origin_uri(std::string_view uri);

// The part of a page-origin address after the origin ("/styles.css?v=2"), or nothing for a
// foreign address.
std::optional<std::string> page_request_path(std::string_view uri);

}  // namespace jex_studio::shell
