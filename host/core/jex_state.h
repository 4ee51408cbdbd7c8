#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace jex_studio {

// The host's only state of its own: where the encoder script lives. The path is relative, so the
// interpreter resolves it against the working directory the studio was started in.
struct JexState {
    static constexpr std::string_view kTypeName = "jex_studio::JexState";
    static constexpr std::string_view kDefaultEncoderLocation = "Desktop/JEX/jex";

    std::mutex lock;
    std::string encoder_location{kDefaultEncoderLocation};
};

}  // namespace jex_studio
