#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispatcher.h"
#include "core/document_place.h"
#include "core/outcome.h"
#include "core/state_registry.h"
#include "shell/backend.h"
#include "shell/window/application_context.h"

namespace jex_studio::shell {

// The page calls that name none of the shell's built-in operations end up here.
using CommandHandler = std::function<std::optional<Outcome>(
    std::string_view command, const CommandArgs& args, const StateRegistry& states)>;

// Collects what start-up hands the shell, then builds the window and runs the event loop.
class Application {
  public:
    // The shell's defaults: its own menu bar, and a command handler that knows no name.
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Keeps `value` for the rest of the process; false when a value of this type is already kept.
    template <typename T>
    bool manage(std::shared_ptr<T> value) {
        return states_->manage(std::move(value));
    }

    void set_command_handler(CommandHandler handler);

    // The toolkit's backend, for what start-up needs of it before the window (the icon).
    const Backend& backend() const { return *backend_; }

    // Lets a WebDriver client drive the window (the program's --automation argument).
    void allow_automation(bool allowed);

    // The files named on the command line (see Studio::open_at_start).
    void open_at_start(std::vector<std::string> paths);

    // Opens the window and runs the event loop on the calling thread until the window is closed
    // or the user quits; then ends any outside program a command still waits for. Returns the
    // reason when the application could not be built (no display, for one).
    std::optional<std::string> run(const ApplicationContext& context);

  private:
    std::unique_ptr<Backend> backend_;
    std::shared_ptr<StateRegistry> states_;
    CommandHandler handler_;
    bool automation_ = false;
    std::vector<std::string> start_paths_;
    std::shared_ptr<DocumentPlace> place_;
};

}  // namespace jex_studio::shell
