/*
 * Checks read_command_line, which turns an argument list and a working directory into either a
 * StartRequest (automation flag plus absolute file paths) or a StartAnswer (reply text and exit
 * status). The started and answered helpers both call it with the fixed directory "/home/me/work".
 * If the other alternative comes back, they record a failure and return a default-constructed
 * value, so the later expectations still run. The cases cover relative paths, "--" ending option
 * reading, help and version replies, and refusal of every other option with the usage line.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/command_line.h"
#include "core/jex_version.h"

namespace jex_studio {
namespace {

using Args = std::vector<std::string>;
// The exact refusal text, ending in a newline; the FILE placeholder uses a Unicode ellipsis, so
// comparisons against it are byte for byte.
const std::string kUsage = "usage: jex-studio [--help] [--version] [--automation] [FILE…]\n";

StartRequest started(const Args& args) {
    auto read = read_command_line(args, "/home/me/work");
    EXPECT_TRUE(std::holds_alternative<StartRequest>(read));
    return std::holds_alternative<StartRequest>(read) ? std::get<StartRequest>(read)
                                                      : StartRequest{};
}

StartAnswer answered(const Args& args) {
    auto read = read_command_line(args, "/home/me/work");
    EXPECT_TRUE(std::holds_alternative<StartAnswer>(read));
    return std::holds_alternative<StartAnswer>(read) ? std::get<StartAnswer>(read) : StartAnswer{};
}

TEST(CommandLine, FilesAndTheAutomationOptionStartTheStudio) {
    struct Case {
        Args args;
        bool automation;
        Args files;
    };
    // Each row traces one list: "b.h" becomes "/home/me/work/b.h" while "/src/a.c" stays as given;
    // "--automation" counts wherever it stands; after "--" both "-odd.c" and "--help" are taken as
    // file names.
    const Case cases[] = {
        {{}, false, {}},
        {{"--automation"}, true, {}},
        {{"main.c"}, false, {"/home/me/work/main.c"}},
        {{"/src/a.c", "b.h"}, false, {"/src/a.c", "/home/me/work/b.h"}},
        {{"--automation", "sub/main.c"}, true, {"/home/me/work/sub/main.c"}},
        {{"main.c", "--automation"}, true, {"/home/me/work/main.c"}},
        {{"--", "-odd.c", "--help"}, false, {"/home/me/work/-odd.c", "/home/me/work/--help"}},
    };
    for (const auto& [args, automation, files] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const StartRequest request = started(args);
        EXPECT_EQ(request.automation, automation);
        EXPECT_EQ(request.files, files);
    }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithStatusZero) {
    const StartAnswer version = answered({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text, "jex-studio " + std::string(kProjectVersion) + "\n");
    // "--help" wins even after a file and before an unknown option, so help is answered before
    // anything is refused.
    for (const Args& args : {Args{"--help"}, Args{"main.c", "--help", "--bogus"}}) {
        const StartAnswer help = answered(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.text.starts_with("Usage: jex-studio [OPTION…] [FILE…]\n")) << help.text;
        for (const char* option : {"--help", "--version", "--automation"})
            EXPECT_NE(help.text.find(option), std::string::npos) << option;
    }
}

TEST(CommandLine, AnyOtherOptionIsRefusedWithTheUsageLineAndStatusTwo) {
    // "-h" and a lone "-" are refused like any unknown option, and so are "--automation=1" and an
    // empty argument.
    for (const Args& args : {Args{"--bogus"}, Args{"-h"}, Args{"-"}, Args{"main.c", "-x"},
                             Args{"--automation=1"}, Args{""}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const StartAnswer answer = answered(args);
        EXPECT_EQ(answer.status, 2);
        EXPECT_EQ(answer.text, kUsage);
    }
}

}  // namespace
}  // namespace jex_studio
