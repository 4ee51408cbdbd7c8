/*
 * Tests of DocumentSession, which connects an editor page, a file on disk and a recovery store.
 * The fixture builds each session over a FakeBackend named platform, whose fields hold the
 * editor's text, the answers dialogs will give, and what the session showed, asked or closed.
 * PageQuestions sends the session's questions through that backend, and the RecoveryStore lives in
 * dir/state. started() sends the page's start report so the session takes the editor text as its
 * unmodified baseline. type() changes and reports the text, and settle/advance run deferred work
 * and pass time. The tests cover titles and question texts, page report parsing, close/open/save
 * flows, line-break preservation, conflicts with changes on disk, and recovery copies restored
 * after a kill.
 */
#include "shell/document/document_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/document_file.h"
#include "core/file_saving_backup.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "shell/document/document_texts.h"

namespace jex_studio::shell {
namespace {

namespace fs = std::filesystem;

// Every expected window title ends with this name after an em dash.
constexpr const char* kProduct = "JEX Studio \u2014 Quorvane";
constexpr const char* kExample = "int main() { return 0; }";

// Builds a serialized page report of the given kind with text, a repaired count of 0 and no bar
// choice.
std::string report(PageReport::Kind kind, std::string_view text) {
    return write_page_report({kind, std::string(text), 0, {}});
}
constexpr auto kStarted = PageReport::Kind::Started;
constexpr auto kText = PageReport::Kind::Text;

bool has_line_with(const std::vector<std::string>& lines, std::string_view part) {
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

class DocumentSessionTest : public ::testing::Test {
  protected:
    // Each call opens the store in dir/state again, so a later session sees copies left by an
    // earlier one.
    RecoveryOpening store() { return core::RecoveryStore::open(dir / "state"); }
    std::shared_ptr<DocumentSession> unstarted() {
        return std::make_shared<DocumentSession>(platform, questions, kProduct, store(),
                                                 dir.string());
    }
    // Resets editor, baseline and generation to 0 before building the session, then sends the
    // Started report so start_text becomes the unmodified baseline.
    std::shared_ptr<DocumentSession> started(std::string_view start_text = kExample) {
        platform.editor = std::string(start_text);
        platform.baseline = platform.editor;
        platform.generation = 0;
        auto session = unstarted();
        session->page_message(platform.text_report(0, kStarted));
        return session;
    }
    // Typed and reported, as the page reports it; setting `platform.editor` alone is typing
    // that was not reported yet.
    void type(DocumentSession& session, const std::string& text) {
        platform.editor = text;
        // text_report carries the editor's current text together with the backend's current
        // generation.
        session.page_message(platform.text_report());
    }
    // A studio that opened `file` and had `typed` reported from its editor when it was killed.
    void killed_while_editing(const fs::path& file, const std::string& typed) {
        auto killed = started();
        open(*killed, file);
        type(*killed, typed);
        // Flushing makes the copy exist on disk before the session object is dropped.
        killed->flush_recovery_copy();
    }  // ended without a close, as a kill would
    void open(DocumentSession& session, const fs::path& path) {
        session.open(path.string());
        // settle runs what the open left queued on the backend, such as the page's answer, so the
        // open has finished when this returns.
        platform.settle();
    }
    // A choice on the bar above the editor, made under the document the page holds.
    std::string bar_choice(const std::string& choice) const {
        // The report carries platform.generation so the session can tell whether the choice was
        // made under the document the page holds now.
        return write_page_report({PageReport::Kind::Bar, "", 0, choice, platform.generation});
    }
    std::size_t copies() const {
        // Only .json entries count as copies, so lock files beside them are left out.
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir / "state"))
            count += entry.path().extension() == ".json";
        return count;
    }
    std::string titled(const std::string& name, bool modified) const {
        // The leading bullet and space mark unsaved changes, e.g. "• a.c — " followed by the
        // product name.
        return (modified ? "\u2022 " : "") + name + " \u2014 " + kProduct;
    }

    // dir is initialized from folder and questions from platform, so these members must stay
    // declared in this order.
    testing::TemporaryFolder folder{"jex-session"};
    const fs::path dir = folder.path();
    FakeBackend platform;
    PageQuestions questions{platform};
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
    // A file is named by its base name in curly quotes; an empty path is called "the new program".
    EXPECT_EQ(close_question("/src/prog.c"), "Save changes to \u201Cprog.c\u201D before closing?");
    EXPECT_EQ(close_question(""), "Save changes to the new program before closing?");
    EXPECT_EQ(open_question("/src/a.c", "/src/b.c"),
              "Save changes to \u201Ca.c\u201D before opening \u201Cb.c\u201D?");
    EXPECT_EQ(open_question("", "/src/b.c"),
              "Save changes to the new program before opening \u201Cb.c\u201D?");
}

TEST(DocumentTexts, ReadsOnlyWellFormedReports) {
    // A report is a JSON header object, a newline, and then the text verbatim, so the text may
    // contain newlines and quotes, as "b\n\"c\"" shows.
    EXPECT_EQ(read_page_report("{\"kind\":\"started\"}\na")->kind, PageReport::Kind::Started);
    EXPECT_EQ(read_page_report("{\"kind\":\"text\"}\nb\n\"c\"")->text, "b\n\"c\"");
    EXPECT_EQ(read_page_report("{\"kind\":\"text\",\"repaired\":2}\n")->repaired, 2u);
    EXPECT_EQ(read_page_report("{\"kind\":\"bar\",\"choice\":\"keep\"}\n")->choice, "keep");
    // Rejected: empty input, a header that is not JSON, an unknown kind, a header with no newline
    // after it, a non-object header and a kind that is not a string.
    for (const char* bad :
         {"", "text\nx", "{\"kind\":\"x\"}\n", "{\"kind\":\"text\"}", "[1]\n", "{\"kind\":3}\n"})
        EXPECT_FALSE(read_page_report(bad)) << bad;
    // The round trip must keep the CR and the quotes in the text unchanged.
    const PageReport round{PageReport::Kind::Text, "a\n\"b\"\r\n", 1, {}};
    EXPECT_EQ(read_page_report(write_page_report(round))->text, round.text);
}

TEST(DocumentTexts, DialogsStartInTheDocumentsFolder) {
    // The folder is the one holding the document, "/" for a file at the root, and the given
    // fallback when there is no path. The proposed name defaults to program.c.
    EXPECT_EQ(dialog_folder("/src/prog.c", "/home/me"), "/src");
    EXPECT_EQ(dialog_folder("/prog.c", "/home/me"), "/");
    EXPECT_EQ(dialog_folder("", "/home/me"), "/home/me");
    EXPECT_EQ(proposed_file_name(""), "program.c");
    EXPECT_EQ(proposed_file_name("/src/prog.c"), "prog.c");
}

// With no typing, a close neither asks nor leaves a recovery copy.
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
    // Cancel keeps the window open and keeps its copy; Discard closes and removes the copy. The
    // bracketed part of the recorded question is its action label.
    for (const Case c : {Case{SaveChoice::Cancel, 0, 1}, Case{SaveChoice::Discard, 1, 0}}) {
        // Each round starts from a fresh backend and ends by removing dir/state, so one round's
        // copy is not counted in the next.
        platform = FakeBackend{};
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
        platform = FakeBackend{};
        auto session = started();
        // nullopt makes the page give no answer. Advancing by kPageAnswerLimit lets the wait for
        // its text run out, after which the session asks instead of closing.
        platform.editor = c.editor_now;
        session->request_close();
        platform.advance(kPageAnswerLimit);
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
    // The folder does not exist, so the save fails with one error and the window stays open. A
    // second close with a writable path writes the file and then closes.
    platform.save_path = (dir / "missing" / "prog.c").string();
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 0);
    EXPECT_EQ(platform.errors.size(), 1u);
    platform.save_path = (dir / "prog.c").string();
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 1);
    EXPECT_EQ(testing::read_file(dir / "prog.c"), "int changed;");
}

TEST_F(DocumentSessionTest, OneStepAtATime) {
    auto session = started();
    type(*session, "int changed;");
    // With the close question still pending, the Save As and Open requested after it must open no
    // dialog and ask nothing more.
    session->request_close();  // its question is up
    session->save_as();
    session->open((dir / "other.c").string());
    platform.settle();
    EXPECT_EQ(platform.save_dialogs, 0);
    EXPECT_EQ(platform.questions.size(), 1u);
}

// A copy left by a killed studio is only ever removed after it was put back into an editor.
// A flow whose answer can no longer come (the dialog went away unanswered) ends, and the next
// one runs; an answer that comes after the session is gone goes nowhere.
TEST_F(DocumentSessionTest, AFlowEndsWhenItsAnswerCanNoLongerCome) {
    auto session = started();
    type(*session, "int changed;");
    session->request_close();
    // platform.later holds deferred callbacks. The only one here is the page's answer to the
    // request for its text, and running it by hand raises the question.
    ASSERT_EQ(platform.later.size(), 1u);  // the page is asked first
    auto page_answers = std::move(platform.later.front());
    platform.later.pop_front();
    page_answers();
    ASSERT_EQ(platform.questions.size(), 1u);  // the question is up
    ASSERT_EQ(platform.later.size(), 1u);
    // Dropping the question's callback unanswered must end the close flow, which lets the Save As
    // after it run.
    platform.later.clear();  // and goes away unanswered
    session->save_as();
    platform.settle();
    EXPECT_EQ(platform.save_dialogs, 1) << "the next flow ran";

    session->request_close();
    ASSERT_EQ(platform.later.size(), 1u);  // the page's answer, still on its way
    auto late = std::move(platform.later.front());
    platform.later.clear();
    // The session is destroyed before the page's answer runs, so that answer must neither ask nor
    // close.
    session.reset();
    late();
    platform.settle();
    EXPECT_EQ(platform.questions.size(), 1u) << "nothing was asked after the session went";
    EXPECT_EQ(platform.closed, 0);
}

TEST_F(DocumentSessionTest, ALeftoverCopySurvivesACloseBeforeThePageStarted) {
    {
        auto killed = started();
        type(*killed, "int unsaved;");
    }  // ended without a close, as a kill would
    // Two rounds of closing before the Started report must not remove the copy left by the killed
    // session, which the last session then restores.
    for (int round = 0; round < 2; ++round) {
        platform = FakeBackend{};
        auto early = unstarted();  // the window closed before its page reported
        early->request_close();
        platform.settle();
        EXPECT_EQ(platform.closed, 1);
        EXPECT_TRUE(platform.questions.empty());
    }
    platform = FakeBackend{};
    auto session = started();
    EXPECT_EQ(platform.restored, std::vector<std::string>{"int unsaved;"});
}

TEST_F(DocumentSessionTest, AClosedWindowWhosePageKeepsDyingKeepsTheCopy) {
    auto session = started();
    type(*session, "int unsaved;");
    // The page has been given up and gives no answer, so the window closes without asking, yet the
    // copy stays.
    session->page_given_up();
    platform.editor.reset();
    session->request_close();
    platform.settle();
    EXPECT_EQ(platform.closed, 1);
    session.reset();
    EXPECT_EQ(copies(), 1u);
}

TEST_F(DocumentSessionTest, OpenReadsTheFileOnceAndItBecomesTheDocumentWhenThePageHoldsIt) {
    // The "%20" in the name stays literal. The opened line reports the 7 bytes of "int a;\n".
    testing::write_file(dir / "a%20b.c", "int a;\n");
    auto session = started();
    open(*session, dir / "a%20b.c");
    EXPECT_EQ(platform.opened, std::vector<std::string>{"\U0001F4C2 Loaded: a%20b.c (7 bytes)"});
    EXPECT_EQ(session->path(), (dir / "a%20b.c").string());
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, titled("a%20b.c", false));

    // Here the editor changes without a report; save gets the text from the page itself.
    platform.editor = "int a;\nint b;\n";
    session->save();
    platform.settle();
    EXPECT_EQ(testing::read_file(dir / "a%20b.c"), "int a;\nint b;\n");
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
        {"a\rb\r", "a\nb\nc", "a\rb\rc"},  // the editor holds line feeds only
        {"a\r\nb\r\nc\n", "a\nb\nc\nd\n", "a\r\nb\r\nc\r\nd\r\n"},  // the most common one
    };
    for (const auto& [opened, edited, saved] : cases) {
        platform = FakeBackend{};
        testing::write_file(dir / "f.c", opened);
        auto session = started();
        open(*session, dir / "f.c");
        // Opening a CRLF or BOM file is not a change, even though the editor's text differs from
        // the bytes on disk.
        EXPECT_FALSE(session->modified());
        platform.editor = edited;
        session->save();
        platform.settle();
        EXPECT_EQ(testing::read_file(dir / "f.c"), saved);
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, OpeningOverUnsavedChangesAsksFirst) {
    testing::write_file(dir / "a.c", "int a;");
    testing::write_file(dir / "b.c", "int b;");
    struct Case {
        SaveChoice answer;
        std::string path_after;
        std::string a_after;
    };
    // Cancel keeps a.c open; Discard opens b.c and leaves a.c as it is on disk; Save writes the
    // edit into a.c first. In every case b.c stays unchanged.
    for (const Case& c :
         {Case{SaveChoice::Cancel, "a.c", "int a;"}, Case{SaveChoice::Discard, "b.c", "int a;"},
          Case{SaveChoice::Save, "b.c", "int a; int edit;"}}) {
        platform = FakeBackend{};
        testing::write_file(dir / "a.c", "int a;");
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
        EXPECT_EQ(testing::read_file(dir / "a.c"), c.a_after);
        EXPECT_EQ(testing::read_file(dir / "b.c"), "int b;");
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, AFileThatCannotBeOpenedLeavesTheDocumentAsItWas) {
    testing::write_file(dir / "a.c", "int a;");
    // The named pipe must be refused with a log line in the same way as the missing file, with no
    // question asked and nothing opened.
    ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0600), 0);
    auto session = started();
    open(*session, dir / "a.c");
    type(*session, "int a; int edit;");
    for (const char* name : {"nosuch.c", "pipe.c"}) {
        platform.logs.clear();
        open(*session, dir / name);
        EXPECT_EQ(session->path(), (dir / "a.c").string()) << name;
        EXPECT_EQ(platform.title, titled("a.c", true)) << name;
        ASSERT_EQ(platform.logs.size(), 1u) << name;
        EXPECT_NE(platform.logs[0].find(std::string("Could not open \u201C") + name),
                  std::string::npos)
            << platform.logs[0];
    }
    EXPECT_TRUE(platform.questions.empty()) << "nothing to ask about a file that is not read";
    EXPECT_EQ(platform.opened.size(), 1u);
}

// A file too large for the page's time is not opened: the document, its title and the file on
// disk stay as they were, the page is told to put its old text back, and a close asked for
// during the wait is answered once the wait is over.
TEST_F(DocumentSessionTest, AFileThePageDidNotTakeInTimeIsNotOpened) {
    testing::write_file(dir / "a.c", "int a;");
    testing::write_file(dir / "big.c", "int big;");
    auto session = started();
    open(*session, dir / "a.c");
    // With page_takes_files false the page never confirms taking the new text, so after
    // kOpenAnswerLimit the open is abandoned.
    platform.page_takes_files = false;
    session->open((dir / "big.c").string());
    platform.settle();
    session->request_close();  // during the wait
    platform.advance(kOpenAnswerLimit);
    EXPECT_EQ(session->path(), (dir / "a.c").string());
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, titled("a.c", false));
    // abandoned records that the page was told to put its old text back.
    EXPECT_EQ(platform.abandoned.size(), 1u);
    EXPECT_TRUE(has_line_with(platform.logs,
                              "\u201Cbig.c\u201D was not opened: the page did not "
                              "answer within 10 s"));
    EXPECT_EQ(platform.closed, 1) << "the close waited for the open and was then answered";
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int a;");
}

TEST_F(DocumentSessionTest, SavingOverAnotherProgramsChangeAsksFirst) {
    testing::write_file(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.editor = "int mine;";
    // The other program's text is longer than what was opened, so the file on disk no longer
    // matches the session's record of it.
    testing::write_file(dir / "a.c", "int theirs; /* longer */");
    session->save();
    platform.settle();
    EXPECT_EQ(platform.questions,
              std::vector<std::string>{
                  "\u201Ca.c\u201D was changed by another program. Save over it? [Save Anyway]"});
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int theirs; /* longer */");

    // Once confirmed, the save writes. The next save asks nothing, because the file now holds what
    // this session wrote.
    platform.confirm_answer = true;
    session->save();
    platform.settle();
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int mine;");
    platform.questions.clear();
    platform.editor = "int mine; int more;";
    session->save();
    platform.settle();
    EXPECT_TRUE(platform.questions.empty()) << "our own save is no other program's change";
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int mine; int more;");
}

TEST_F(DocumentSessionTest, AReadOnlyFileIsSavedOverOnlyWhenTheUserSaysSo) {
    testing::write_file(dir / "a.c", "int a;");
    // Mode r--r-----. Save asks first; after confirmation it writes the text and leaves the mode
    // exactly as it was.
    fs::permissions(dir / "a.c", fs::perms::owner_read | fs::perms::group_read);
    auto session = started();
    open(*session, dir / "a.c");
    platform.editor = "int mine;";
    session->save();
    platform.settle();
    EXPECT_EQ(platform.questions, std::vector<std::string>{
                                      "\u201Ca.c\u201D is read-only. Save over it? [Save Anyway]"});
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int a;");
    EXPECT_TRUE(session->modified());

    platform.confirm_answer = true;
    session->save();
    platform.settle();
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int mine;");
    EXPECT_EQ(fs::status(dir / "a.c").permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(session->modified());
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
    // rfind(prefix, 0) == 0 checks that the error starts with the file name followed by the
    // system's reason.
    EXPECT_EQ(platform.errors[0].rfind("Could not save \u201Cold.c\u201D | No such file", 0), 0u)
        << platform.errors[0];
    EXPECT_TRUE(session->modified());
    // After the failed Save As, the document has no path and stays modified.
    EXPECT_EQ(session->path(), "");

    platform.save_path = (dir / "new.c").string();
    session->save();
    platform.settle();
    EXPECT_EQ(session->path(), *platform.save_path);
    EXPECT_EQ(testing::read_file(dir / "new.c"), "int x;");
}

TEST_F(DocumentSessionTest, AFileThatWasNotUtf8IsFlaggedAndNotOverwrittenWithoutAsking) {
    // The lone 0xE9 is not UTF-8. It is logged and shown as U+FFFD, and saving asks before
    // replacing the original bytes with U+FFFD's encoding.
    testing::write_file(dir / "latin1.c", "char *s = \"caf\xE9\";");
    auto session = started();
    open(*session, dir / "latin1.c");
    EXPECT_TRUE(has_line_with(platform.logs, "latin1.c is not valid UTF-8"));
    EXPECT_FALSE(session->modified());

    session->save();
    platform.settle();
    EXPECT_EQ(platform.questions,
              std::vector<std::string>{"Save over \u201Clatin1.c\u201D? [Save]"});
    EXPECT_EQ(testing::read_file(dir / "latin1.c"), "char *s = \"caf\xE9\";");
    platform.confirm_answer = true;
    session->save();
    platform.settle();
    EXPECT_EQ(testing::read_file(dir / "latin1.c"), "char *s = \"caf\uFFFD\";");
}

TEST_F(DocumentSessionTest, ALeftoverCopyComesBackWithItsFileAndSaysSoOnce) {
    testing::write_file(dir / "prog.c", "int saved;");
    // The copy left by the kill brings back its text, its path and the modified state, with
    // kRestoredLine as the only log entry.
    killed_while_editing(dir / "prog.c", "int unsaved;");
    platform = FakeBackend{};
    auto session = started();
    EXPECT_EQ(platform.restored, std::vector<std::string>{"int unsaved;"});
    EXPECT_EQ(platform.logs, std::vector<std::string>{std::string(kRestoredLine)});
    EXPECT_EQ(session->path(), (dir / "prog.c").string());
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(platform.title, titled("prog.c", true));
}

TEST_F(DocumentSessionTest, AnUntouchedStartingTextIsNotRestored) {
    { auto killed = started(); }
    auto session = started();
    EXPECT_TRUE(platform.restored.empty());
    EXPECT_FALSE(session->modified());
}

TEST_F(DocumentSessionTest, ACopyThatCannotBeReadIsKeptAsideAndNamedInTheLog) {
    fs::create_directories(dir / "state");
    fs::permissions(dir / "state", fs::perms::owner_all);  // private, as the store wants it
    // A malformed copy with its lock file beside it must be named in the log, not restored.
    testing::write_file(dir / "state" / "copy-1-1.json", "{ not json");
    testing::write_file(dir / "state" / "copy-1-1.lock", "");
    auto session = started();
    EXPECT_TRUE(has_line_with(platform.logs, "A recovery copy could not be read"));
}

TEST_F(DocumentSessionTest, ARecoveryFolderOthersMayUseIsNotUsedAndTheLogSaysWhy) {
    fs::create_directories(dir / "state");
    // perms::all gives a mode of 0777, so the store refuses the folder. The planted copy is not
    // restored, the log gives the reason, and recovery_location comes back empty.
    fs::permissions(dir / "state", fs::perms::all);
    testing::write_file(dir / "state" / "copy-1-1.json",
                        R"({"text": "planted", "path": "/etc/profile"})");
    auto session = started();
    EXPECT_TRUE(platform.restored.empty());
    ASSERT_EQ(platform.logs.size(), 1u);
    EXPECT_EQ(platform.logs[0].rfind("\u26A0 Unsaved text is not kept for recovery: ", 0), 0u)
        << platform.logs[0];
    EXPECT_EQ(session->recovery_location(), "");
}

TEST_F(DocumentSessionTest, ACopyThatCannotBeWrittenIsSaidOnceAndSoIsItsReturn) {
    auto session = started();
    // recovery_location is the copy's file path. A non-empty directory placed there makes every
    // write of the copy fail.
    const fs::path copy = session->recovery_location();
    // A folder in the copy's place, with something in it: no copy can be renamed over it.
    fs::create_directory(copy);
    testing::write_file(copy / "in-the-way", "");
    for (const char* text : {"int one;", "int two;"}) {
        type(*session, text);
        session->flush_recovery_copy();
    }
    // run_posted(1) runs one posted task. Two failed flushes produce a single warning, and the
    // later successful one adds a single line saying the copy is written again.
    ASSERT_TRUE(platform.run_posted(1));
    fs::remove_all(copy);
    type(*session, "int three;");
    session->flush_recovery_copy();
    ASSERT_TRUE(platform.run_posted(1));
    ASSERT_EQ(platform.logs.size(), 2u);
    EXPECT_EQ(platform.logs[0].rfind("\u26A0 The recovery copy could not be written (", 0), 0u)
        << platform.logs[0];
    EXPECT_EQ(platform.logs[1], "The recovery copy is written again.");
}

TEST_F(DocumentSessionTest, AReloadedPageGetsTheTextBack) {
    auto session = started();
    type(*session, "int typed;");
    // A second Started report means the page reloaded. The session puts the typed text back, logs
    // kRestartedLine and stays modified.
    session->page_message(report(kStarted, kExample));
    EXPECT_EQ(platform.restored, std::vector<std::string>{"int typed;"});
    EXPECT_EQ(platform.logs, std::vector<std::string>{std::string(kRestartedLine)});
    EXPECT_TRUE(session->modified());
}

TEST_F(DocumentSessionTest, TheRecoveryCopyFollowsTheEditor) {
    auto session = started();
    type(*session, "int one;");
    type(*session, "int two;");
    session->flush_recovery_copy();
    // The copy holds the last reported text, an empty path for a program with no file, and an
    // empty third field.
    EXPECT_EQ(core::read_recovery_copy(testing::read_file(session->recovery_location())),
              (core::RecoveryCopy{"int two;", "", {}}));
}

// Without the page's answer nothing is written as if it were the editor's text: the last report
// may lack what was typed since. The studio says why, stays open, keeps the copy and the "• ";
// once the page answers again, Save writes.
TEST_F(DocumentSessionTest, NothingIsWrittenWithoutTheEditorsText) {
    struct Case {
        const char* name;
        std::function<void(DocumentSession&)> act;
    };
    // Each act leads to a save that needs the editor's text at that moment.
    const std::vector<Case> cases = {
        {"Save", [](DocumentSession& session) { session.save(); }},
        {"Close, then Save", [](DocumentSession& session) { session.request_close(); }},
        {"Open over edits, then Save",
         [this](DocumentSession& session) { session.open((dir / "other.c").string()); }},
    };
    for (const Case& c : cases) {
        platform = FakeBackend{};
        testing::write_file(dir / "a.c", "int a;");
        testing::write_file(dir / "other.c", "int other;");
        auto session = started();
        open(*session, dir / "a.c");
        type(*session, "int a; int reported;");
        // From here the page gives no answer to requests for its text.
        platform.editor.reset();  // the page's process stops
        platform.save_answer = SaveChoice::Save;
        c.act(*session);
        // Twice the answer limit lets every wait in the flow run out: in the close and open cases
        // one wait comes before the question and one before the save.
        platform.advance(2 * kPageAnswerLimit);
        session->flush_recovery_copy();
        EXPECT_EQ(testing::read_file(dir / "a.c"), "int a;") << c.name;
        EXPECT_EQ(platform.closed, 0) << c.name;
        EXPECT_EQ(copies(), 1u) << c.name;
        EXPECT_EQ(platform.title, titled("a.c", true)) << c.name;
        EXPECT_EQ(session->path(), (dir / "a.c").string()) << c.name;
        ASSERT_EQ(platform.errors.size(), 1u) << c.name;
        // The error names the file and gives unread_save_detail with the reason the text could not
        // be read.
        EXPECT_EQ(platform.errors[0],
                  "Could not save \u201Ca.c\u201D | " +
                      unread_save_detail("the page did not answer within 3 s (it is busy, or its "
                                         "process has stopped)"))
            << c.name;
        EXPECT_TRUE(has_line_with(platform.logs, "could not be read")) << c.name;

        // Once the page answers again, Save writes the full text and the title's bullet clears.
        platform.editor = "int a; int reported; int typed;";  // the page answers again
        session->save();
        platform.settle();
        EXPECT_EQ(testing::read_file(dir / "a.c"), "int a; int reported; int typed;") << c.name;
        EXPECT_EQ(platform.title, titled("a.c", false)) << c.name;
        session.reset();
        fs::remove_all(dir / "state");
    }
}

TEST_F(DocumentSessionTest, LoneSurrogatesThePageReplacedAreNamedInTheLogOnce) {
    auto session = started();
    // repaired is 1: the page replaced one lone surrogate with U+FFFD. The log line appears once,
    // although two reports carry that count.
    platform.repaired = 1;
    platform.editor = "a\uFFFDb";
    platform.save_path = (dir / "s.c").string();
    session->save_as();
    platform.settle();
    EXPECT_EQ(testing::read_file(dir / "s.c"), "a\uFFFDb") << "the rest is kept";
    type(*session, "a\uFFFDbc");
    EXPECT_EQ(platform.logs, std::vector<std::string>{repaired_surrogates_line(1)});
}

// A change on disk: with no unsaved changes the file is reloaded at once, as an undoable step;
// with them, the bar asks, and Keep Mine leaves the question to Save.
TEST_F(DocumentSessionTest, AChangeOnDiskReloadsOrAsks) {
    testing::write_file(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.opened.clear();
    testing::write_file(dir / "a.c", "int theirs;");
    // Advancing by one watch interval lets the session check the file once.
    platform.advance(kFileWatchInterval);
    EXPECT_EQ(platform.editor, "int theirs;");
    // fresh being false means the text was replaced inside the same undo history; kept_place means
    // the caret's line and the scroll position stayed.
    EXPECT_FALSE(platform.fresh) << "one undoable step in the same history";
    EXPECT_TRUE(platform.kept_place) << "the caret's line and the scroll position stay";
    EXPECT_EQ(platform.opened,
              std::vector<std::string>{reloaded_line((dir / "a.c").string(), true)});
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, titled("a.c", false));

    type(*session, "int theirs; int mine;");
    testing::write_file(dir / "a.c", "int theirs, again;");
    platform.advance(kFileWatchInterval);
    // The recorded bar is the bar's state word followed by its message. "hidden " means the bar is
    // not shown.
    EXPECT_EQ(platform.bar, "changed \u201Ca.c\u201D changed on disk.");
    EXPECT_EQ(platform.editor, "int theirs; int mine;") << "unsaved changes are not replaced";

    // Keep hides the bar and later checks do not show it again, but the other program's version
    // stays unacknowledged, so Save asks before writing over it.
    session->page_message(bar_choice("keep"));
    EXPECT_EQ(platform.bar, "hidden ");
    platform.advance(kFileWatchInterval);
    EXPECT_EQ(platform.bar, "hidden ") << "a kept change is reported once";
    session->save();
    platform.settle();
    EXPECT_EQ(platform.questions,
              std::vector<std::string>{
                  "\u201Ca.c\u201D was changed by another program. Save over it? [Save Anyway]"});
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int theirs, again;");

    testing::write_file(dir / "a.c", "int third;");
    platform.advance(kFileWatchInterval);
    // Reload replaces the editor text with the file's contents and clears the modified state and
    // the bar.
    session->page_message(bar_choice("reload"));
    platform.settle();
    EXPECT_EQ(platform.editor, "int third;");
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.bar, "hidden ");
}

TEST_F(DocumentSessionTest, AFileDeletedOnDiskShowsTheBarAndSaveWritesItAgain) {
    testing::write_file(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    fs::remove(dir / "a.c");
    platform.advance(kFileWatchInterval);
    // A deleted file leaves the text nowhere else, so the document counts as modified. The bar's
    // save choice writes the editor text back to the same path.
    EXPECT_EQ(platform.bar, "deleted \u201Ca.c\u201D was deleted on disk.");
    EXPECT_TRUE(session->modified()) << "the text is nowhere else now: closing asks";
    EXPECT_EQ(platform.title, titled("a.c", true));
    session->page_message(bar_choice("save"));
    platform.settle();
    EXPECT_EQ(testing::read_file(dir / "a.c"), "int a;");
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.bar, "hidden ");
}

TEST_F(DocumentSessionTest, OwnSavesAreNoChangeOnDisk) {
    testing::write_file(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.editor = "int a; int b;";
    session->save();
    platform.settle();
    platform.opened.clear();
    // Three checks after the session's own save show no reload and no bar, because that write is
    // not taken for another program's change.
    platform.advance(3 * kFileWatchInterval);
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_EQ(platform.bar, "hidden ");
}

TEST_F(DocumentSessionTest, TheDialogsStartInTheDocumentsFolder) {
    fs::create_directories(dir / "src");
    testing::write_file(dir / "src" / "a.c", "int a;");
    auto session = started();
    session->save_as();  // cancelled
    platform.settle();
    open(*session, dir / "src" / "a.c");
    session->open();  // cancelled
    platform.settle();
    session->save_as();
    platform.settle();
    // The first dialog starts in dir, the fallback the fixture passed; the later ones start in the
    // open file's folder. The proposed names are program.c, then a.c.
    EXPECT_EQ(
        platform.dialog_folders,
        (std::vector<std::string>{dir.string(), (dir / "src").string(), (dir / "src").string()}));
    EXPECT_EQ(platform.save_names, (std::vector<std::string>{"program.c", "a.c"}));
}

// The editor decides, not its last report: typing not reported yet when another program writes
// the file is unsaved text, so the bar asks instead of a reload throwing it away.
TEST_F(DocumentSessionTest, AChangeOnDiskWithAnUnreportedEditAsks) {
    testing::write_file(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.opened.clear();
    // The editor changed without a report. The watcher decides on the editor's current text, so it
    // asks instead of reloading.
    platform.editor = "int mine_typed_by_the_user_now;";  // typed, not reported yet
    testing::write_file(dir / "a.c", "int theirs;");
    platform.advance(kFileWatchInterval);
    EXPECT_EQ(platform.editor, "int mine_typed_by_the_user_now;");
    EXPECT_TRUE(platform.opened.empty()) << "nothing was reloaded";
    EXPECT_EQ(platform.bar, "changed \u201Ca.c\u201D changed on disk.");
    EXPECT_TRUE(session->modified());
}

// Whatever the page said about one document is never taken for another's: a report sent before
// a new file went in and read after it (or a late one of an abandoned put) is dropped.
TEST_F(DocumentSessionTest, AReportOfAnotherGenerationIsDropped) {
    testing::write_file(dir / "a.c", "int a;");
    testing::write_file(dir / "b.c", "int b;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.editor = "int a; typed;";
    // This report is captured while a.c is in the page, so it carries that document's generation.
    const std::string late = platform.text_report();  // about a.c
    open(*session, dir / "b.c");  // Discard: the question is answered for the test
    ASSERT_EQ(session->path(), (dir / "a.c").string()) << "the open asked first";
    platform.save_answer = SaveChoice::Discard;
    open(*session, dir / "b.c");
    ASSERT_EQ(session->path(), (dir / "b.c").string());

    // The late report carries a.c's generation and is dropped: b.c stays unmodified and no copy is
    // written.
    session->page_message(late);
    session->flush_recovery_copy();
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, titled("b.c", false));
    EXPECT_EQ(copies(), 0u) << "no copy holds a.c's text under b.c's name";
}

// A kill after a save leaves no copy; a copy whose text is what its file holds now is not put
// back; a copy made against a file that another program changed since keeps its basis, so Save
// asks before writing over that change.
TEST_F(DocumentSessionTest, RecoveryCopiesAreOnlyOfUnsavedTextAndKeepTheirBasis) {
    testing::write_file(dir / "prog.c", "int saved;");
    {
        auto killed = started();
        open(*killed, dir / "prog.c");
        type(*killed, "int typed;");
        killed->flush_recovery_copy();
        // Typing creates a copy; saving removes it, because nothing is left unsaved.
        EXPECT_EQ(copies(), 1u);
        killed->save();
        platform.settle();
        killed->flush_recovery_copy();
        EXPECT_EQ(copies(), 0u) << "nothing unsaved, no copy";
        type(*killed, "int typed; int more;");
    }  // killed
    // The file changes after the kill. The restored copy still records the file as it was when the
    // copy was made, so Save asks before writing over the change.
    testing::write_file(dir / "prog.c", "int theirs_after_the_kill;");
    platform = FakeBackend{};
    auto session = started();
    EXPECT_EQ(platform.restored, std::vector<std::string>{"int typed; int more;"});
    EXPECT_TRUE(session->modified());
    session->save();
    platform.settle();
    EXPECT_EQ(
        platform.questions,
        std::vector<std::string>{
            "\u201Cprog.c\u201D was changed by another program. Save over it? [Save Anyway]"});
    EXPECT_EQ(testing::read_file(dir / "prog.c"), "int theirs_after_the_kill;");
}

TEST_F(DocumentSessionTest, ACopyHoldingWhatItsFileHoldsIsRemovedAtStart) {
    testing::write_file(dir / "prog.c", "int saved;");
    // The copy's text matches what the file now holds, so at start it is removed instead of
    // restored.
    killed_while_editing(dir / "prog.c", "int same;");
    testing::write_file(dir / "prog.c", "int same;");  // saved by other means since
    platform = FakeBackend{};
    auto session = started();
    session->flush_recovery_copy();
    EXPECT_TRUE(platform.restored.empty());
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(copies(), 0u);
}

// A file replaced by a folder or a named pipe holds the text no more than a deleted one: the
// document is unsaved, the bar says so, and closing asks.
TEST_F(DocumentSessionTest, AFileThatIsNoLongerAFileMakesTheDocumentUnsaved) {
    // Both rounds replace the file with something that is not a regular file: first a folder, then
    // a named pipe.
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a folder");
        platform = FakeBackend{};
        fs::remove_all(dir / "a.c");
        testing::write_file(dir / "a.c", "int a;");
        auto session = started();
        open(*session, dir / "a.c");
        fs::remove(dir / "a.c");
        if (pipe)
            ASSERT_EQ(::mkfifo((dir / "a.c").c_str(), 0600), 0);
        else
            fs::create_directory(dir / "a.c");
        platform.advance(kFileWatchInterval);
        EXPECT_EQ(platform.bar, "deleted \u201Ca.c\u201D is no longer a file.");
        EXPECT_TRUE(session->modified());
        EXPECT_EQ(platform.title, titled("a.c", true));
        session->request_close();
        platform.settle();
        session->flush_recovery_copy();
        EXPECT_EQ(platform.closed, 0);
        EXPECT_EQ(platform.questions.size(), 1u);
        EXPECT_EQ(copies(), 1u) << "the text is kept";
        session.reset();
        fs::remove_all(dir / "state");
    }
}

// A new mode, link or attribute moves the file's stamp but not its text: no reload (the undo
// history stays), no bar, and Save does not ask about another program's change.
TEST_F(DocumentSessionTest, AChangeOfMetadataAloneIsNoChange) {
    int links = 0;
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
        {"chmod",
         [](const fs::path& f) {
             // The first call leaves only others_read; the second, also a replace, sets owner read
             // and write. The mode changes, the bytes do not.
             fs::permissions(f, fs::perms::others_read, fs::perm_options::replace);
             fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"a new hard link",
         [&links](const fs::path& f) {
             // Each run uses a new link name, because create_hard_link fails when the name already
             // exists.
             fs::create_hard_link(f, f.string() + ".link" + std::to_string(++links));
         }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        platform = FakeBackend{};
        testing::write_file(dir / "a.c", "int a;");
        auto session = started();
        open(*session, dir / "a.c");
        platform.opened.clear();
        act(dir / "a.c");
        platform.advance(kFileWatchInterval);
        EXPECT_TRUE(platform.opened.empty()) << "reloaded";
        type(*session, "int mine;");
        act(dir / "a.c");
        platform.advance(kFileWatchInterval);
        EXPECT_EQ(platform.bar, "hidden ") << "no bar was shown";
        session->save();
        platform.settle();
        EXPECT_TRUE(platform.questions.empty());
        EXPECT_EQ(testing::read_file(dir / "a.c"), "int mine;");
        session.reset();
        fs::remove_all(dir / "state");
    }
}

// A deletion seen while the Save As dialog is up belongs to the file it was seen on.
TEST_F(DocumentSessionTest, AChangeSeenDuringSaveAsBelongsToTheOldFile) {
    testing::write_file(dir / "a.c", "int a;");
    auto session = started();
    open(*session, dir / "a.c");
    platform.save_path = (dir / "b.c").string();
    session->save_as();  // the dialog is up
    fs::remove(dir / "a.c");
    // The deletion of a.c is seen while the Save As dialog is still up; the dialog then answers
    // with b.c.
    platform.advance(kFileWatchInterval);  // the deletion is seen, then the dialog answers
    EXPECT_EQ(testing::read_file(dir / "b.c"), "int a;");
    EXPECT_EQ(session->path(), (dir / "b.c").string());
    EXPECT_FALSE(session->modified());
    EXPECT_EQ(platform.title, titled("b.c", false));
    // rfind(..., 0) != 0 means the bar's text does not start with "deleted": the deletion was not
    // carried over to b.c.
    EXPECT_NE(platform.bar.rfind("deleted", 0), 0u) << platform.bar;
}

// A save in place cut off by a kill is named at the next start with its backup, which stays
// until the file is saved whole.
TEST_F(DocumentSessionTest, ASaveInPlaceThatWasCutOffIsNamedAtStart) {
    testing::write_file(dir / "a.c", "int new_bytes_over_the_old_tail;");
    {
        // The first session makes sure the recovery folder exists before keep_backup writes a
        // backup of a.c's old text into it.
        auto first = started();  // the recovery folder exists from here on
        std::string backup;
        ASSERT_EQ(
            core::keep_backup((dir / "state").string(), (dir / "a.c").string(), "int old;", backup),
            std::nullopt);
    }
    platform = FakeBackend{};
    auto session = started();
    ASSERT_EQ(platform.logs.size(), 1u);
    EXPECT_EQ(
        platform.logs[0].rfind(std::string(kWarningMark) + "Saving \u201Ca.c\u201D was cut off", 0),
        0u)
        << platform.logs[0];
    // The log must give the backup's path inside the recovery folder, whose file name starts with
    // "backup-".
    EXPECT_NE(platform.logs[0].find((dir / "state").string() + "/backup-"), std::string::npos);
}

}  // namespace
}  // namespace jex_studio::shell
