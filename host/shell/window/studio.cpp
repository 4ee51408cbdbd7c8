#include "shell/window/studio.h"

#include <filesystem>
#include <utility>

#include "core/recovery_store.h"
#include "shell/commands/command_table.h"
#include "shell/document/document_page.h"
#include "shell/document/document_texts.h"
#include "shell/window/window_size.h"

namespace jex_studio::shell {

namespace {

// A page that dies this often within the window is not helped by another reload.
constexpr std::size_t kCrashLimit = 3;
constexpr auto kCrashWindow = std::chrono::seconds(60);

std::string working_folder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

RecoveryOpening open_recovery_store(const std::string& directory) {
    auto opened = core::RecoveryStore::open(directory);
    if (auto* refusal = std::get_if<std::string>(&opened))
        return directory + " cannot be used (" + *refusal + ")";
    return std::move(std::get<core::RecoveryStore>(opened));
}

}  // namespace

bool PageCrashes::another(Clock::time_point now) {
    while (!times_.empty() && now - times_.front() > kCrashWindow)
        times_.pop_front();
    times_.push_back(now);
    return times_.size() < kCrashLimit;
}

std::string page_failure_text(const std::string& recovery_location) {
    std::string text =
        "The page stopped unexpectedly three times within a minute, so it was not started again.";
    if (!recovery_location.empty())
        text += "\nThe editor's text is kept in " + recovery_location +
                " and comes back when JEX Studio is started again.";
    return text;
}

Studio::Studio(Backend& backend, const ApplicationContext& context, CommandWorker& worker)
    : backend_(backend),
      context_(context),
      calls_(worker,
             [&backend](std::function<void()> task) { backend.post_to_main(std::move(task)); }),
      questions_(backend),
      document_(std::make_shared<DocumentSession>(backend, questions_, context.window.title,
                                                  open_recovery_store(backend.state_directory()),
                                                  working_folder())),
      zoom_percent_(load_window_placement(backend.state_directory()).zoom_percent) {}

Studio::~Studio() = default;

void Studio::page_call(std::string_view message, bool from_page_origin, CallReply reply) {
    if (place_)
        place_->set(document_->path());
    calls_.receive(message, from_page_origin, std::move(reply));
}

void Studio::document_message(std::string_view message) {
    // A page (re)started: its editor takes the kept text size.
    if (zoom_percent_ != 100 && is_start_report(message))
        DocumentPage(questions_).zoom_editor(zoom_percent_);
    document_->page_message(message);
    // The page is there and the document has its start (a recovery copy put back, say): now a
    // file from the command line opens as one the user chose, asking first about unsaved text.
    if (start_paths_.empty() || !document_->started())
        return;
    const auto paths = std::exchange(start_paths_, {});
    for (std::size_t i = 1; i < paths.size(); ++i)
        document_->log(not_opened_at_start_line(paths[i]), "warn");
    document_->open(paths.front());
}

std::string not_opened_at_start_line(const std::string& path) {
    return std::string(kWarningMark) + "Only one file is opened at a time: " + quoted_name(path) +
           " was not opened";
}

void Studio::page_process_ended(bool crashed) {
    // Ended on purpose (the window is going away): nothing to bring back.
    if (!crashed)
        return;
    if (crashes_.another(PageCrashes::Clock::now())) {
        backend_.reload_page();
        return;
    }
    document_->page_given_up();
    backend_.show_page_failure(page_failure_text(document_->recovery_location()));
}

void Studio::view_closed() {
    calls_.view_closed();
    questions_.view_closed();
}

void Studio::menu_action(const std::string& id) {
    const Command* command = find_command(id);
    if (command == nullptr)
        return;
    switch (command->owner) {
        case CommandOwner::Editor:
            DocumentPage(questions_).run_editor_command(id);
            return;
        case CommandOwner::WebEngine:
            backend_.execute_editing_command(id);
            return;
        case CommandOwner::Page:
            return;  // the page's own keys; no menu item names them
        case CommandOwner::Host:
            break;
    }
    using Action = void (*)(Studio&);
    static const std::pair<std::string_view, Action> kHostCommands[] = {
        {"about", [](Studio& s) { s.backend_.show_about(); }},
        {"quit", [](Studio& s) { s.document_->request_close(); }},
        {"close", [](Studio& s) { s.document_->request_close(); }},
        {"open", [](Studio& s) { s.document_->open(); }},
        {"save", [](Studio& s) { s.document_->save(); }},
        {"save-as", [](Studio& s) { s.document_->save_as(); }},
        {"zoom-in", [](Studio& s) { s.zoom_editor(zoom_in(s.zoom_percent_)); }},
        {"zoom-out", [](Studio& s) { s.zoom_editor(zoom_out(s.zoom_percent_)); }},
        {"zoom-reset", [](Studio& s) { s.zoom_editor(100); }},
        {"fullscreen", [](Studio& s) { s.backend_.toggle_fullscreen(); }},
        {"minimize", [](Studio& s) { s.backend_.minimize(); }},
        {"maximize", [](Studio& s) { s.backend_.toggle_maximized(); }},
        {"shortcuts",
         [](Studio& s) {
             s.backend_.show_shortcuts(studio_shortcuts(default_menu_bar(s.context_.product_name)));
         }},
    };
    for (const auto& [name, run] : kHostCommands)
        if (name == id) {
            run(*this);
            return;
        }
}

void Studio::zoom_editor(int percent) {
    zoom_percent_ = percent;
    DocumentPage(questions_).zoom_editor(percent);
    const std::string folder = backend_.state_directory();
    WindowPlacement placement = load_window_placement(folder);
    placement.zoom_percent = percent;
    // Not kept where the state folder cannot be used: the zoom still holds for this run.
    (void)save_window_placement(folder, placement);
}

void Studio::page_asks_for_file() {
    document_->open();
}

void Studio::file_dropped(const std::string& path) {
    document_->open(path);
}

void Studio::close_requested() {
    document_->request_close();
}

// Ctrl+C or a kill from the terminal ends the studio at once, without asking about unsaved
// changes: the recovery copy keeps them for the next start.
void Studio::terminate_requested() {
    // The copy holds the latest unsaved text before the loop ends, whatever ends it next.
    document_->flush_recovery_copy();
    backend_.quit();
}

}  // namespace jex_studio::shell
