#include "shell/window/application.h"

#include <unistd.h>
#include <chrono>
#include <cstdio>

#include "core/child_process.h"
#include "core/scratch_file.h"
#include "shell/window/studio.h"

namespace jex_studio::shell {

namespace {

// How long a command may take to notice that its outside program was ended.
constexpr std::chrono::milliseconds kWorkerGrace{2000};

}  // namespace

Application::Application()
    : backend_(make_backend()),
      states_(std::make_shared<StateRegistry>()),
      handler_([](std::string_view, const CommandArgs&, const StateRegistry&) {
          return std::optional<Outcome>();
      }),
      place_(std::make_shared<DocumentPlace>()) {
    // The encode command reads where the document is; the window keeps it up to date.
    states_->manage(place_);
}

Application::~Application() = default;

void Application::set_command_handler(CommandHandler handler) {
    handler_ = std::move(handler);
}

void Application::allow_automation(bool allowed) {
    automation_ = allowed;
}

void Application::open_at_start(std::vector<std::string> paths) {
    start_paths_ = std::move(paths);
}

std::optional<std::string> Application::run(const ApplicationContext& context) {
    // Studios that were killed could not remove their scratch folders; a listing of the
    // temporary directory, so cheap enough to do before the window.
    core::remove_leftover_scratch_folders();
    // The worker keeps its own references: if it has to be left behind below, nothing it uses
    // goes away under it.
    CommandWorker worker(
        [handler = handler_, states = states_](std::string_view command, const CommandArgs& args) {
            return handler(command, args, *states);
        });
    std::optional<std::string> error;
    {
        Studio studio(*backend_, context, worker);
        studio.share_document_place(place_);
        studio.open_at_start(start_paths_);
        error = backend_->run(context, {.automation = automation_}, studio);
    }

    // The window is gone: no outside program may outlive it, and a command stuck on one must not
    // keep the process alive.
    terminate_running_children();
    const bool stopped = worker.stop(kWorkerGrace);
    // Its outside programs are ended: nothing reads the scratch copy any more.
    core::remove_scratch_folder();
    if (!stopped) {
        std::fflush(nullptr);
        _exit(error ? 101 : 0);
    }
    return error;
}

}  // namespace jex_studio::shell
