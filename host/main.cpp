// Start-up: builder, managed state, dispatcher, application context on its own thread, then the
// event loop. Any failure before the loop runs ends the process with status 101.

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/command_line.h"
#include "core/dispatcher.h"
#include "core/jex_state.h"
#include "core/system_calls.h"
#include "shell/window/application.h"
#include "shell/window/application_context.h"
#include "shell/window/startup_trace.h"

namespace {

using jex_studio::shell::ApplicationContext;

constexpr int kFailureStatus = 101;
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(kFailureStatus);
}

struct ContextBuild {
    const jex_studio::shell::Backend& backend;
    std::optional<ApplicationContext> context;
};

void* build_context(void* out) {
    auto& build = *static_cast<ContextBuild*>(out);
    jex_studio::core::name_this_thread("jex-context");
    try {
        auto built = jex_studio::shell::build_application_context(build.backend);
        if (auto* context = std::get_if<ApplicationContext>(&built))
            build.context = std::move(*context);
        else
            std::cerr << "application context: " << std::get<std::string>(built) << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "application context: " << error.what() << std::endl;
    }
    return nullptr;
}

// The context is built on a thread of its own with an 8 MiB stack, the size a main thread usually
// gets, so that the build does not depend on the stack limit the launcher happened to set.
std::optional<ApplicationContext> build_context_on_thread(
    const jex_studio::shell::Backend& backend) {
    ContextBuild build{backend, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int result = pthread_attr_setstacksize(&attributes, kContextStackSize);
    pthread_t thread{};
    if (result == 0)
        result = pthread_create(&thread, &attributes, build_context, &build);
    pthread_attr_destroy(&attributes);
    if (result != 0)
        fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(result));
    pthread_join(thread, nullptr);
    return std::move(build.context);
}

}  // namespace

int main(int argc, char** argv) {
    jex_studio::shell::trace_startup("main");
    // Some launchers start programs with SIGCHLD ignored, which the program would inherit: the
    // system then reaps every child itself, and how an outside program ended is lost.
    std::signal(SIGCHLD, SIG_DFL);
    // Before any thread starts: where the mask can only be read by setting it, that is safe only
    // while the process has one thread.
    jex_studio::core::capture_process_umask();

    // With no argument the studio starts as it always did; FILE… and the desktop's options
    // otherwise (core/command_line.h).
    std::error_code no_folder;
    const auto read =
        jex_studio::read_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                      std::filesystem::current_path(no_folder).string());
    if (const auto* answer = std::get_if<jex_studio::StartAnswer>(&read)) {
        (answer->status == 0 ? std::cout : std::cerr) << answer->text << std::flush;
        return answer->status;
    }
    const auto& request = std::get<jex_studio::StartRequest>(read);

    jex_studio::shell::Application app;
    if (!app.manage(std::make_shared<jex_studio::JexState>()))
        fatal("state for type '" + std::string(jex_studio::JexState::kTypeName) +
              "' is already being managed");
    app.set_command_handler(jex_studio::dispatch);
    app.allow_automation(request.automation);
    app.open_at_start(request.files);

    auto context = build_context_on_thread(app.backend());
    jex_studio::shell::trace_startup("context built");
    if (!context) {
        std::cerr << "the generated application context failed during its creation" << std::endl;
        return kFailureStatus;
    }
    if (auto error = app.run(*context))
        fatal("error while running JEX Studio: " + *error);
    return 0;
}
