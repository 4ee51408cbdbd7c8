#include "shell/document_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/document_file.h"

namespace jex_studio::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProduct = "JEX Studio \u2014 Quorvane";
constexpr const char* kExample = "int main() { return 0; }";

// Records what the session asks of the window and answers from a script.
struct FakePlatform : DocumentPlatform {
    void set_window_title(const std::string& value) override { title = value; }
    void run_in_page(const std::string& code) override { scripts.push_back(code); }
    std::optional<std::string> read_editor_text() override { return editor; }
    std::optional<std::string> choose_save_path(const std::string&) override {
        ++save_dialogs;
        return save_path;
    }
    void show_error(const std::string& message, const std::string& detail) override {
        errors.push_back(message + " | " + detail);
    }
    bool confirm(const std::string& message, const std::string&, const std::string&) override {
        questions.push_back(message);
        return confirm_answer;
    }
    CloseChoice ask_before_close(const std::string& question) override {
        questions.push_back(question);
        return close_answer;
    }

    std::string title;
    std::vector<std::string> scripts;
    std::optional<std::string> editor;
    std::optional<std::string> save_path;
    int save_dialogs = 0;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    bool confirm_answer = false;
    CloseChoice close_answer = CloseChoice::Cancel;
};

std::string report(const char* kind, std::string_view text) {
    return nlohmann::json{{"kind", kind}, {"text", std::string(text)}}.dump();
}

class DocumentSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "jex-session-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::optional<RecoveryStore> store() {
        auto opened = RecoveryStore::open(dir / "state");
        return std::move(std::get<RecoveryStore>(opened));
    }
    std::unique_ptr<DocumentSession> started(std::string_view start_text = kExample) {
        auto session = std::make_unique<DocumentSession>(platform, kProduct, store());
        session->page_message(report("started", start_text));
        return session;
    }
    void type(DocumentSession& session, const std::string& text) {
        platform.editor = text;
        session.page_message(report("text", text));
    }
    static void put(const fs::path& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }
    std::size_t copies() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir / "state"))
            count += entry.path().extension() == ".json";
        return count;
    }

    fs::path dir;
    FakePlatform platform;
};

TEST(DocumentTexts, TitleNamesTheFileAndMarksChanges) {
    // (path, modified, title)
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"", false, kProduct},
        {"", true, kProduct},
        {"/src/prog.c", false, std::string("prog.c \u2014 ") + kProduct},
        {"/src/prog.c", true, std::string("\u2022 prog.c \u2014 ") + kProduct},
    };
    for (const auto& [path, modified, title] : cases)
        EXPECT_EQ(document_window_title(kProduct, path, modified), title);
}

TEST(DocumentTexts, CloseQuestion) {
    EXPECT_EQ(close_question("/src/prog.c"), "Save changes to \u201Cprog.c\u201D before closing?");
    EXPECT_EQ(close_question(""), "Save changes to the new program before closing?");
}

TEST(DocumentTexts, ReadsOnlyWellFormedReports) {
    EXPECT_EQ(read_editor_report(report("started", "a"))->started, true);
    EXPECT_EQ(read_editor_report(report("text", "b"))->text, "b");
    for (const char* bad : {"", "[]", "{\"kind\":\"text\"}", "{\"kind\":\"x\",\"text\":\"\"}",
                            "{\"kind\":\"text\",\"text\":1}"})
        EXPECT_FALSE(read_editor_report(bad)) << bad;
}

TEST_F(DocumentSessionTest, TheStartingTextIsTheBaselineOfANewProgram) {
    auto session = started();
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, kProduct);
    EXPECT_TRUE(session->may_close());
    EXPECT_TRUE(platform.questions.empty());
    EXPECT_EQ(copies(), 0u) << "a close without changes keeps no copy";
}

TEST_F(DocumentSessionTest, ClosingWithChangesAsksAndFollowsTheAnswer) {
    struct Case {
        CloseChoice answer;
        bool closes;
        std::size_t copies_left;
    };
    for (const Case c :
         {Case{CloseChoice::Cancel, false, 1}, Case{CloseChoice::CloseWithoutSaving, true, 0}}) {
        auto session = started();
        type(*session, "int changed;");
        platform.close_answer = c.answer;
        platform.questions.clear();
        EXPECT_EQ(session->may_close(), c.closes);
        EXPECT_EQ(platform.questions,
                  std::vector<std::string>{"Save changes to the new program before closing?"});
        EXPECT_EQ(copies(), c.copies_left);
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, SaveWhenClosingClosesOnlyWhenTheFileWasWritten) {
    auto session = started();
    type(*session, "int changed;");
    platform.close_answer = CloseChoice::Save;
    platform.save_path = (dir / "missing" / "prog.c").string();
    EXPECT_FALSE(session->may_close());
    EXPECT_EQ(platform.errors.size(), 1u);
    platform.save_path = (dir / "prog.c").string();
    EXPECT_TRUE(session->may_close());
    EXPECT_EQ(get(dir / "prog.c"), "int changed;");
}

TEST_F(DocumentSessionTest, AnOpenedFileIsTheBaselineAndSaveWritesTheEditorsTextBack) {
    put(dir / "prog.c", "int a;\r\n");
    auto session = started();
    session->file_chosen((dir / "prog.c").string());
    type(*session, "int a;\n");  // what the page's reader put into the editor
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, std::string("prog.c \u2014 ") + kProduct);

    type(*session, "int a;\nint b;\n");
    EXPECT_EQ(platform.title, std::string("\u2022 prog.c \u2014 ") + kProduct);
    platform.editor = "int a;\nint b;\nint c;";  // typed since the last report
    ASSERT_TRUE(session->save());
    EXPECT_EQ(platform.save_dialogs, 0);
    EXPECT_EQ(get(dir / "prog.c"), "int a;\nint b;\nint c;");
    EXPECT_EQ(platform.title, std::string("prog.c \u2014 ") + kProduct);
    EXPECT_TRUE(session->may_close());
}

TEST_F(DocumentSessionTest, SaveWithoutAFileAsksForOneAndAFailureKeepsEverything) {
    auto session = started();
    type(*session, "int x;");
    EXPECT_FALSE(session->save());  // the dialog was cancelled
    EXPECT_EQ(platform.save_dialogs, 1);

    put(dir / "old.c", "old");
    platform.save_path = (dir / "gone" / "old.c").string();
    EXPECT_FALSE(session->save_as());
    ASSERT_EQ(platform.errors.size(), 1u);
    EXPECT_EQ(platform.errors[0].rfind("Could not save \u201Cold.c\u201D | No such file", 0), 0u)
        << platform.errors[0];
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(session->path(), "");

    platform.save_path = (dir / "new.c").string();
    ASSERT_TRUE(session->save());
    EXPECT_EQ(session->path(), platform.save_path);
    EXPECT_EQ(get(dir / "new.c"), "int x;");
}

TEST_F(DocumentSessionTest, AFileThatWasNotUtf8IsFlaggedAndNotOverwrittenWithoutAsking) {
    put(dir / "latin1.c", "char *s = \"caf\xE9\";");
    auto session = started();
    session->file_chosen((dir / "latin1.c").string());
    ASSERT_EQ(platform.scripts.size(), 1u);
    EXPECT_NE(platform.scripts[0].find("latin1.c is not valid UTF-8"), std::string::npos);
    type(*session, "char *s = \"caf\uFFFD\";");
    EXPECT_FALSE(session->modified());

    EXPECT_FALSE(session->save());
    EXPECT_EQ(platform.questions, std::vector<std::string>{"Save over \u201Clatin1.c\u201D?"});
    EXPECT_EQ(get(dir / "latin1.c"), "char *s = \"caf\xE9\";");
    platform.confirm_answer = true;
    EXPECT_TRUE(session->save());
    EXPECT_EQ(get(dir / "latin1.c"), "char *s = \"caf\uFFFD\";");
}

TEST_F(DocumentSessionTest, ALeftoverCopyComesBackWithItsFileAndSaysSoOnce) {
    put(dir / "prog.c", "int saved;");
    {
        auto killed = started();
        killed->file_chosen((dir / "prog.c").string());
        type(*killed, "int unsaved;");
    }  // ended without a close, as a kill would
    platform = FakePlatform{};
    auto session = started();
    ASSERT_EQ(platform.scripts.size(), 1u);
    EXPECT_EQ(platform.scripts[0],
              restore_editor_script("int unsaved;",
                                    "\u267B\uFE0F Restored unsaved text from the last session"));
    EXPECT_EQ(session->path(), (dir / "prog.c").string());
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(platform.title, std::string("\u2022 prog.c \u2014 ") + kProduct);
}

TEST_F(DocumentSessionTest, AnUntouchedStartingTextIsNotRestored) {
    { auto killed = started(); }
    auto session = started();
    EXPECT_TRUE(platform.scripts.empty());
    EXPECT_FALSE(session->modified());
}

TEST_F(DocumentSessionTest, AReloadedPageGetsTheTextBack) {
    auto session = started();
    type(*session, "int typed;");
    session->page_message(report("started", kExample));
    ASSERT_EQ(platform.scripts.size(), 1u);
    EXPECT_EQ(platform.scripts[0],
              restore_editor_script(
                  "int typed;", "\u267B\uFE0F The page stopped unexpectedly and was restarted"));
    EXPECT_TRUE(session->modified());
}

TEST_F(DocumentSessionTest, ThePageIsReloadedUntilItDiesThreeTimesWithinAMinute) {
    auto session = started();
    const auto t0 = DocumentSession::Clock::now();
    using std::chrono::seconds;
    EXPECT_TRUE(session->page_crashed(t0));
    EXPECT_TRUE(session->page_crashed(t0 + seconds(40)));
    EXPECT_TRUE(session->page_crashed(t0 + seconds(70)));  // the first is out of the window
    EXPECT_FALSE(session->page_crashed(t0 + seconds(80)));
}

TEST_F(DocumentSessionTest, TheRecoveryCopyFollowsTheEditor) {
    auto session = started();
    type(*session, "int one;");
    type(*session, "int two;");
    const auto copy_file = session->recovery_location();
    std::string bytes;
    ASSERT_EQ(read_whole_file(copy_file, bytes), std::nullopt);
    EXPECT_EQ(read_recovery_copy(bytes), (RecoveryCopy{"int two;", ""}));
}

}  // namespace
}  // namespace jex_studio::shell
