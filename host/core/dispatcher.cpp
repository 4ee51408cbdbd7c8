#include "core/dispatcher.h"

#include <charconv>
#include <exception>

#include "core/commands.h"
#include "core/document_place.h"

namespace jex_studio {

namespace {

constexpr std::string_view kTranspile = "transpile_code";
constexpr std::string_view kVersion = "get_jex_version";
constexpr std::string_view kBenchmark = "run_gpu_benchmark";
constexpr std::string_view kClusterStatus = "get_cluster_status";
constexpr std::string_view kInputKey = "input";

std::string args_error(std::string_view reason) {
    return "invalid args `" + std::string(kInputKey) + "` for command `" + std::string(kTranspile) +
           "`: " + std::string(reason);
}

std::string format_float(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // Keep it readable as a floating point number: 5.0, not 5.
    if (text.find_first_of(".eEna") == std::string::npos)
        text += ".0";
    return text;
}

// How a JSON value that is not a string is described in an argument error.
std::string describe_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + format_float(value.get<double>()) + "`";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "byte array";  // binary values cannot come from JSON text
    }
}

// The "input" argument of transpile_code, or the argument error to answer.
std::variant<std::string, Outcome> take_input(const CommandArgs& args) {
    if (std::holds_alternative<std::vector<std::uint8_t>>(args)) {
        return Outcome::error(args_error("command " + std::string(kTranspile) +
                                         " expected a value for key " + std::string(kInputKey) +
                                         " but the IPC call used a bytes payload"));
    }
    const auto& json = std::get<nlohmann::json>(args);
    const auto member = json.is_object() ? json.find(kInputKey) : json.end();
    if (!json.is_object() || member == json.end()) {
        return Outcome::error(args_error("command " + std::string(kTranspile) +
                                         " missing required key " + std::string(kInputKey)));
    }
    if (!member->is_string()) {
        return Outcome::error(
            args_error("invalid type: " + describe_value(*member) + ", expected a string"));
    }
    return member->get<std::string>();
}

Outcome run_transpile(const CommandArgs& args, const StateRegistry& states) {
    // Argument first, then state, then the command: a bad argument writes nothing.
    auto input = take_input(args);
    if (auto* error = std::get_if<Outcome>(&input))
        return *error;
    JexState* state = states.find<JexState>();
    if (state == nullptr)
        return Outcome::error("state for type '" + std::string(JexState::kTypeName) +
                              "' is not managed");
    // The document's place is the window's to give; a program without a window has none.
    const DocumentPlace* place = states.find<DocumentPlace>();
    return encode_source(std::get<std::string>(input), *state,
                         place ? place->get() : DocumentPlace::Snapshot{});
}

}  // namespace

std::optional<Outcome> dispatch(std::string_view command, const CommandArgs& args,
                                const StateRegistry& states) {
    try {
        if (command == kTranspile)
            return run_transpile(args, states);
        if (command == kVersion)
            return Outcome::success(std::string(kStudioVersion));
        if (command == kBenchmark)
            return run_gpu_benchmark();
        if (command == kClusterStatus)
            return get_cluster_status();
        return std::nullopt;
    } catch (const std::exception& e) {
        // Out of memory and the like: still one answer, never an exception across the bridge.
        return Outcome::error(std::string("internal error: ") + e.what());
    }
}

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

}  // namespace jex_studio
