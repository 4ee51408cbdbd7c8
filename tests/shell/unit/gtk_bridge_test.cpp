/*
 * Checks that the relay script reaches the host through messageHandlers under the exact name
 * kBridgeHandlerName registers.
 */
#include <gtest/gtest.h>

#include "gtk/gtk_shell.h"
#include "shell/bridge_protocol.h"

namespace jex_studio::shell::gtk {
namespace {

TEST(RelayScript, UsesTheHandlerNameTheHostRegisters) {
    const std::string relay(relay_bridge_script());
    EXPECT_NE(relay.find("messageHandlers." + std::string(kBridgeHandlerName)), std::string::npos);
}

}  // namespace
}  // namespace jex_studio::shell::gtk
