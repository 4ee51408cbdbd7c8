/*
 * Turns a SemanticVersion into "MAJOR.MINOR.PATCH" text and parses such text back, refusing a
 * missing dot, a leading zero or anything left over.
 */
#include "core/app_config.h"

#include <charconv>

namespace jex_studio::config {

std::string SemanticVersion::to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    unsigned* parts[] = {&version.major, &version.minor, &version.patch};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return std::nullopt;
            ++p;
        }
        // No leading zeros, as semantic versioning requires.
        if (p != end && *p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9')
            return std::nullopt;
        // from_chars into an unsigned takes no sign and fails on a value too large for unsigned,
        // so "1.-2.3" and an oversized part both give nothing.
        auto [next, ec] = std::from_chars(p, end, *parts[i]);
        if (ec != std::errc())
            return std::nullopt;
        p = next;
    }
    // Trailing text such as "-beta" in "1.2.3-beta" is refused here.
    if (p != end)
        return std::nullopt;
    return version;
}

}  // namespace jex_studio::config
