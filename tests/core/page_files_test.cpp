/*
 * Tests the page lookup and policy code. ServeTest builds a small table of brotli-compressed
 * entries, two of them deliberately corrupt, and parameterised cases check which key
 * serve_page_request settles on for each raw request path. Further tests cover content types, and
 * that a content-security policy comes only with HTML. Others cover resolve_page_path's cutting
 * and decoding, and how compose_policy merges hash sources into a policy. The last ones check that
 * the embedded page's policy hash equals the SHA-256 of the script it serves, and that the version
 * string parses and appears in the embedded page texts.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <glib.h>

#include <deque>

#include "core/app_config.h"
#include "core/page_files.h"

namespace jex_studio {
namespace {

// Compresses at quality 5 with the default window. The buffer starts at the encoder's worst-case
// bound plus some slack, and BrotliEncoderCompress overwrites size with the bytes it actually
// wrote, so the resize trims the string to the real compressed length. A failed compress is
// recorded as a non-fatal expectation failure and does not stop the test.
std::string brotli(std::string_view data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A small page table of its own, so the lookup rules are tested apart from the real page.
class ServeTest : public ::testing::Test {
  protected:
    // Each entry is (key, compressed bytes, recorded uncompressed size). /broken.js holds bytes
    // that are not brotli, and /truncated.js decompresses to 5 bytes while 4 are recorded. Their
    // .html siblings exist so the cases can watch the lookup move on to the next candidate rather
    // than failing.
    ServeTest() {
        add("/index.html", "<!doctype html><p>index</p>");
        add("/main.js", "console.log('main');");
        add("/styles.css", "body { color: red; }");
        add("/docs/index.html", "<p>docs</p>");
        assets.files.push_back({"/broken.js", "not brotli at all", 17});
        // Decompresses, but not to the size the table records: as corrupt as the above.
        stored.push_back(brotli("five!"));
        assets.files.push_back({"/truncated.js", stored.back(), 4});
        add("/broken.js.html", "<p>fallback</p>");
        add("/truncated.js.html", "<p>fallback 2</p>");
        // The document-policy test expects this single hash to be appended at the end of
        // script-src.
        assets.global_script_hashes = {"'sha256-AAAA'"};
    }
    // The text is compressed into stored before the entry is pushed, so the entry's bytes refer to
    // a string that the fixture keeps alive.
    void add(std::string_view key, std::string_view text) {
        stored.push_back(brotli(text));
        assets.files.push_back({key, stored.back(), text.size()});
    }
    // A deque, not a vector: push_back at the end never invalidates references to elements already
    // there, so every earlier entry still refers to live bytes.
    std::deque<std::string> stored;  // keeps the compressed bytes where the table points
    PageAssets assets;
};

// name only labels the generated test, and PrintTo prints just that. request is the raw path
// given, and key is the table entry expected to answer it.
struct ServeCase {
    const char* name;
    const char* request;
    const char* key;
};
void PrintTo(const ServeCase& c, std::ostream* os) {
    *os << c.name;
}

class ServeCaseTest : public ServeTest, public ::testing::WithParamInterface<ServeCase> {};

// The request must resolve to some entry. Only the key it settled on is compared, not the body.
TEST_P(ServeCaseTest, ResolvesThroughTheFallbackChain) {
    const auto response = serve_page_request(assets, GetParam().request);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->key, GetParam().key);
}

// The cases trace the chain. "/index" has no exact entry, so appending ".html" reaches
// "/index.html". "/docs" ends at "/docs/index.html". "/Main.js" matches nothing because keys
// differ in case, so it falls to the index. "%2Fstyles.css" shows decoding happens before lookup,
// since the decoded slash makes the key. "/broken.js" shows that a corrupt exact match gives way
// to the ".html" candidate. The lambda turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Paths, ServeCaseTest,
    ::testing::Values(
        ServeCase{"bare_origin", "", "/index.html"}, ServeCase{"root", "/", "/index.html"},
        ServeCase{"style_with_query", "/styles.css?v=2", "/styles.css"},
        ServeCase{"style_with_fragment", "/styles.css#top", "/styles.css"},
        ServeCase{"script_with_trailing_slash", "/main.js/", "/main.js"},
        ServeCase{"without_html_ending", "/index", "/index.html"},
        ServeCase{"folder_index", "/docs", "/docs/index.html"},
        ServeCase{"folder_index_with_slash", "/docs/", "/docs/index.html"},
        ServeCase{"unknown_falls_back_to_index", "/nowhere/at/all", "/index.html"},
        ServeCase{"case_differs", "/Main.js", "/index.html"},
        ServeCase{"percent_escaped_dot", "/main%2Ejs", "/main.js"},
        ServeCase{"percent_escaped_slash", "%2Fstyles.css", "/styles.css"},
        ServeCase{"undecodable_falls_back", "/%FF%FE", "/index.html"},
        ServeCase{"corrupt_data_moves_to_next_candidate", "/broken.js", "/broken.js.html"},
        ServeCase{"wrong_size_moves_to_next_candidate", "/truncated.js", "/truncated.js.html"}),
    [](const auto& test) { return test.param.name; });

// In the expected policy, 'self' is already present in script-src and so is not added again, and
// the fixture's hash follows 'unsafe-inline'. The script and stylesheet responses carry no policy
// at all.
TEST_F(ServeTest, ServesContentTypesAndThePolicyOnlyWithDocuments) {
    const auto html = serve_page_request(assets, "/");
    ASSERT_TRUE(html && html->content_security_policy);
    EXPECT_EQ(html->body, "<!doctype html><p>index</p>");
    EXPECT_EQ(html->content_type, "text/html");
    EXPECT_EQ(*html->content_security_policy,
              "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-AAAA'; "
              "style-src 'self' 'unsafe-inline'");

    const auto js = serve_page_request(assets, "/main.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->body, "console.log('main');");
    EXPECT_EQ(js->content_type, "text/javascript");
    EXPECT_FALSE(js->content_security_policy);

    const auto css = serve_page_request(assets, "/styles.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->content_type, "text/css");
    EXPECT_FALSE(css->content_security_policy);
}

TEST_F(ServeTest, FailsWhenNothingAndNoIndexExists) {
    // Erasing the first entry removes /index.html, the end of the fallback chain, so an unknown
    // path has nowhere to land and both lookups come back empty.
    assets.files.erase(assets.files.begin());  // no index.html
    EXPECT_FALSE(serve_page_request(assets, "/missing"));
    EXPECT_FALSE(get_page_file(assets, "/missing"));
}

// The leading slash goes, query and fragment are cut, and an empty result becomes "index.html".
// Valid percent escapes become raw bytes. An escape with non-hex digits such as %ZZ is kept as
// typed. An escape that yields invalid UTF-8 such as %FF is replaced by a fixed three-byte
// sequence.
TEST(ResolvePagePath, CutsDecodesAndDefaults) {
    EXPECT_EQ(resolve_page_path(""), "index.html");
    EXPECT_EQ(resolve_page_path("/"), "index.html");
    EXPECT_EQ(resolve_page_path("/a/b.js?x#y"), "a/b.js");
    EXPECT_EQ(resolve_page_path("/caf%C3%A9"), "caf\xC3\xA9");
    EXPECT_EQ(resolve_page_path("/%ZZ"), "%ZZ");
    EXPECT_EQ(resolve_page_path("/%FF"), "\xEF\xBF\xBD");
}

// policy is the base text, and scripts and styles are hash sources for script-src and style-src
// respectively. expected is the composed result.
struct PolicyCase {
    const char* name;
    const char* policy;
    std::vector<std::string> scripts;
    std::vector<std::string> styles;
    const char* expected;
};
void PrintTo(const PolicyCase& c, std::ostream* os) {
    *os << c.name;
}

class PolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PolicyTest, AddsHashesWithSelf) {
    const auto& c = GetParam();
    EXPECT_EQ(compose_policy(c.policy, c.scripts, c.styles), c.expected);
}

// Traces: extra spaces are collapsed, so "default-src 'self' ;  img-src  data:" becomes
// "default-src 'self'; img-src data:". When hashes go into a directive that lacks 'self', 'self'
// is appended first and the hashes follow in the order given. A directive that receives no hashes
// keeps its text, like script-src in the last case.
INSTANTIATE_TEST_SUITE_P(
    Policies, PolicyTest,
    ::testing::Values(PolicyCase{"no_hashes_normalises_only",
                                 "default-src 'self' ;  img-src  data:",
                                 {},
                                 {},
                                 "default-src 'self'; img-src data:"},
                      PolicyCase{"self_added_when_missing",
                                 "script-src 'unsafe-inline'",
                                 {"'sha256-A'"},
                                 {},
                                 "script-src 'unsafe-inline' 'self' 'sha256-A'"},
                      PolicyCase{"self_not_doubled",
                                 "script-src 'self'",
                                 {"'sha256-A'", "'sha256-B'"},
                                 {},
                                 "script-src 'self' 'sha256-A' 'sha256-B'"},
                      PolicyCase{"style_hashes_apart",
                                 "script-src 'self'; style-src x",
                                 {},
                                 {"'sha256-S'"},
                                 "script-src 'self'; style-src x 'self' 'sha256-S'"}),
    [](const auto& test) { return test.param.name; });

// Hashes the served /main.js body with GLib's SHA-256 and base64-encodes the 32-byte digest. The
// result is wrapped in the 'sha256-…' form of a policy hash source. The document's policy must
// contain exactly that value, so the script and the hash recorded for it must change together.
TEST(EmbeddedPage, PolicyHashMatchesTheServedScript) {
    const PageAssets& assets = embedded_page_assets();
    const auto script = serve_page_request(assets, "/main.js");
    ASSERT_TRUE(script.has_value());
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(script->body.data()),
                      static_cast<gssize>(script->body.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    const std::string expected = std::string("'sha256-") + base64 + "'";
    g_free(base64);

    const auto page = serve_page_request(assets, "/");
    ASSERT_TRUE(page && page->content_security_policy);
    EXPECT_EQ(*page->content_security_policy,
              "default-src 'self'; script-src 'self' 'unsafe-inline' " + expected +
                  "; style-src 'self' 'unsafe-inline'");
    // Each of the three page files must also be found under its own key.
    for (const char* key : {"/index.html", "/styles.css", "/main.js"})
        EXPECT_TRUE(get_page_file(assets, key).has_value()) << key;
}

// kVersion must parse and print back as kProjectVersion. The rejected inputs show that only three
// plain dot-separated numbers pass: not two or four parts, not a pre-release suffix, a leading
// zero, an empty part, an empty string or a "v" prefix.
TEST(Config, VersionIsASemanticVersion) {
    const auto version = config::parse_semantic_version(config::kVersion);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->to_string(), kProjectVersion);
    EXPECT_EQ(config::parse_semantic_version("3.0.12")->patch, 12u);
    for (const char* bad : {"3.0", "3.0.0-beta", "03.0.0", "3..0", "", "3.0.0.0", "v3.0.0"})
        EXPECT_FALSE(config::parse_semantic_version(bad)) << bad;
}

// The page writes its version into its own texts; they must name the version the host reports.
TEST(EmbeddedPage, ShowsTheProjectVersion) {
    const auto version = config::parse_semantic_version(kProjectVersion);
    ASSERT_TRUE(version.has_value());
    const auto page = get_page_file(embedded_page_assets(), "/index.html");
    const auto script = get_page_file(embedded_page_assets(), "/main.js");
    ASSERT_TRUE(page && script);
    EXPECT_NE(page->find("<span class=\"version\">v" + version->to_string() + "</span>"),
              std::string::npos);
    // The script texts carry only major and minor. For example, version 3.0.12 gives "v3.0" there,
    // while the page's version span must show the full "v3.0.12".
    const std::string short_version =
        "v" + std::to_string(version->major) + "." + std::to_string(version->minor);
    EXPECT_NE(script->find("'JEX Studio " + short_version + " \u2014 Ready'"), std::string::npos);
    EXPECT_NE(script->find("JEX " + short_version + " \u2014 Optimization Report"),
              std::string::npos);
}

}  // namespace
}  // namespace jex_studio
