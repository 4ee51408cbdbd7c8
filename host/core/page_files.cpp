/*
 * Serves the build's embedded page files for requests to the page origin. serve_page_request turns
 * the request path into a table key through resolve_page_path, tries a fixed list of fallback
 * keys, and decompresses the first one found with get_page_file. Documents (keys ending in
 * ".html") also get a content security policy: compose_policy rewrites the configured policy with
 * the scripts' hashes added to script-src.
 */
#include "core/page_files.h"

#include <brotli/decode.h>

#include "core/app_config.h"
#include "core/text.h"

namespace jex_studio {

namespace {

constexpr std::string_view kIndex = "index.html";
constexpr std::string_view kIndexKey = "/index.html";

// The value of one hexadecimal digit of either case, or -1 for any other character, which
// percent_decode treats as no escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The escape needs two more characters inside the text: "%4" at the end is copied as it
        // is, while "%41" becomes 'A' and the loop skips past both digits.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // The decoded bytes go through decode_utf8_lossy before they are used as a key.
    return decode_utf8_lossy(bytes);
}

// Chosen by the key's suffix alone; any other extension is served as application/octet-stream.
std::string_view content_type_for(std::string_view key) {
    if (key.ends_with(".html"))
        return "text/html";
    if (key.ends_with(".js"))
        return "text/javascript";
    if (key.ends_with(".css"))
        return "text/css";
    return "application/octet-stream";
}

// Splits on spaces and tabs only and drops empty words, so " a\t b " gives {"a", "b"};
// compose_policy rejoins them with single spaces.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        if (j > i)
            words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

void add_hashes(std::vector<std::string>& directive, const std::vector<std::string>& hashes) {
    if (hashes.empty())
        return;
    // The search starts at index 1 because index 0 is the directive's name. With hashes {h},
    // "script-src x" becomes "script-src x 'self' h"; with no hashes the directive is left
    // unchanged.
    bool has_self = false;
    for (std::size_t i = 1; i < directive.size(); ++i)
        has_self |= directive[i] == "'self'";
    if (!has_self)
        directive.emplace_back("'self'");
    directive.insert(directive.end(), hashes.begin(), hashes.end());
}

}  // namespace

// A linear search; only the first file whose key matches exactly is tried.
std::optional<std::string> get_page_file(const PageAssets& assets, std::string_view key) {
    for (const auto& file : assets.files) {
        if (file.key != key)
            continue;
        // One-shot decoding into a buffer of the known size: no ring buffer, no regrowing. A
        // stream that does not end exactly there is corrupt.
        std::string out(file.size, '\0');
        std::size_t decoded = out.size();
        const auto result = BrotliDecoderDecompress(
            file.compressed.size(), reinterpret_cast<const std::uint8_t*>(file.compressed.data()),
            &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size)
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::string resolve_page_path(std::string_view request_path) {
    // Example: "/docs/?x=1" is cut to "/docs/", then "/docs", decoded, and returned as "docs".
    // Only one leading slash is dropped, so "//a" gives "/a".
    std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
    if (path.ends_with('/'))
        path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    if (decoded.empty())
        return std::string(kIndex);
    if (decoded.front() == '/')
        decoded.erase(0, 1);
    return decoded;
}

std::string compose_policy(std::string_view policy, const std::vector<std::string>& script_hashes,
                           const std::vector<std::string>& style_hashes) {
    std::string composed;
    std::size_t start = 0;
    // The test is <= so the text after the last ';', or a policy with no ';' at all, is still
    // read; start = end + 1 then passes the end and stops the loop. Empty segments, as from a
    // trailing ';', are skipped.
    while (start <= policy.size()) {
        std::size_t end = policy.find(';', start);
        if (end == std::string_view::npos)
            end = policy.size();
        std::vector<std::string> directive = split_words(policy.substr(start, end - start));
        start = end + 1;
        if (directive.empty())
            continue;
        if (directive[0] == "script-src")
            add_hashes(directive, script_hashes);
        if (directive[0] == "style-src")
            add_hashes(directive, style_hashes);
        if (!composed.empty())
            composed += "; ";
        for (std::size_t i = 0; i < directive.size(); ++i) {
            if (i > 0)
                composed += ' ';
            composed += directive[i];
        }
    }
    return composed;
}

std::optional<PageResponse> serve_page_request(const PageAssets& assets,
                                               std::string_view request_path) {
    // Appended rather than written as "/" + path: GCC 12 warns falsely (-Wrestrict) on the
    // inlined insert at the front of a temporary.
    std::string key(1, '/');
    key += resolve_page_path(request_path);
    // Tried in this order: "/about" answers if present, else "/about.html", else
    // "/about/index.html", and otherwise the site's "/index.html". Nothing is returned only when
    // even that is missing.
    const std::string candidates[] = {key, key + ".html", key + "/index.html",
                                      std::string(kIndexKey)};
    for (const auto& candidate : candidates) {
        auto body = get_page_file(assets, candidate);
        if (!body)
            continue;
        PageResponse response{
            candidate, std::move(*body), std::string(content_type_for(candidate)), {}};
        // Keyed on the candidate that answered, so a fallback to index.html is a document too and
        // gets the policy.
        if (candidate.ends_with(".html")) {
            // The page has no inline script, so the document adds no hashes of its own.
            response.content_security_policy =
                compose_policy(config::kContentSecurityPolicy, assets.global_script_hashes, {});
        }
        return response;
    }
    return std::nullopt;
}

}  // namespace jex_studio
