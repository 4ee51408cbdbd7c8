/*
 * Builds page-origin addresses and tells them from foreign ones by comparing text against
 * kPageOrigin, without parsing the URI; is_page_origin_uri is page_request_path succeeding.
 */
#include "shell/bridge/page_origin.h"

namespace jex_studio::shell {

std::string page_uri(std::string_view page) {
    std::string uri(kPageOrigin);
    uri += '/';
    uri += page;
    return uri;
}

std::optional<std::string> page_request_path(std::string_view uri) {
    if (!uri.starts_with(kPageOrigin))
        return std::nullopt;
    std::string_view rest = uri.substr(kPageOrigin.size());
    // The origin must end right here: "jex-studio://localhost.evil/" or ":8080" is another one.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#')
        return std::nullopt;
    return std::string(rest);
}

bool is_page_origin_uri(std::string_view uri) {
    return page_request_path(uri).has_value();
}

}  // namespace jex_studio::shell
