#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jex_studio {

// One page file as the build embedded it: Brotli-compressed bytes under a key such as "/main.js",
// and the size they decompress to.
struct PageFile {
    std::string_view key;
    std::string_view compressed;
    std::size_t size = 0;
};

// The page files and script hashes generated at build time from src/.
struct PageAssets {
    std::vector<PageFile> files;
    std::vector<std::string> global_script_hashes;  // "'sha256-...'" for each .js file
};

const PageAssets& embedded_page_assets();

// The decompressed file for an exact key, or nothing when the key is unknown or the stored data
// does not decompress.
std::optional<std::string> get_page_file(const PageAssets& assets, std::string_view key);

// Steps that turn a request path ("/styles.css?v=2", "/", "") into the table path to look up:
// query and fragment cut, one trailing "/" dropped, percent-decoded, leading "/" dropped, and
// "index.html" for an empty path.
std::string resolve_page_path(std::string_view request_path);

// Adds the script and style hashes to the policy's script-src and style-src directives.
std::string compose_policy(std::string_view policy, const std::vector<std::string>& script_hashes,
                           const std::vector<std::string>& style_hashes);

struct PageResponse {
    std::string key;  // the table key that answered, e.g. "/index.html"
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy;  // only for documents
};

// Answers a request to the page origin: `request_path` is the address without the origin.
// Falls back through path, path.html, path/index.html and index.html; nothing when none exists.
std::optional<PageResponse> serve_page_request(const PageAssets& assets,
                                               std::string_view request_path);

}  // namespace jex_studio
