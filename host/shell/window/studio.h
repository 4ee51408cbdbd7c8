#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/document_place.h"
#include "shell/backend.h"
#include "shell/bridge/call_handler.h"
#include "shell/bridge/command_worker.h"
#include "shell/document/document_session.h"
#include "shell/document/page_questions.h"
#include "shell/window/application_context.h"

namespace jex_studio::shell {

// Counts the page's unexpected ends: a page that dies three times within a minute is not helped
// by another reload.
class PageCrashes {
  public:
    using Clock = std::chrono::steady_clock;
    // One more; true while reloading is still worth it.
    bool another(Clock::time_point now);

  private:
    std::deque<Clock::time_point> times_;
};

// What the window does, for any backend: page calls go to the command worker, the document
// script's reports and the file requests go to the document, the menu's actions become what
// they mean, a dead page is reloaded or given up on. The backend reports events here and is told
// what to show.
class Studio final : public ShellEvents {
  public:
    Studio(Backend& backend, const ApplicationContext& context, CommandWorker& worker);
    ~Studio() override;
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    void page_call(std::string_view message, bool from_page_origin, CallReply reply) override;
    void document_message(std::string_view message) override;
    void page_process_ended(bool crashed) override;
    void view_closed() override;
    void menu_action(const std::string& command) override;
    void page_asks_for_file() override;
    void file_dropped(const std::string& path) override;
    void close_requested() override;
    void terminate_requested() override;

    // The files named on the command line: the first opens as the document once the page first
    // says it is there, as Open would open it; the log names the others, which are not opened.
    void open_at_start(std::vector<std::string> paths) { start_paths_ = std::move(paths); }
    // Kept up to date with the document's file for the encoder (its folder and name), as each page
    // call arrives: the call is about the document the window showed then.
    void share_document_place(std::shared_ptr<DocumentPlace> place) { place_ = std::move(place); }

    const DocumentSession& document() const { return *document_; }
    DocumentSession& document() { return *document_; }

  private:
    Backend& backend_;
    const ApplicationContext& context_;
    CallHandler calls_;
    PageQuestions questions_;
    PageCrashes crashes_;
    std::shared_ptr<DocumentSession> document_;
    std::vector<std::string> start_paths_;
    std::shared_ptr<DocumentPlace> place_;
    int zoom_percent_ = 100;  // the editor's text size, kept with the window's placement

    void zoom_editor(int percent);
};

// The log line for a file named on the command line after the first, which is not opened.
std::string not_opened_at_start_line(const std::string& path);

// The text that replaces a page that keeps dying; names where the text is kept, if anywhere.
std::string page_failure_text(const std::string& recovery_location);

}  // namespace jex_studio::shell
