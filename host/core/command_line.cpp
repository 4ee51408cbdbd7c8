/*
 * Reads the studio's start arguments into either a request (files to open, automation flag) or an
 * answer to print before exiting, and builds the usage and help texts for those answers. Options
 * are matched whole, so "--help=x" counts as unknown.
 */
#include "core/command_line.h"

#include "core/jex_version.h"
#include "core/scratch_file.h"

namespace jex_studio {

namespace {

// The status for a refused command line, apart from the 0 of --help and --version.
constexpr int kUsageStatus = 2;

std::string usage_line() {
    return "usage: " + std::string(kProgramName) + " [" + std::string(kHelpOption) + "] [" +
           std::string(kVersionOption) + "] [" + std::string(kAutomationOption) + "] [FILE…]\n";
}

std::string help_text() {
    return "Usage: " + std::string(kProgramName) +
           " [OPTION…] [FILE…]\n"
           "Edit C sources and encode them with the JEX encoder. The first FILE is opened as the\n"
           "document; the encoder and the tools are found from the working folder.\n"
           "\n"
           "  --help        show this help and exit\n"
           "  --version     show the version and exit\n"
           "  --automation  let a WebDriver client drive the window\n";
}

// With no working folder, a relative path stays as given: "a.c" stays "a.c".
std::string absolute(const std::string& path, std::string_view working_folder) {
    if (path.starts_with('/') || working_folder.empty())
        return path;
    return core::join_path(working_folder, path);
}

}  // namespace

std::variant<StartRequest, StartAnswer> read_command_line(const std::vector<std::string>& args,
                                                          std::string_view working_folder) {
    StartRequest request;
    bool options_ended = false;
    for (const auto& arg : args) {
        // A lone "-" starts with '-' but matches no option, so it is refused rather than taken as
        // a file.
        if (options_ended || !arg.starts_with('-')) {
            // An empty name names no file.
            if (arg.empty())
                return StartAnswer{usage_line(), kUsageStatus};
            request.files.push_back(absolute(arg, working_folder));
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == kHelpOption) {
            // The first --help or --version returns at once, so the arguments after it, even bad
            // ones, are never examined.
            return StartAnswer{help_text(), 0};
        } else if (arg == kVersionOption) {
            return StartAnswer{
                std::string(kProgramName) + " " + std::string(kProjectVersion) + "\n", 0};
        } else if (arg == kAutomationOption) {
            request.automation = true;
        } else {
            return StartAnswer{usage_line(), kUsageStatus};
        }
    }
    return request;
}

}  // namespace jex_studio
