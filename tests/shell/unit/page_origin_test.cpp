#include "shell/bridge/page_origin.h"

#include <gtest/gtest.h>

namespace jex_studio::shell {
namespace {

TEST(PageOrigin, StartPageAddress) {
    EXPECT_EQ(page_uri("index.html"), "jex-studio://localhost/index.html");
}

TEST(PageOrigin, SplitsThePathOffPageAddressesOnly) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    // Query and fragment stay in the returned path; a host that only starts with localhost, any
    // port, another host, another scheme and the empty string all give no path.
    const Case cases[] = {
        {"jex-studio://localhost", ""},
        {"jex-studio://localhost/", "/"},
        {"jex-studio://localhost/styles.css?v=2#top", "/styles.css?v=2#top"},
        {"jex-studio://localhost?x", "?x"},
        {"jex-studio://localhost#x", "#x"},
        {"jex-studio://localhost.evil/index.html", std::nullopt},
        {"jex-studio://localhost:8080/index.html", std::nullopt},
        {"jex-studio://other/index.html", std::nullopt},
        {"http://localhost/index.html", std::nullopt},
        {"about:blank", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(page_request_path(c.uri), c.path);
        EXPECT_EQ(is_page_origin_uri(c.uri), c.path.has_value());
    }
}

}  // namespace
}  // namespace jex_studio::shell
