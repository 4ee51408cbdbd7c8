#pragma once

// The seam between the portable shell and the one toolkit backend that is built (gtk/ here).

#include <optional>
#include <string>

#include "shell/application_context.h"
#include "shell/command_worker.h"

namespace jex_studio::shell {

struct BackendOptions {
    bool automation = false;
};

// Builds the menu, the window and its web view, and runs the event loop until the window is gone.
// Page calls that pass the permission check go to `worker`. The reason when nothing could be
// built.
std::optional<std::string> run_backend(const ApplicationContext& context,
                                       const BackendOptions& options, CommandWorker& worker);

}  // namespace jex_studio::shell
