# Writes the bytes of INPUT into OUTPUT as a C++ array behind embedded_window_icon_png().
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${INPUT}. Do not edit.
#include \"shell/window/window_icon.h\"

namespace jex_studio::shell {

namespace {
const std::uint8_t kPng[] = {
    ${bytes}
};
}  // namespace

std::span<const std::uint8_t> embedded_window_icon_png() { return kPng; }

}  // namespace jex_studio::shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
