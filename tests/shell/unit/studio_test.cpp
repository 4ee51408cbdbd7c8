#include "shell/window/studio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_backend.h"
#include "fixtures.h"
#include "shell/commands/command_table.h"
#include "shell/window/window_size.h"

namespace jex_studio::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The portable shell driven through the backend interface, with a fake for the toolkit.
class StudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend.state = (dir / "state").string();
        context.window.title = "JEX Studio \u2014 Quorvane";
        context.product_name = "JEX Studio";
    }
    void TearDown() override { EXPECT_TRUE(worker.stop(2s)); }

    // The page has started with `text` in the editor.
    void start(const std::string& text) {
        backend.editor = text;
        backend.baseline = text;
        studio.document_message(backend.text_report(0, PageReport::Kind::Started));
    }

    testing::TemporaryFolder folder{"jex-studio-test"};
    const fs::path dir = folder.path();
    FakeBackend backend;
    ApplicationContext context;
    CommandWorker worker{
        [](std::string_view command, const CommandArgs&) -> std::optional<Outcome> {
            if (command == "get_jex_version")
                return Outcome::success("3.0.0");
            return std::nullopt;
        }};
    Studio studio{backend, context, worker};
};

TEST_F(StudioTest, ACallGoesInAndItsAnswerComesOutOnTheMainThread) {
    std::vector<std::string> answers;
    const auto main = std::this_thread::get_id();
    bool on_main = false;
    studio.page_call(R"({"id":3,"command":"get_jex_version","args":{}})", true,
                     [&](const std::string& answer) {
                         answers.push_back(answer);
                         on_main = std::this_thread::get_id() == main;
                     });
    EXPECT_TRUE(answers.empty()) << "the command runs on the worker, not in the call";
    ASSERT_TRUE(backend.run_posted(1));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(answers[0]),
              (nlohmann::json{{"id", 3}, {"ok", true}, {"text", "3.0.0"}}));
    EXPECT_TRUE(on_main);

    // Once the view is gone, an answer still on its way is dropped.
    studio.page_call(R"({"id":4,"command":"get_jex_version"})", true,
                     [&](const std::string& answer) { answers.push_back(answer); });
    studio.view_closed();
    ASSERT_TRUE(backend.run_posted(1));
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(StudioTest, TheEditorsZoomStepsAndIsKeptForTheNextStart) {
    start("int main;");
    EXPECT_TRUE(backend.zooms.empty()) << "the normal size needs no word to the page";
    for (const std::string command : {"zoom-in", "zoom-in", "zoom-out", "zoom-in"})
        studio.menu_action(command);
    EXPECT_EQ(backend.zooms, (std::vector<int>{110, 125, 110, 125}));
    EXPECT_EQ(load_window_placement(backend.state).zoom_percent, 125);

    // The next studio of this user: its page takes the size once it has started, and again
    // after a restart of the page.
    FakeBackend next_backend;
    next_backend.state = backend.state;
    CommandWorker next_worker{[](std::string_view, const CommandArgs&) { return std::nullopt; }};
    {
        Studio next{next_backend, context, next_worker};
        EXPECT_TRUE(next_backend.zooms.empty());
        next.document_message(write_page_report({PageReport::Kind::Started, "", 0, {}}));
        EXPECT_EQ(next_backend.zooms, std::vector<int>{125});
        next.menu_action("zoom-reset");
        EXPECT_EQ(next_backend.zooms.back(), 100);
    }
    EXPECT_TRUE(next_worker.stop(2s));
    EXPECT_EQ(load_window_placement(backend.state).zoom_percent, 100);
}

TEST_F(StudioTest, ADeadPageIsReloadedUntilItKeepsDyingThenTheWindowSaysWhereTheTextIs) {
    start("int main;");
    studio.page_process_ended(false);  // the window is going away
    EXPECT_EQ(backend.reloads, 0);
    studio.page_process_ended(true);
    studio.page_process_ended(true);
    EXPECT_EQ(backend.reloads, 2);
    EXPECT_TRUE(backend.failure.empty());
    studio.page_process_ended(true);
    EXPECT_EQ(backend.reloads, 2);
    EXPECT_NE(backend.failure.find("three times within a minute"), std::string::npos);
    EXPECT_NE(backend.failure.find(studio.document().recovery_location()), std::string::npos)
        << backend.failure;
}

TEST_F(StudioTest, FilesFromTheCommandLineOpenTheFirstOnceThePageIsThereAndNameTheRest) {
    const std::string main_c = (dir / "main.c").string();
    std::ofstream(main_c) << "int main(void) { return 0; }\n";
    const std::string other = (dir / "other.c").string();
    studio.open_at_start({main_c, other});
    backend.settle();
    EXPECT_TRUE(backend.opened.empty()) << "nothing is opened before the page is there";

    start("int example;");
    backend.settle();
    EXPECT_EQ(backend.opened, (std::vector<std::string>{"\U0001F4C2 Loaded: main.c (29 bytes)"}));
    EXPECT_EQ(backend.editor, "int main(void) { return 0; }\n");
    EXPECT_EQ(studio.document().path(), main_c);
    EXPECT_NE(std::find(backend.logs.begin(), backend.logs.end(), not_opened_at_start_line(other)),
              backend.logs.end());
    EXPECT_EQ(not_opened_at_start_line(other),
              "\u26A0 Only one file is opened at a time: \u201Cother.c\u201D was not opened");

    // A page that starts again after its process died does not open it again.
    backend.opened.clear();
    studio.document_message(write_page_report({PageReport::Kind::Started, "int example;", 0, {}}));
    backend.settle();
    EXPECT_TRUE(backend.opened.empty());
}

TEST_F(StudioTest, EachCallTellsTheEncoderWhereTheDocumentIsThen) {
    auto place = std::make_shared<DocumentPlace>();
    studio.share_document_place(place);
    const auto call = [&] {
        studio.page_call(R"({"id":1,"command":"get_jex_version"})", true, [](const auto&) {});
        ASSERT_TRUE(backend.run_posted(1));
    };
    start("int example;");
    call();
    EXPECT_EQ(place->get(), DocumentPlace::Snapshot{});

    const std::string main_c = (dir / "main.c").string();
    std::ofstream(main_c) << "int x;";
    studio.file_dropped(main_c);
    backend.settle();
    ASSERT_EQ(studio.document().path(), main_c);
    call();
    EXPECT_EQ(place->get(), (DocumentPlace::Snapshot{dir.string(), "main.c"}));
}

TEST(PageCrashes, ThePageIsReloadedUntilItDiesThreeTimesWithinAMinute) {
    PageCrashes crashes;
    const auto t0 = PageCrashes::Clock::now();
    EXPECT_TRUE(crashes.another(t0));
    EXPECT_TRUE(crashes.another(t0 + 40s));
    EXPECT_TRUE(crashes.another(t0 + 70s));  // the first is out of the window
    EXPECT_FALSE(crashes.another(t0 + 80s));
}

// A page that keeps dying gets no more reloads, and a close then keeps the copy.
TEST_F(StudioTest, AGivenUpPageKeepsTheCopyOnClose) {
    start("int main;");
    backend.editor = "int unsaved;";
    studio.document_message(backend.text_report());
    for (int crash = 0; crash < 3; ++crash)
        studio.page_process_ended(true);
    backend.editor.reset();
    studio.close_requested();
    backend.settle();
    EXPECT_EQ(backend.closed, 1);
    EXPECT_TRUE(backend.questions.empty()) << "the window already says where the text is kept";
}

TEST_F(StudioTest, ClosingAsksOnlyWhenTheEditorChanged) {
    start("int main;");
    studio.close_requested();
    backend.settle();
    EXPECT_EQ(backend.closed, 1);
    EXPECT_TRUE(backend.questions.empty());

    backend.editor = "int main; int more;";
    backend.save_answer = SaveChoice::Cancel;
    studio.menu_action("quit");
    backend.settle();
    EXPECT_EQ(backend.closed, 1);
    ASSERT_EQ(backend.questions.size(), 1u);
    backend.save_answer = SaveChoice::Discard;
    studio.menu_action("close");
    backend.settle();
    EXPECT_EQ(backend.closed, 2);
}

// Save waits for the page's answer, however late, and writes what the editor held then rather
// than its last report.
TEST_F(StudioTest, SaveWritesThePagesTextThatArrivesLate) {
    start("int main;");
    backend.editor = "int reported;";
    studio.document_message(backend.text_report());
    backend.editor = "int reported; int typed_since;";
    backend.save_path = (dir / "late.c").string();
    backend.hold_page_answers = true;
    studio.menu_action("save");
    backend.settle();  // the dialog has answered; the page not yet
    EXPECT_FALSE(fs::exists(dir / "late.c"));
    studio.menu_action("save");  // a second Save meanwhile waits for the first
    backend.release_page_answers();
    backend.settle();
    EXPECT_EQ(testing::read_file(dir / "late.c"), "int reported; int typed_since;");
    EXPECT_EQ(backend.save_dialogs, 1);
}

// Each menu command goes to its owner in the command table: the editor's to the page's document
// script without asking the page first, the clipboard's to the engine where the focus is; the
// host's own open a dialog or change the window.
TEST_F(StudioTest, MenuCommandsGoToTheirOwners) {
    const std::vector<std::string> editor = {"undo",          "redo",    "find",      "find-next",
                                             "find-previous", "replace", "go-to-line"};
    for (const std::string& command : editor)
        studio.menu_action(command);
    EXPECT_EQ(backend.editor_commands, editor);
    EXPECT_TRUE(backend.edits.empty());

    for (const std::string command : {"cut", "copy", "paste", "select-all"})
        studio.menu_action(command);
    EXPECT_EQ(backend.edits, (std::vector<std::string>{"cut", "copy", "paste", "select-all"}));
    EXPECT_EQ(backend.editor_commands, editor);

    studio.menu_action("open");
    backend.settle();
    EXPECT_EQ(backend.open_dialogs, 1);
    studio.menu_action("shortcuts");
    EXPECT_EQ(backend.shortcuts_shown, 1);
    // A name the table does not hold, and the page's own keys, do nothing here.
    for (const std::string command : {"no-such-command", "encode"})
        studio.menu_action(command);
    EXPECT_EQ(backend.editor_commands, editor);
    EXPECT_EQ(backend.edits.size(), 4u);
}

// A row of the command table owned by the studio does something: a command added to the table
// without its handler fails here.
TEST_F(StudioTest, EveryCommandOfTheStudioIsHandled) {
    start("int main;");
    auto effects = [&] {
        return backend.window_commands.size() + backend.zooms.size() +
               static_cast<std::size_t>(backend.open_dialogs + backend.save_dialogs +
                                        backend.closed + backend.shortcuts_shown);
    };
    for (const Command& command : command_table()) {
        if (command.owner != CommandOwner::Host)
            continue;
        const auto before = effects();
        studio.menu_action(command.id);
        backend.settle();
        EXPECT_GT(effects(), before) << command.id;
    }
}

TEST_F(StudioTest, ASignalEndsTheLoopAtOnceWithoutAsking) {
    start("int main;");
    backend.editor = "int unsaved;";
    studio.document_message(backend.text_report());
    studio.terminate_requested();
    EXPECT_EQ(backend.closed, 1);
    EXPECT_TRUE(backend.questions.empty());
}

}  // namespace
}  // namespace jex_studio::shell
