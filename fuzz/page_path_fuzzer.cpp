// Request paths of any shape against the embedded page: resolution and serving must never crash,
// and whatever answers is one of the embedded files.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/page_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const auto resolved = jex_studio::resolve_page_path(path);
    if (path.empty() && resolved != "index.html")
        std::abort();

    const auto& assets = jex_studio::embedded_page_assets();
    const auto response = jex_studio::serve_page_request(assets, path);
    // index.html is the last fallback, so every request is answered.
    if (!response)
        std::abort();
    if (response->key.ends_with(".html") != response->content_security_policy.has_value())
        std::abort();
    return 0;
}
