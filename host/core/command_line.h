#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jex_studio {

inline constexpr std::string_view kProgramName = "jex-studio";
inline constexpr std::string_view kAutomationOption = "--automation";
inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";

// What the studio was asked to do at start.
struct StartRequest {
    bool automation = false;  // let a WebDriver client drive the window
    // The files to open, absolute (a relative one is taken from the working folder); the first
    // becomes the document.
    std::vector<std::string> files;
};

// The text to print and the status to end with instead of starting: --help and --version on
// standard output with 0, anything else the studio does not take on standard error with 2.
struct StartAnswer {
    std::string text;
    int status = 0;
};

// Reads the arguments after the program's name: FILE… and the options above, in any order; "--"
// ends the options, so a file may begin with "-". Any other option is refused with the usage line.
std::variant<StartRequest, StartAnswer> read_command_line(const std::vector<std::string>& args,
                                                          std::string_view working_folder);

}  // namespace jex_studio
