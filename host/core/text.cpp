#include "core/text.h"

#include <cstring>

namespace jex_studio {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Valid range of the second byte of a sequence, by lead byte (Unicode table 3-7). Later
// continuation bytes are always 0x80..0xBF.
struct LeadInfo {
    int length;  // 0: not a valid lead byte
    unsigned char second_lo;
    unsigned char second_hi;
};

LeadInfo lead_info(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b >= 0xE1 && b <= 0xEC)
        return {3, 0x80, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xEE && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const LeadInfo lead = lead_info(b);
        if (lead.length == 0) {
            out.append(kReplacement);
            ++i;
            continue;
        }
        // Consume the longest prefix that is still the start of a valid sequence; if the
        // sequence is incomplete, that whole prefix (the maximal subpart) becomes one U+FFFD.
        std::size_t j = i + 1;
        int taken = 1;
        while (taken < lead.length && j < n) {
            const auto c = static_cast<unsigned char>(bytes[j]);
            const unsigned char lo = taken == 1 ? lead.second_lo : 0x80;
            const unsigned char hi = taken == 1 ? lead.second_hi : 0xBF;
            if (c < lo || c > hi)
                break;
            ++j;
            ++taken;
        }
        if (taken == lead.length) {
            out.append(bytes.substr(i, j - i));
        } else {
            out.append(kReplacement);
        }
        i = j;
    }
    return out;
}

std::string system_error_text(int error_number) {
    // strerror_r comes in two flavours; strerrordesc_np is glibc's thread-safe, locale-free form.
#if defined(__GLIBC__)
    const char* description = strerrordesc_np(error_number);
    std::string text = description ? description : "Unknown error " + std::to_string(error_number);
#else
    char buffer[256] = {};
    std::string text =
        strerror_r(error_number, buffer, sizeof buffer) == 0 ? buffer : "Unknown error";
#endif
    return text + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace jex_studio
