/*
 * Checks refuse_call against a table of cases. Commands starting with "shell." are refused, and so
 * is every command that does not come from the page origin. Page-origin calls to other names pass,
 * an unknown name included. Each refusal must name the command in one fixed message.
 */
#include <gtest/gtest.h>

#include "core/permissions.h"

namespace jex_studio {
namespace {

TEST(Permissions, RefusesShellOperationsAndForeignOriginsOnly) {
    struct Case {
        const char* command;
        bool from_page_origin;
        bool refused;
    };
    const Case cases[] = {
        {"transpile_code", true, false},    {"get_jex_version", true, false},
        {"no_such_command", true, false},  // left for the dispatcher to call not found
        {"shell.event.listen", true, true}, {"shell.", true, true},
        {"transpile_code", false, true},    {"get_jex_version", false, true},
    };
    for (const auto& c : cases) {
        const auto refusal = refuse_call(c.command, c.from_page_origin);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.command << " " << c.from_page_origin;
        if (refusal) {
            EXPECT_EQ(*refusal, std::string("Command ") + c.command + " not allowed by ACL");
        }
    }
}

}  // namespace
}  // namespace jex_studio
