#include "shell/document_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/document_file.h"
#include "fake_backend.h"
#include "fixtures.h"

namespace jex_studio::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProduct = "JEX Studio \u2014 Quorvane";
constexpr const char* kExample = "int main() { return 0; }";

using FakePlatform = FakeBackend;

std::string report(const char* kind, std::string_view text) {
    return std::string(kind) + "\n" + std::string(text);
}

bool has_script_with(const std::vector<std::string>& scripts, std::string_view part) {
    for (const auto& script : scripts)
        if (script.find(part) != std::string::npos)
            return true;
    return false;
}

class DocumentSessionTest : public ::testing::Test {
  protected:
    std::optional<RecoveryStore> store() {
        auto opened = RecoveryStore::open(dir / "state");
        return std::move(std::get<RecoveryStore>(opened));
    }
    std::shared_ptr<DocumentSession> unstarted() {
        return std::make_shared<DocumentSession>(platform, kProduct, store());
    }
    std::shared_ptr<DocumentSession> started(std::string_view start_text = kExample) {
        platform.editor = std::string(start_text);
        auto session = unstarted();
        session->page_message(report("started", start_text));
        return session;
    }
    // Typed and reported; `typed` alone is in the editor but not yet reported.
    void type(DocumentSession& session, const std::string& text) {
        platform.editor = text;
        session.page_message(report("text", text));
    }
    void open(DocumentSession& session, const fs::path& path) {
        session.open(path.string());
        platform.settle();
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
    std::string titled(const std::string& name, bool modified) const {
        return (modified ? "\u2022 " : "") + name + " \u2014 " + kProduct;
    }

    testing::TemporaryFolder folder{"jex-session"};
    const fs::path dir = folder.path();
    FakePlatform platform;
};

TEST(DocumentTexts, TitleNamesTheFileAndMarksChanges) {
    // (path, modified, title)
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"", false, kProduct},
        {"", true, std::string("\u2022 ") + kProduct},
        {"/src/prog.c", false, std::string("prog.c \u2014 ") + kProduct},
        {"/src/prog.c", true, std::string("\u2022 prog.c \u2014 ") + kProduct},
        {"/src/caf\xE9.c", false, std::string("caf\uFFFD.c \u2014 ") + kProduct},
    };
    for (const auto& [path, modified, title] : cases)
        EXPECT_EQ(document_window_title(kProduct, path, modified), title);
}

TEST(DocumentTexts, Questions) {
    EXPECT_EQ(close_question("/src/prog.c"), "Save changes to \u201Cprog.c\u201D before closing?");
    EXPECT_EQ(close_question(""), "Save changes to the new program before closing?");
    EXPECT_EQ(open_question("/src/a.c", "/src/b.c"),
              "Save changes to \u201Ca.c\u201D before opening \u201Cb.c\u201D?");
    EXPECT_EQ(open_question("", "/src/b.c"),
              "Save changes to the new program before opening \u201Cb.c\u201D?");
}

TEST(DocumentTexts, ReadsOnlyWellFormedReports) {
    EXPECT_EQ(read_editor_report("started\na")->started, true);
    EXPECT_EQ(read_editor_report("text\nb\n\"c\"")->text, "b\n\"c\"");
    EXPECT_EQ(read_editor_report("text\n")->text, "");
    for (const char* bad : {"", "text", "x\n", "{\"kind\":\"text\",\"text\":\"\"}"})
        EXPECT_FALSE(read_editor_report(bad)) << bad;
}

TEST_F(DocumentSessionTest, TheStartingTextIsTheBaselineOfANewProgram) {
    auto session = started();
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, kProduct);
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 1);
    EXPECT_TRUE(platform.questions.empty());
    EXPECT_EQ(copies(), 0u) << "a close without changes keeps no copy";
}

TEST_F(DocumentSessionTest, AChangedNewProgramIsMarkedInTheTitle) {
    auto session = started();
    type(*session, "int changed;");
    EXPECT_EQ(platform.title, std::string("\u2022 ") + kProduct);
}

TEST_F(DocumentSessionTest, ClosingWithChangesAsksAndFollowsTheAnswer) {
    struct Case {
        SaveChoice answer;
        int closes;
        std::size_t copies_left;
    };
    for (const Case c : {Case{SaveChoice::Cancel, 0, 1}, Case{SaveChoice::Discard, 1, 0}}) {
        platform = FakePlatform{};
        auto session = started();
        type(*session, "int changed;");
        platform.save_answer = c.answer;
        session->request_close();
        platform.settle();
        session->flush_recovery_copy();
        EXPECT_EQ(platform.closed, c.closes);
        EXPECT_EQ(platform.questions,
                  std::vector<std::string>{
                      "Save changes to the new program before closing? [Close Without Saving]"});
        EXPECT_EQ(copies(), c.copies_left);
        session.reset();
        fs::remove_all(dir / "state");
    }
}

// The close decision is taken on what the editor holds at that moment, not on the page's last
// report: typing that was not reported yet, or a page that cannot answer, asks.
TEST_F(DocumentSessionTest, ClosingRightAfterTypingOrWithoutAnAnswerAsks) {
    struct Case {
        const char* name;
        std::optional<std::string> editor_now;
    };
    for (const Case& c : {Case{"typed since the last report", std::string("int typed;")},
                          Case{"the page does not answer", std::nullopt}}) {
        platform = FakePlatform{};
        auto session = started();
        platform.editor = c.editor_now;
        session->request_close();
        platform.settle();
        EXPECT_EQ(platform.closed, 0) << c.name;
        EXPECT_EQ(platform.questions.size(), 1u) << c.name;
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, SaveWhenClosingClosesOnlyWhenTheFileWasWritten) {
    auto session = started();
    type(*session, "int changed;");
    platform.save_answer = SaveChoice::Save;
    platform.save_path = (dir / "missing" / "prog.c").string();
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 0);
    EXPECT_EQ(platform.errors.size(), 1u);
    platform.save_path = (dir / "prog.c").string();
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 1);
    EXPECT_EQ(get(dir / "prog.c"), "int changed;");
}

TEST_F(DocumentSessionTest, OneStepAtATime) {
    auto session = started();
    type(*session, "int changed;");
    session->request_close();  // its question is up
    EXPECT_TRUE(session->busy());
    session->save_as();
    session->open((dir / "other.c").string());
    platform.settle();
    EXPECT_EQ(platform.save_dialogs, 0);
    EXPECT_EQ(platform.questions.size(), 1u);
    EXPECT_FALSE(session->busy());
}

// A copy left by a killed studio is only ever removed after it was put back into an editor.
TEST_F(DocumentSessionTest, ALeftoverCopySurvivesACloseBeforeThePageStarted) {
    {
        auto killed = started();
        type(*killed, "int unsaved;");
    }  // ended without a close, as a kill would
    for (int round = 0; round < 2; ++round) {
        platform = FakePlatform{};
        auto early = unstarted();  // the window closed before its page reported
        early->request_close();
        platform.settle();
        EXPECT_EQ(platform.closed, 1);
        EXPECT_TRUE(platform.questions.empty());
    }
    platform = FakePlatform{};
    auto session = started();
    EXPECT_TRUE(has_script_with(platform.scripts, "int unsaved;"));
}

TEST_F(DocumentSessionTest, AClosedWindowWhosePageKeepsDyingKeepsTheCopy) {
    auto session = started();
    type(*session, "int unsaved;");
    const auto t0 = DocumentSession::Clock::now();
    for (int crash = 0; crash < 3; ++crash)
        session->page_crashed(t0 + std::chrono::seconds(crash));
    platform.editor.reset();
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 1);
    session.reset();
    EXPECT_EQ(copies(), 1u);
}

TEST_F(DocumentSessionTest, OpenReadsTheFileOnceAndItBecomesTheDocumentWhenThePageHoldsIt) {
    put(dir / "a%20b.c", "int a;\n");
    auto session = started();
    open(*session, dir / "a%20b.c");
    EXPECT_EQ(platform.opened, std::vector<std::string>{"a%20b.c 7"});
    EXPECT_EQ(session->path(), (dir / "a%20b.c").string());
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, titled("a%20b.c", false));

    platform.editor = "int a;\nint b;\n";
    session->save();
    platform.settle();
    EXPECT_EQ(get(dir / "a%20b.c"), "int a;\nint b;\n");
}

TEST_F(DocumentSessionTest, SaveKeepsTheFilesLineBreaksAndByteOrderMark) {
    // (file as opened, editor after the edit, file as saved)
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"a\r\nb\r\n", "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
        {"\xEF\xBB\xBF"
         "a\n",
         "a\nb\n",
         "\xEF\xBB\xBF"
         "a\nb\n"},
        {"a\rb\r", "a\rb\rc", "a\rb\rc"},
        {"a\r\nb\r\nc\n", "a\nb\nc\nd\n", "a\r\nb\r\nc\r\nd\r\n"},  // the most common one
    };
    for (const auto& [opened, edited, saved] : cases) {
        platform = FakePlatform{};
        put(dir / "f.c", opened);
        auto session = started();
        open(*session, dir / "f.c");
        EXPECT_FALSE(session->modified());
        platform.editor = edited;
        session->save();
        platform.settle();
        EXPECT_EQ(get(dir / "f.c"), saved);
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, OpeningOverUnsavedChangesAsksFirst) {
    put(dir / "a.c", "int a;");
    put(dir / "b.c", "int b;");
    struct Case {
        SaveChoice answer;
        std::string path_after;
        std::string a_after;
    };
    for (const Case& c :
         {Case{SaveChoice::Cancel, "a.c", "int a;"}, Case{SaveChoice::Discard, "b.c", "int a;"},
          Case{SaveChoice::Save, "b.c", "int a; int edit;"}}) {
        platform = FakePlatform{};
        put(dir / "a.c", "int a;");
        auto session = started();
        open(*session, dir / "a.c");
        type(*session, "int a; int edit;");
        platform.save_answer = c.answer;
        open(*session, dir / "b.c");
        EXPECT_EQ(
            platform.questions,
            std::vector<std::string>{
                "Save changes to \u201Ca.c\u201D before opening \u201Cb.c\u201D? [Don't Save]"});
        EXPECT_EQ(session->path(), (dir / c.path_after).string());
        EXPECT_EQ(get(dir / "a.c"), c.a_after);
        EXPECT_EQ(get(dir / "b.c"), "int b;");
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, AFileThatCannotBeOpenedLeavesTheDocumentAsItWas) {
    put(dir / "a.c", "int a;");
    ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0600), 0);
    auto session = started();
    open(*session, dir / "a.c");
    type(*session, "int a; int edit;");
    for (const char* name : {"nosuch.c", "pipe.c"}) {
        platform.scripts.clear();
        open(*session, dir / name);
        EXPECT_EQ(session->path(), (dir / "a.c").string()) << name;
        EXPECT_EQ(platform.title, titled("a.c", true)) << name;
        ASSERT_EQ(platform.scripts.size(), 1u) << name;
        EXPECT_NE(platform.scripts[0].find(std::string("Could not open \u201C") + name),
                  std::string::npos)
            << platform.scripts[0];
    }
    EXPECT_TRUE(platform.questions.empty()) << "nothing to ask about a file that is not read";
    EXPECT_EQ(platform.opened.size(), 1u);
}

TEST_F(DocumentSessionTest, AFileThePageDidNotTakeBelongsToNoFile) {
    put(dir / "a.c", "int a;");
    put(dir / "b.c", "int b;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.page_takes_files = false;
    open(*session, dir / "b.c");
    EXPECT_EQ(session->path(), "");
    EXPECT_TRUE(session->modified());
    session->save();
    platform.settle();
    EXPECT_EQ(platform.save_dialogs, 1) << "Save asks where instead of writing over a file";
    EXPECT_EQ(get(dir / "a.c"), "int a;");
}

TEST_F(DocumentSessionTest, SavingOverAnotherProgramsChangeAsksFirst) {
    put(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.editor = "int mine;";
    put(dir / "a.c", "int theirs; /* longer */");
    session->save();
    platform.settle();
    EXPECT_EQ(platform.questions,
              std::vector<std::string>{
                  "\u201Ca.c\u201D was changed by another program. Save over it? [Save Anyway]"});
    EXPECT_EQ(get(dir / "a.c"), "int theirs; /* longer */");

    platform.confirm_answer = true;
    session->save();
    platform.settle();
    EXPECT_EQ(get(dir / "a.c"), "int mine;");
    platform.questions.clear();
    platform.editor = "int mine; int more;";
    session->save();
    platform.settle();
    EXPECT_TRUE(platform.questions.empty()) << "our own save is no other program's change";
    EXPECT_EQ(get(dir / "a.c"), "int mine; int more;");
}

TEST_F(DocumentSessionTest, SaveWithoutAFileAsksForOneAndAFailureKeepsEverything) {
    auto session = started();
    type(*session, "int x;");
    session->save();  // the dialog is cancelled
    platform.settle();
    EXPECT_EQ(platform.save_dialogs, 1);

    platform.save_path = (dir / "gone" / "old.c").string();
    session->save_as();
    platform.settle();
    ASSERT_EQ(platform.errors.size(), 1u);
    EXPECT_EQ(platform.errors[0].rfind("Could not save \u201Cold.c\u201D | No such file", 0), 0u)
        << platform.errors[0];
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(session->path(), "");

    platform.save_path = (dir / "new.c").string();
    session->save();
    platform.settle();
    EXPECT_EQ(session->path(), *platform.save_path);
    EXPECT_EQ(get(dir / "new.c"), "int x;");
}

TEST_F(DocumentSessionTest, AFileThatWasNotUtf8IsFlaggedAndNotOverwrittenWithoutAsking) {
    put(dir / "latin1.c", "char *s = \"caf\xE9\";");
    auto session = started();
    open(*session, dir / "latin1.c");
    EXPECT_TRUE(has_script_with(platform.scripts, "latin1.c is not valid UTF-8"));
    EXPECT_FALSE(session->modified());

    session->save();
    platform.settle();
    EXPECT_EQ(platform.questions,
              std::vector<std::string>{"Save over \u201Clatin1.c\u201D? [Save]"});
    EXPECT_EQ(get(dir / "latin1.c"), "char *s = \"caf\xE9\";");
    platform.confirm_answer = true;
    session->save();
    platform.settle();
    EXPECT_EQ(get(dir / "latin1.c"), "char *s = \"caf\uFFFD\";");
}

TEST_F(DocumentSessionTest, ALeftoverCopyComesBackWithItsFileAndSaysSoOnce) {
    put(dir / "prog.c", "int saved;");
    {
        auto killed = started();
        open(*killed, dir / "prog.c");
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
    EXPECT_EQ(platform.title, titled("prog.c", true));
}

TEST_F(DocumentSessionTest, AnUntouchedStartingTextIsNotRestored) {
    { auto killed = started(); }
    auto session = started();
    EXPECT_TRUE(platform.scripts.empty());
    EXPECT_FALSE(session->modified());
}

TEST_F(DocumentSessionTest, ACopyThatCannotBeReadIsKeptAsideAndNamedInTheLog) {
    fs::create_directories(dir / "state");
    fs::permissions(dir / "state", fs::perms::owner_all);  // private, as the store wants it
    put(dir / "state" / "copy-1-1.json", "{ not json");
    put(dir / "state" / "copy-1-1.lock", "");
    auto session = started();
    EXPECT_TRUE(has_script_with(platform.scripts, "A recovery copy could not be read"));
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
    session->flush_recovery_copy();
    EXPECT_EQ(core::read_recovery_copy(testing::read_file(session->recovery_location())),
              (RecoveryCopy{"int two;", ""}));
}

}  // namespace
}  // namespace jex_studio::shell
