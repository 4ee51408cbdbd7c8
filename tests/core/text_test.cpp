/*
 * Checks the lossy UTF-8 decoder against a table of named byte strings, each with the exact text
 * it must become, and checks that system error numbers are quoted as the library's message
 * followed by the number.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/text.h"

namespace jex_studio {
namespace {

// One row of the table: name labels the generated test, bytes go into the decoder and expected is
// compared whole, so a missing or extra replacement fails the row.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string expected;
};
// Lets googletest print a failing row by its name instead of dumping the struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(decode_utf8_lossy(GetParam().bytes), GetParam().expected);
}

// The last argument makes each row's name its test's name, so the names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTest,
    ::testing::Values(
        DecodeCase{"ascii_with_trailing_newline", "  {\"a\": 1}\n", "  {\"a\": 1}\n"},
        DecodeCase{"nul_byte_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        DecodeCase{"valid_multibyte", "\xE2\x9A\xA1 \xF0\x9F\x93\x8A \xC3\xA9",
                   "\xE2\x9A\xA1 \xF0\x9F\x93\x8A \xC3\xA9"},
        // The example of the Unicode standard (table 3-8): truncated sequences collapse to one
        // replacement each, stray continuation bytes each get their own.
        DecodeCase{"unicode_table_3_8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        DecodeCase{"surrogate_half", "\xED\xA0\x80", R + R + R},
        DecodeCase{"above_max_code_point", "\xF4\x90\x80\x80", R + R + R + R},
        DecodeCase{"overlong", "\xC0\xAF\xE0\x80\xAF", R + R + R + R + R},
        DecodeCase{"truncated_at_end", "ok\xE2\x82", "ok" + R},
        DecodeCase{"truncated_before_ascii",
                   "\xF0\x9F\x98"
                   "A",
                   R + "A"},
        DecodeCase{"invalid_lead_bytes", "\xFE\xFF\xF5", R + R + R}),
    [](const auto& test) { return test.param.name; });

TEST(SystemErrorText, QuotesTheLibraryMessageAndNumber) {
    EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(system_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace jex_studio
