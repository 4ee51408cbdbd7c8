#pragma once

// A backend without a toolkit, for driving the portable shell in tests. It answers what the
// shell asks the way a window does: later, from its loop. Every answer waits in `later` until
// the test lets the loop run (`settle`); tasks posted from other threads join it there.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "shell/document/document_page.h"

namespace jex_studio::shell {

struct FakeBackend : Backend {
    std::optional<WindowIcon> decode_icon(std::span<const std::uint8_t>) const override {
        return std::nullopt;
    }
    std::string state_directory() const override { return state; }
    std::optional<std::string> run(const ApplicationContext&, const BackendOptions&,
                                   ShellEvents&) override {
        return std::nullopt;
    }
    void quit() override { ++closed; }
    void post_to_main(std::function<void()> task) override {
        {
            std::lock_guard held_lock(tasks->lock);
            tasks->posted.push_back(std::move(task));
        }
        tasks->changed.notify_all();
    }

    void run_in_page(const std::string& code) override { scripts.push_back(code); }
    // The document script's verbs as the page carries them out (document_watch.js): the
    // generation and the baseline it keeps, and whether the editor differs from that; any other
    // function answers `page_answer`. Nothing when the page does not answer (`editor` empty).
    void call_in_page(const std::string& body, const std::string& message,
                      Reply<std::optional<std::string>> done) override {
        asked.push_back(body);
        std::optional<std::string> answer;
        if (body == kDocumentCallBody) {
            const auto request = nlohmann::json::parse(message);
            const auto verb = request["verb"].get<std::string>();
            if (verb == "log") {
                logs.push_back(request["line"].get<std::string>());
            } else if (verb == "bar") {
                bar =
                    request["state"].get<std::string>() + " " + request["text"].get<std::string>();
            } else if (verb == "zoom") {
                zooms.push_back(request["percent"].get<int>());
            } else if (verb == "command") {
                editor_commands.push_back(request["name"].get<std::string>());
            } else if (verb == "abandon") {
                abandoned.push_back(request["token"].get<std::uint64_t>());
                if (before_put && before_put->token == request["token"].get<std::uint64_t>()) {
                    editor = before_put->editor;
                    generation = before_put->generation;
                    baseline = before_put->baseline;
                    before_put.reset();
                }
            } else if (verb == "put" && request["token"].get<std::uint64_t>() == 0) {
                restored.push_back(request["text"].get<std::string>());
                take_put(request);
                logs.push_back(request["line"].get<std::string>());
            } else if (verb == "put" && page_takes_files) {
                before_put =
                    BeforePut{request["token"].get<std::uint64_t>(), editor, generation, baseline};
                take_put(request);
                fresh = request["history"] == "fresh";
                kept_place = request["place"] == "keep";
                opened.push_back(request["line"].get<std::string>());
                answer = text_report();
            } else if (verb == "saved" && editor) {
                if (request["read"].get<std::uint64_t>() == reads)
                    baseline = last_read;
                generation = request["generation"].get<std::uint64_t>();
                answer = text_report();
            } else if (verb == "text" && editor) {
                last_read = *editor;
                answer = text_report(++reads);
            }
            if (verb != "text" && verb != "put" && verb != "saved")
                return;  // told, not asked
        } else {
            answer = page_answer;
        }
        if (answer || !silent_when_unanswered) {
            if (hold_page_answers)
                held.push_back([done, answer] { done(answer); });
            else
                later.push_back([done, answer] { done(answer); });
        }
    }
    TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) override {
        timers[++last_timer] = {now + delay, std::move(task)};
        return last_timer;
    }
    void cancel_timer(TimerId id) override { timers.erase(id); }
    void execute_editing_command(const std::string& command) override { edits.push_back(command); }
    void reload_page() override { ++reloads; }
    void show_page_failure(const std::string& text) override { failure = text; }

    void set_window_title(const std::string& value) override { title = value; }
    void toggle_fullscreen() override { window_commands.push_back("fullscreen"); }
    void minimize() override { window_commands.push_back("minimize"); }
    void toggle_maximized() override { window_commands.push_back("maximize"); }
    void show_about() override { window_commands.push_back("about"); }
    void show_shortcuts(const std::vector<ShortcutGroup>&) override { ++shortcuts_shown; }

    void choose_file_to_open(const std::string& folder,
                             Reply<std::optional<std::string>> done) override {
        ++open_dialogs;
        dialog_folders.push_back(folder);
        later.push_back([done, path = open_path] { done(path); });
    }
    void choose_save_path(const std::string& folder, const std::string& name,
                          Reply<std::optional<std::string>> done) override {
        ++save_dialogs;
        dialog_folders.push_back(folder);
        save_names.push_back(name);
        later.push_back([done, path = save_path] { done(path); });
    }
    void show_error(const std::string& message, const std::string& detail) override {
        errors.push_back(message + " | " + detail);
    }
    void confirm(const std::string& message, const std::string&, const std::string& accept,
                 Reply<bool> done) override {
        questions.push_back(message + " [" + accept + "]");
        later.push_back([done, answer = confirm_answer] { done(answer); });
    }
    void ask_to_save(const std::string& question, const std::string&, const std::string& discard,
                     Reply<SaveChoice> done) override {
        questions.push_back(question + " [" + discard + "]");
        later.push_back([done, answer = save_answer] { done(answer); });
    }

    // The page's side of the document.
    void take_put(const nlohmann::json& request) {
        editor = request["text"].get<std::string>();
        generation = request["generation"].get<std::uint64_t>();
        baseline = request["saved"].get<bool>() ? editor : std::nullopt;
    }
    bool modified() const { return !baseline || editor != baseline; }
    // What the page says of the editor now, as a report or an answer.
    std::string text_report(std::uint64_t read = 0,
                            PageReport::Kind kind = PageReport::Kind::Text) const {
        return write_page_report(
            {kind, editor.value_or(""), repaired, {}, generation, modified(), read});
    }

    // Runs what waits, dialogs' and page's answers first, until nothing is left.
    void settle() {
        while (!later.empty()) {
            auto next = std::move(later.front());
            later.pop_front();
            next();
        }
    }
    // Lets `time` pass: the timers due run in their order.
    void advance(std::chrono::milliseconds time) {
        const auto end = now + time;
        for (;;) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.first <= end &&
                    (next == timers.end() || it->second.first < next->second.first))
                    next = it;
            if (next == timers.end())
                break;
            now = next->second.first;
            auto task = std::move(next->second.second);
            timers.erase(next);
            task();
            settle();
        }
        now = end;
    }
    // The page's answers held back so far, now.
    void release_page_answers() {
        for (auto& answer : std::exchange(held, {}))
            answer();
    }
    // Waits for `count` tasks posted from any thread and runs them here.
    bool run_posted(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock held_lock(tasks->lock);
        if (!tasks->changed.wait_for(held_lock, limit,
                                     [&] { return tasks->posted.size() >= count; }))
            return false;
        auto ready = std::exchange(tasks->posted, {});
        held_lock.unlock();
        for (auto& task : ready)
            task();
        return true;
    }

    std::string state;
    std::string title;
    std::vector<std::string> scripts;
    std::vector<std::string> asked;
    std::optional<std::string> editor;  // nothing: the page does not answer
    std::size_t repaired = 0;           // lone surrogates the page says it replaced
    // A page that does not answer is silent (a stopped process) rather than answering nothing.
    bool silent_when_unanswered = true;
    std::vector<std::string> logs;
    std::vector<std::string> restored;
    std::vector<std::uint64_t> abandoned;
    std::string bar;
    bool fresh = false;
    bool kept_place = false;
    std::uint64_t generation = 0;
    std::optional<std::string> baseline;  // nothing: everything is unsaved
    std::uint64_t reads = 0;
    std::string last_read;
    struct BeforePut {
        std::uint64_t token;
        std::optional<std::string> editor;
        std::uint64_t generation;
        std::optional<std::string> baseline;
    };
    std::optional<BeforePut> before_put;
    std::vector<std::string> dialog_folders;
    std::vector<std::string> save_names;
    std::chrono::milliseconds now{0};
    TimerId last_timer = 0;
    std::map<TimerId, std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    std::optional<std::string> page_answer;
    bool page_takes_files = true;
    bool hold_page_answers = false;
    std::vector<std::string> opened;
    std::optional<std::string> open_path;
    std::optional<std::string> save_path;
    std::vector<std::string> window_commands;  // the window's own: about, full screen, ...
    int open_dialogs = 0;
    int save_dialogs = 0;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    bool confirm_answer = false;
    SaveChoice save_answer = SaveChoice::Cancel;
    int closed = 0;
    int reloads = 0;
    std::string failure;
    std::vector<std::string> edits;
    int shortcuts_shown = 0;
    std::vector<int> zooms;                    // the editor's text sizes the page was told
    std::vector<std::string> editor_commands;  // the editor's commands the page was told to run
    std::deque<std::function<void()>> later;
    std::vector<std::function<void()>> held;

    // What other threads post; apart, so the fake can be assigned afresh.
    struct Posted {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::function<void()>> posted;
    };
    std::unique_ptr<Posted> tasks = std::make_unique<Posted>();
};

}  // namespace jex_studio::shell
