/*
 * Tests both directions of the bridge: read_bridge_call turns the page's JSON text into a command
 * with JSON args or a byte list, or into a malformed-call result, and write_bridge_answer turns an
 * id and an Outcome into JSON with ok, text and, when any are set, notes. Answers are parsed back
 * before comparing, so key order and escaping don't matter.
 */
#include "shell/bridge/bridge_protocol.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace jex_studio::shell {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

TEST(ReadBridgeCall, ReadsTheCommandAndItsArguments) {
    struct Case {
        const char* message;
        const char* command;
        CommandArgs args;
    };
    // Missing args read as an empty object while an explicit null or array is kept as given; a
    // bytes list becomes a byte vector instead of JSON; command names keep their case.
    const Case cases[] = {
        {R"({"id":1,"command":"get_jex_version","args":{}})", "get_jex_version", json::object()},
        {R"({"command":"transpile_code","args":{"input":"a\u0000b"}})", "transpile_code",
         json{{"input", std::string("a\0b", 3)}}},
        {R"({"command":"x"})", "x", json::object()},
        {R"({"command":"x","args":null})", "x", json(nullptr)},
        {R"({"command":"x","args":[1,"two"]})", "x", json::array({1, "two"})},
        {R"({"command":"x","bytes":[0,1,255]})", "x", Bytes{0, 1, 255}},
        {R"({"command":"x","bytes":[]})", "x", Bytes{}},
        {R"({"command":"Get_Jex_Version"})", "Get_Jex_Version", json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto read = read_bridge_call(c.message);
        ASSERT_TRUE(std::holds_alternative<BridgeCall>(read));
        EXPECT_EQ(std::get<BridgeCall>(read).command, c.command);
        EXPECT_EQ(std::get<BridgeCall>(read).args, c.args);
    }
}

TEST(ReadBridgeCall, RefusesMalformedMessages) {
    // Among the refusals: bytes must be a list of whole numbers from 0 to 255, command must be a
    // string, and the last message is cut short.
    const char* cases[] = {
        "",
        "not json",
        "[]",
        R"("get_jex_version")",
        R"({"args":{}})",
        R"({"command":5})",
        R"({"command":"x","bytes":"AAE="})",
        R"({"command":"x","bytes":[256]})",
        R"({"command":"x","bytes":[-1]})",
        R"({"command":"x","bytes":[1.5]})",
        R"({"command":"x","args":{})",
    };
    for (const char* message : cases) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(std::holds_alternative<MalformedCall>(read_bridge_call(message)));
    }
}

// The page finds its promise by the id it gave the call: every answer carries it back, also
// the refusal of a malformed call that had one.
TEST(BridgeAnswers, CarryTheCallsIdBack) {
    const auto call = std::get<BridgeCall>(read_bridge_call(R"({"id":42,"command":"x"})"));
    EXPECT_EQ(json::parse(write_bridge_answer(call.id, Outcome::success("t"))),
              (json{{"id", 42}, {"ok", true}, {"text", "t"}}));
    // The id is read even from a call refused for lacking a command, while text that is not JSON
    // leaves the id null.
    const auto malformed = std::get<MalformedCall>(read_bridge_call(R"({"id":7,"args":{}})"));
    EXPECT_EQ(json::parse(write_bridge_answer(malformed.id, Outcome::error(malformed.error))),
              (json{{"id", 7}, {"ok", false}, {"text", "malformed bridge call"}}));
    EXPECT_TRUE(std::get<MalformedCall>(read_bridge_call("not json")).id.is_null());
}

TEST(WriteBridgeAnswer, CarriesEveryTextExactly) {
    // Escapes, multi-byte UTF-8, an embedded NUL and an empty error text must each survive the
    // JSON round trip byte for byte.
    const Outcome cases[] = {
        Outcome::success("3.0.0"),
        Outcome::success("line\n\ttab \"quoted\" \\ \xE2\x9C\x93\n"),
        Outcome::success(std::string("nul:\0:end", 9)),
        Outcome::error("Command nope not found"),
        Outcome::error(""),
    };
    for (const auto& outcome : cases) {
        SCOPED_TRACE(outcome.text);
        const json answer = json::parse(write_bridge_answer(1, outcome));
        EXPECT_EQ(answer.at("ok").get<bool>(), outcome.ok);
        EXPECT_EQ(answer.at("text").get<std::string>(), outcome.text);
    }
}

// What a command says beside its answer travels beside the text, never in it, and only the notes
// that say something; an answer without any reads exactly as before.
TEST(WriteBridgeAnswer, CarriesTheNotesBesideTheText) {
    // Only the notes that are set appear under notes: warned sets two, refused one, and an outcome
    // with none gets no notes key at all.
    Outcome warned = Outcome::success("{}");
    warned.notes.warnings = "a.c:1:1: warning: w\n";
    warned.notes.source_name = "main.c";
    Outcome refused = Outcome::error("No such file or directory (os error 2)");
    refused.notes.notice = "\u26A0 The temporary folder /x cannot be used";
    // (outcome, the answer)
    const std::vector<std::pair<Outcome, json>> cases = {
        {Outcome::success("{}"), {{"id", 1}, {"ok", true}, {"text", "{}"}}},
        {warned,
         {{"id", 1},
          {"ok", true},
          {"text", "{}"},
          {"notes", {{"warnings", "a.c:1:1: warning: w\n"}, {"source_name", "main.c"}}}}},
        {refused,
         {{"id", 1},
          {"ok", false},
          {"text", refused.text},
          {"notes", {{"notice", refused.notes.notice}}}}},
    };
    for (const auto& [outcome, expected] : cases)
        EXPECT_EQ(json::parse(write_bridge_answer(1, outcome)), expected);
}

// A lone 0xFF byte cannot go into a JSON string, so it becomes U+FFFD while a and b around it stay
// untouched.
TEST(WriteBridgeAnswer, ReplacesBytesThatAreNoUtf8) {
    const json answer = json::parse(write_bridge_answer(1, Outcome::success("a\xFF"
                                                                            "b")));
    EXPECT_EQ(answer.at("text").get<std::string>(),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(BridgeScripts, PageScriptDefinesTheGlobalBridge) {
    // Only checks that the script names the global in quotes, not that it runs.
    EXPECT_NE(std::string(page_bridge_script()).find("'hostBridge'"), std::string::npos);
}

TEST(BridgeScripts, RelayUsesTheHandlerNameTheHostRegisters) {
    const std::string relay(relay_bridge_script());
    // The relay must post to the same handler name the host registers, so that messages sent
    // through it reach the host.
    EXPECT_NE(relay.find("messageHandlers." + std::string(kBridgeHandlerName)), std::string::npos);
}

}  // namespace
}  // namespace jex_studio::shell
