// What one report of the editor's text costs the window's thread, by document size: the page
// reports its text about once a second while typing goes on, and the window must stay free.
// "before" is the earlier handling, timed with the same library calls: the report parsed as
// JSON, then the recovery copy encoded, written and flushed on the spot. "after" is
// DocumentSession::page_message as it is: the text taken as it comes, the copy handed to its
// writer thread. Prints one JSON object: median milliseconds per report for each size.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/document/document_page.h"
#include "shell/document/document_session.h"
#include "shell/document/page_questions.h"

namespace {

using namespace jex_studio::shell;
namespace core = jex_studio::core;
using Clock = std::chrono::steady_clock;

// A window that shows nothing and answers nothing: only the report's own cost is timed.
struct QuietBackend : Backend {
    std::optional<WindowIcon> decode_icon(std::span<const std::uint8_t>) const override {
        return std::nullopt;
    }
    std::string state_directory() const override { return {}; }
    std::optional<std::string> run(const ApplicationContext&, const BackendOptions&,
                                   ShellEvents&) override {
        return std::nullopt;
    }
    void quit() override {}
    void post_to_main(std::function<void()>) override {}
    TimerId start_timer(std::chrono::milliseconds, std::function<void()>) override { return 1; }
    void cancel_timer(TimerId) override {}
    void run_in_page(const std::string&) override {}
    void call_in_page(const std::string&, const std::string&,
                      Reply<std::optional<std::string>>) override {}
    void execute_editing_command(const std::string&) override {}
    void reload_page() override {}
    void show_page_failure(const std::string&) override {}
    void set_window_title(const std::string&) override {}
    void toggle_fullscreen() override {}
    void minimize() override {}
    void toggle_maximized() override {}
    void show_about() override {}
    void show_shortcuts(const std::vector<ShortcutGroup>&) override {}
    void choose_file_to_open(const std::string&, Reply<std::optional<std::string>>) override {}
    void choose_save_path(const std::string&, const std::string&,
                          Reply<std::optional<std::string>>) override {}
    void show_error(const std::string&, const std::string&) override {}
    void confirm(const std::string&, const std::string&, const std::string&, Reply<bool>) override {
    }
    void ask_to_save(const std::string&, const std::string&, const std::string&,
                     Reply<SaveChoice>) override {}
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string program_of(std::size_t bytes, char variant) {
    const std::string line = "    total += values[i] * 3; /* a line of a long program */\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    text.back() = variant;
    return text;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("jex-report-bench-" + std::to_string(getpid()));
    constexpr int kRounds = 9;
    nlohmann::json results = nlohmann::json::object();
    for (const std::size_t mib : {1, 5, 20}) {
        std::vector<double> before, after;
        {
            auto opened = core::RecoveryStore::open((dir / "before").string());
            auto& store = std::get<core::RecoveryStore>(opened);
            for (int round = 0; round < kRounds; ++round) {
                const std::string text = program_of(mib << 20, static_cast<char>('a' + round));
                const std::string message = nlohmann::json{{"kind", "text"}, {"text", text}}.dump();
                const auto start = Clock::now();
                const auto value = nlohmann::json::parse(message);
                store.save(core::RecoveryCopy{value["text"].get<std::string>(), "/src/prog.c",
                                              std::nullopt});
                before.push_back(ms_since(start));
            }
            store.discard();
        }
        {
            QuietBackend platform;
            PageQuestions questions(platform);
            auto opened = core::RecoveryStore::open((dir / "after").string());
            auto session = std::make_shared<DocumentSession>(
                platform, questions, "JEX Studio", std::move(std::get<core::RecoveryStore>(opened)),
                dir.string());
            session->page_message(write_page_report({PageReport::Kind::Started, "", 0, ""}));
            for (int round = 0; round < kRounds; ++round) {
                const std::string message = write_page_report(
                    {PageReport::Kind::Text, program_of(mib << 20, static_cast<char>('a' + round)),
                     0, ""});
                const auto start = Clock::now();
                session->page_message(message);
                after.push_back(ms_since(start));
                session->flush_recovery_copy();  // the writer's time is not the window's
            }
        }
        results[std::to_string(mib) + " MiB"] = {{"before_ms", median(before)},
                                                 {"after_ms", median(after)}};
    }
    fs::remove_all(dir);
    std::puts(results.dump(2).c_str());
    return 0;
}
