/*
 * Tests PageQuestions, which puts a script and its arguments to the page through the backend and
 * gives the callback exactly one PageAnswer: the page's text if it arrives within the time limit,
 * otherwise no text and a PageSilence reason. The fake backend decides when answers arrive through
 * settle, hold_page_answers and release_page_answers, and moves time with advance.
 */
#include "shell/document/page_questions.h"

#include <gtest/gtest.h>

#include "fake_backend.h"

namespace jex_studio::shell {
namespace {

using namespace std::chrono_literals;

struct PageQuestionsTest : ::testing::Test {
    FakeBackend backend;
    PageQuestions questions{backend};
    std::vector<PageAnswer> answers;

    void ask() {
        // The three second limit is what the timeout tests count against.
        questions.ask("return 'x';", "{}", 3s,
                      [this](PageAnswer answer) { answers.push_back(std::move(answer)); });
    }
};

TEST_F(PageQuestionsTest, AnAnswerInTimeIsGivenOnceAndNeverBeforeAskReturns) {
    backend.page_answer = "yes";
    ask();
    // The callback never runs inside ask, even when the page answers, so callers may finish
    // setting up after asking.
    EXPECT_TRUE(answers.empty());
    backend.settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "yes");
    backend.advance(5s);
    EXPECT_EQ(answers.size(), 1u) << "the time limit does not answer again";
    // An answer in time also removes the time limit's timer.
    EXPECT_TRUE(backend.timers.empty());
}

TEST_F(PageQuestionsTest, ASilentPageIsAnsweredWithNothingWhenTheTimeIsUp) {
    backend.page_answer.reset();  // a stopped page never answers
    ask();
    // One millisecond short of the limit nothing is given; the limit fires exactly at 3 s.
    backend.advance(2999ms);
    EXPECT_TRUE(answers.empty());
    backend.advance(1ms);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].text);
    EXPECT_EQ(answers[0].silence, PageSilence::TimedOut);
    EXPECT_EQ(silence_reason(answers[0].silence, 3s),
              "the page did not answer within 3 s (it is busy, or its process has stopped)");
}

TEST_F(PageQuestionsTest, ALateAnswerIsDropped) {
    backend.page_answer = "late";
    backend.hold_page_answers = true;
    ask();
    // The limit passes while the page's answer is held, so the answer released afterwards is not
    // delivered.
    backend.advance(3s);
    backend.release_page_answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].text);
}

TEST_F(PageQuestionsTest, AGoneViewAnswersEveryQuestionWithNothing) {
    backend.page_answer.reset();
    ask();
    questions.view_closed();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].silence, PageSilence::NoPage);
    // Asked after view_closed, the question is answered by a posted task rather than inside ask.
    ask();  // after the view went: still answered, later
    EXPECT_EQ(answers.size(), 1u);
    ASSERT_TRUE(backend.run_posted(1));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].silence, PageSilence::NoPage);
}

}  // namespace
}  // namespace jex_studio::shell
