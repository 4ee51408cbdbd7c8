#include "shell/commands/key_order.h"

#include <gtest/gtest.h>

namespace jex_studio::shell {
namespace {

PressedKey press(std::uint32_t time) {
    return {time, 's', 39, 4};
}

TEST(PageKeyOrder, ThePageComesFirstWhileItAnswers) {
    PageKeyOrder order;
    EXPECT_EQ(order.route(press(1), true), KeyRoute::PageFirst);
    EXPECT_EQ(order.route(press(1), false), KeyRoute::MenuFirst);
}

// A key the page hands back gets its menu action once, whenever the page hands it back.
TEST(PageKeyOrder, AKeyHandedBackRunsItsMenuActionOnce) {
    PageKeyOrder order;
    order.given_to_page(press(1), "save");
    EXPECT_TRUE(order.handed_back(press(1)));
    EXPECT_TRUE(order.page_stopped_answering().empty());
    // Keys the page never had (its own keys, or keys nobody tracked) run as they come.
    EXPECT_TRUE(order.handed_back(press(2)));
}

TEST(PageKeyOrder, APageThatStopsAnsweringGivesUpTheMenuKeysItHolds) {
    PageKeyOrder order;
    order.given_to_page(press(1), "save");
    order.given_to_page(press(2), "find");  // the editor's own: waits for the page
    order.given_to_page(press(3), "close");
    EXPECT_EQ(order.page_stopped_answering(), (std::vector<std::string>{"save", "close"}));
    // Reported again: nothing new to run.
    EXPECT_TRUE(order.page_stopped_answering().empty());
    // While it does not answer, the keys it hands back still pass through the page's route, so
    // that they are not run a second time.
    EXPECT_EQ(order.route(press(3), false), KeyRoute::PageFirst);
    EXPECT_FALSE(order.handed_back(press(3)));
    EXPECT_FALSE(order.handed_back(press(1)));
    EXPECT_EQ(order.route(press(3), false), KeyRoute::MenuFirst);
}

TEST(PageKeyOrder, AGonePageHoldsNothing) {
    PageKeyOrder order;
    order.given_to_page(press(1), "save");
    order.page_gone();
    EXPECT_TRUE(order.page_stopped_answering().empty());
}

}  // namespace
}  // namespace jex_studio::shell
