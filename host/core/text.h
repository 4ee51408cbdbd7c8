#pragma once

#include <string>
#include <string_view>

namespace jex_studio {

// Decodes bytes as UTF-8, replacing each maximal ill-formed subpart with U+FFFD (the Unicode
// recommended practice, which is also what a WHATWG TextDecoder does). Nothing is trimmed.
std::string decode_utf8_lossy(std::string_view bytes);

// "No such file or directory (os error 2)": the C library's message for the error number.
std::string system_error_text(int error_number);

}  // namespace jex_studio
