// Policy texts of any shape: composing must not crash, and every hash handed in must appear in
// the result whenever the policy has the directive it belongs to.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/page_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string policy(reinterpret_cast<const char*>(data), size);
    const std::string script_hash = "'sha256-SCRIPT='";
    const std::string style_hash = "'sha256-STYLE='";
    const std::string composed = jex_studio::compose_policy(policy, {script_hash}, {style_hash});

    const auto has_directive = [&](const std::string& name) {
        return ("; " + composed).find("; " + name + " ") != std::string::npos ||
               ("; " + composed + ";").find("; " + name + ";") != std::string::npos;
    };
    if (has_directive("script-src") && composed.find(script_hash) == std::string::npos)
        std::abort();
    if (has_directive("style-src") && composed.find(style_hash) == std::string::npos)
        std::abort();
    // Composing again adds nothing new: 'self' is never doubled.
    const std::string twice = jex_studio::compose_policy(composed, {}, {});
    if (twice != composed)
        std::abort();
    return 0;
}
