#include "shell/studio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_backend.h"
#include "fixtures.h"
#include "shell/editor_commands.h"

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
    studio.menu_action(MenuAction::Quit);
    backend.settle();
    EXPECT_EQ(backend.closed, 1);
    ASSERT_EQ(backend.questions.size(), 1u);
    backend.save_answer = SaveChoice::Discard;
    studio.menu_action(MenuAction::CloseWindow);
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
    studio.menu_action(MenuAction::Save);
    backend.settle();  // the dialog has answered; the page not yet
    EXPECT_FALSE(fs::exists(dir / "late.c"));
    studio.menu_action(MenuAction::Save);  // a second Save meanwhile waits for the first
    backend.release_page_answers();
    backend.settle();
    EXPECT_EQ(testing::read_file(dir / "late.c"), "int reported; int typed_since;");
    EXPECT_EQ(backend.save_dialogs, 1);
}

// Undo, Redo and the find commands go to the editor, without asking the page first; the
// clipboard's commands are the engine's, where the focus is.
TEST_F(StudioTest, EditorCommandsGoToTheEditor) {
    for (const MenuAction action :
         {MenuAction::Undo, MenuAction::Redo, MenuAction::Find, MenuAction::GoToLine}) {
        backend.scripts.clear();
        studio.menu_action(action);
        EXPECT_EQ(backend.scripts, std::vector<std::string>{editor_command_script(action)});
    }
    EXPECT_TRUE(backend.edits.empty());
    studio.menu_action(MenuAction::Copy);
    EXPECT_EQ(backend.edits, std::vector<MenuAction>{MenuAction::Copy});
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
