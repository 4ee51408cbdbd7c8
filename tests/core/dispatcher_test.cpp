#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/dispatcher.h"
#include "core/jex_state.h"
#include "core/jex_version.h"
#include "fixtures.h"
#include "workspace.h"

namespace jex_studio {
namespace {

using nlohmann::json;
using testing::Workspace;

// Every argument error for transpile_code starts with this prefix; the rest names the missing key
// or the type received.
const std::string kArgsPrefix = "invalid args `input` for command `transpile_code`: ";

struct DispatchCase {
    const char* name;
    std::string command;
    CommandArgs args;
    std::optional<Outcome> expected;  // nothing: the name is not one of the commands
};
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {
  protected:
    // The encoder prints "encoded:" and then the scratch file ($2), so a successful transpile_code
    // echoes its input. JexState is registered so dispatch can find it.
    DispatchTest() {
        ws.add_program("python3", testing::kFakePython);
        // Every command that reaches its program says so, so the table shows what ran.
        ws.write("Desktop/JEX/jex", "printf 'encoded:'; cat \"$2\"");
        ws.write("tools/cluster_orchestrator.py", "printf 'n1 ONLINE\\n'");
        states.manage(std::make_shared<JexState>());
    }
    Workspace ws;
    StateRegistry states;
};

TEST_P(DispatchTest, AnswersTheCommandsTexts) {
    const auto& c = GetParam();
    EXPECT_EQ(dispatch(c.command, c.args, states), c.expected);
    // Only a call that reached the encode command may write the scratch file.
    const bool encoded = c.expected && c.expected->ok && c.expected->text.starts_with("encoded:");
    // Argument errors must be caught before the scratch file is written.
    EXPECT_EQ(std::filesystem::exists(ws.scratch_file()), encoded);
}

// Three raw bytes sent as a binary payload rather than a JSON value.
const std::vector<std::uint8_t> kBytes = {1, 2, 3};

// Names are matched exactly and case-sensitively. Version and cluster status ignore whatever args
// they get. transpile_code accepts any object with a string "input" and ignores extra keys. A
// missing key and a non-object give the same error. 5.0 is parsed from text, so it stays a
// floating point and prints as "5.0".
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchTest,
    ::testing::Values(
        DispatchCase{"version", "get_jex_version", json::object(),
                     Outcome::success(std::string(kProjectVersion))},
        DispatchCase{"version_ignores_args", "get_jex_version", json{{"x", 1}},
                     Outcome::success(std::string(kProjectVersion))},
        DispatchCase{"cluster_ignores_args", "get_cluster_status", json{{"input", 5}},
                     Outcome::success("n1 ONLINE\n")},
        DispatchCase{"unknown", "delete_everything", json::object(), std::nullopt},
        DispatchCase{"case_differs", "Transpile_code", json{{"input", "x"}}, std::nullopt},
        DispatchCase{"empty_name", "", json::object(), std::nullopt},
        DispatchCase{"input_accepted_extra_ignored", "transpile_code",
                     json{{"input", ""}, {"extra", true}}, Outcome::success("encoded:")},
        DispatchCase{"input_text", "transpile_code", json{{"input", "int x;\n"}},
                     Outcome::success("encoded:int x;\n")},
        DispatchCase{
            "empty_object", "transpile_code", json::object(),
            Outcome::error(kArgsPrefix + "command transpile_code missing required key input")},
        DispatchCase{
            "not_an_object", "transpile_code", json::array({"input"}),
            Outcome::error(kArgsPrefix + "command transpile_code missing required key input")},
        DispatchCase{"null", "transpile_code", json{{"input", nullptr}},
                     Outcome::error(kArgsPrefix + "invalid type: null, expected a string")},
        DispatchCase{
            "boolean", "transpile_code", json{{"input", true}},
            Outcome::error(kArgsPrefix + "invalid type: boolean `true`, expected a string")},
        DispatchCase{"integer", "transpile_code", json{{"input", 5}},
                     Outcome::error(kArgsPrefix + "invalid type: integer `5`, expected a string")},
        DispatchCase{"negative_integer", "transpile_code", json{{"input", -7}},
                     Outcome::error(kArgsPrefix + "invalid type: integer `-7`, expected a string")},
        DispatchCase{
            "float", "transpile_code", json{{"input", 0.5}},
            Outcome::error(kArgsPrefix + "invalid type: floating point `0.5`, expected a string")},
        DispatchCase{
            "whole_float", "transpile_code", json::parse(R"({"input": 5.0})"),
            Outcome::error(kArgsPrefix + "invalid type: floating point `5.0`, expected a string")},
        DispatchCase{"sequence", "transpile_code", json{{"input", json::array()}},
                     Outcome::error(kArgsPrefix + "invalid type: sequence, expected a string")},
        DispatchCase{"map", "transpile_code", json{{"input", json::object()}},
                     Outcome::error(kArgsPrefix + "invalid type: map, expected a string")},
        DispatchCase{"bytes", "transpile_code", kBytes,
                     Outcome::error(kArgsPrefix +
                                    "command transpile_code expected a value for key input but "
                                    "the IPC call used a bytes payload")}),
    [](const auto& test) { return test.param.name; });

TEST(NotFoundText, NamesTheCommandAsSent) {
    EXPECT_EQ(not_found_text("Transpile_code"), "Command Transpile_code not found");
}

TEST(StateRegistry, RefusesASecondValueOfTheSameType) {
    StateRegistry states;
    auto first = std::make_shared<JexState>();
    EXPECT_TRUE(states.manage(first));
    EXPECT_FALSE(states.manage(std::make_shared<JexState>()));
    EXPECT_EQ(states.find<JexState>(), first.get());
    EXPECT_EQ(states.find<JexState>()->encoder_location, "Desktop/JEX/jex");
}

}  // namespace
}  // namespace jex_studio
