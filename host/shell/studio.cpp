/*
 * Studio sits between a Backend and the document. It routes page calls to calls_, and sends
 * document messages, menu actions, dropped files and close requests to a shared DocumentSession;
 * what must appear on screen goes back through the Backend. The session receives its recovery
 * store when it is built, and a store that cannot be opened becomes a text rather than an error.
 * Page crashes are counted over a sliding minute to choose between reloading the page and giving
 * up.
 */
#include "shell/studio.h"

#include <filesystem>

#include "core/recovery_store.h"
#include "shell/editor_commands.h"

namespace jex_studio::shell {

namespace {

// A page that dies this often within the window is not helped by another reload.
constexpr std::size_t kCrashLimit = 3;
constexpr auto kCrashWindow = std::chrono::seconds(60);

std::string working_folder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    // An unreadable current directory, such as one removed meanwhile, gives an empty folder
    // instead of throwing.
    return error ? std::string() : folder.string();
}

RecoveryOpening open_recovery_store(const std::string& directory) {
    auto opened = core::RecoveryStore::open(directory);
    if (auto* refusal = std::get_if<std::string>(&opened))
        return directory + " cannot be used (" + *refusal + ")";
    return std::move(std::get<core::RecoveryStore>(opened));
}

}  // namespace

// Drops crashes older than the window, then counts this one. Crashes at 0 s and 20 s return true,
// and a third at 40 s makes three and returns false. One at 90 s keeps only the 40 s crash and
// returns true. A crash exactly 60 s old still counts.
bool PageCrashes::another(Clock::time_point now) {
    while (!times_.empty() && now - times_.front() > kCrashWindow)
        times_.pop_front();
    times_.push_back(now);
    return times_.size() < kCrashLimit;
}

std::string page_failure_text(const std::string& recovery_location) {
    // The wording states kCrashLimit and kCrashWindow in words, so it has to change with them.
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
                                                  working_folder())) {}

Studio::~Studio() = default;

void Studio::page_call(std::string_view message, bool from_page_origin, CallReply reply) {
    calls_.receive(message, from_page_origin, std::move(reply));
}

void Studio::document_message(std::string_view message) {
    document_->page_message(message);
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

void Studio::menu_action(MenuAction action) {
    switch (action) {
        case MenuAction::About:
            backend_.show_about();
            return;
        case MenuAction::Quit:
        case MenuAction::CloseWindow:
            document_->request_close();
            return;
        case MenuAction::Open:
            document_->open();
            return;
        case MenuAction::Save:
            document_->save();
            return;
        case MenuAction::SaveAs:
            document_->save_as();
            return;
        case MenuAction::Cut:
        case MenuAction::Copy:
        case MenuAction::Paste:
        case MenuAction::SelectAll:
            // Cut, Copy, Paste and Select All go to the toolkit's editing command; the editor's
            // own actions below run as a page script built by editor_command_script.
            backend_.execute_editing_command(action);
            return;
        case MenuAction::Undo:
        case MenuAction::Redo:
        case MenuAction::Find:
        case MenuAction::FindNext:
        case MenuAction::FindPrevious:
        case MenuAction::Replace:
        case MenuAction::GoToLine:
            backend_.run_in_page(editor_command_script(action));
            return;
        case MenuAction::ToggleFullScreen:
            backend_.toggle_fullscreen();
            return;
        case MenuAction::Minimize:
            backend_.minimize();
            return;
        case MenuAction::Maximize:
            backend_.toggle_maximized();
            return;
        case MenuAction::KeyboardShortcuts:
            // Rebuilt from the same menu table, so the shortcuts window lists exactly the keys the
            // menus carry.
            backend_.show_shortcuts(studio_shortcuts(default_menu_bar(context_.product_name)));
            return;
    }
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
