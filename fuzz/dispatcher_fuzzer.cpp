// Feeds the dispatcher arbitrary calls: the input is a command name, a line feed, then the
// argument payload. A payload that parses as JSON is passed as a JSON value; anything else is
// passed as raw bytes. The invariant: every call answers (or declines) without crashing.
//
// PATH is emptied so the outside programs never start: commands still take every path up to the
// spawn, including the scratch-file write, which goes to a private directory.

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/dispatcher.h"
#include "core/jex_state.h"

namespace {

jex_studio::StateRegistry& registry() {
    static jex_studio::StateRegistry states = [] {
        jex_studio::StateRegistry r;
        r.manage(std::make_shared<jex_studio::JexState>());
        return r;
    }();
    return states;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char dir[] = "/tmp/jex-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
        std::abort();
    ::setenv("TMPDIR", dir, 1);
    ::setenv("PATH", dir, 1);  // nothing to run in there
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string command = input.substr(0, newline);
    const std::string payload = newline == std::string::npos ? "" : input.substr(newline + 1);

    jex_studio::CommandArgs args;
    auto json = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        args = std::vector<std::uint8_t>(payload.begin(), payload.end());
    else
        args = std::move(json);

    const auto outcome = jex_studio::dispatch(command, args, registry());
    if (!outcome) {
        const auto text = jex_studio::not_found_text(command);
        if (text.size() != command.size() + 18)
            std::abort();
    } else if (!outcome->ok && outcome->text.empty()) {
        std::abort();  // every error has a text
    }
    return 0;
}
