#include "shell/document_session.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "shell/document_file.h"

namespace jex_studio::shell {

namespace {

constexpr std::string_view kTitleSeparator = " \u2014 ";
constexpr std::string_view kModifiedMark = "\u2022 ";
constexpr std::string_view kRestoredLine =
    "\u267B\uFE0F Restored unsaved text from the last session";
constexpr std::string_view kRestartedLine =
    "\u267B\uFE0F The page stopped unexpectedly and was restarted";

// A page that dies this often within the window is not helped by another reload.
constexpr std::size_t kCrashLimit = 3;
constexpr auto kCrashWindow = std::chrono::seconds(60);

std::string js_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string quoted_name(std::string_view path) {
    return "\u201C" + file_base_name(path) + "\u201D";
}

}  // namespace

std::optional<EditorReport> read_editor_report(std::string_view message) {
    const auto value = nlohmann::json::parse(message, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto kind = value.find("kind");
    const auto text = value.find("text");
    if (kind == value.end() || text == value.end() || !kind->is_string() || !text->is_string())
        return std::nullopt;
    const auto name = kind->get<std::string>();
    if (name != "started" && name != "text")
        return std::nullopt;
    return EditorReport{name == "started", text->get<std::string>()};
}

std::string document_window_title(std::string_view product_title, std::string_view path,
                                  bool modified) {
    if (path.empty())
        return std::string(product_title);
    std::string title = modified ? std::string(kModifiedMark) : std::string();
    return title + file_base_name(path) + std::string(kTitleSeparator) + std::string(product_title);
}

std::string close_question(std::string_view path) {
    if (path.empty())
        return "Save changes to the new program before closing?";
    return "Save changes to " + quoted_name(path) + " before closing?";
}

std::string restore_editor_script(std::string_view text, std::string_view log_line) {
    return "jexDocument.restore(" + js_string(text) + ", " + js_string(log_line) + ");";
}

std::string log_line_script(std::string_view line) {
    return "jexDocument.log(" + js_string(line) + ");";
}

std::string click_load_script() {
    return "jexDocument.load();";
}

DocumentSession::DocumentSession(DocumentPlatform& platform, std::string product_title,
                                 std::optional<RecoveryStore> store)
    : platform_(platform), product_title_(std::move(product_title)), store_(std::move(store)) {}

bool DocumentSession::modified() const {
    return started_ && (!saved_text_ || *saved_text_ != editor_text_);
}

std::string DocumentSession::recovery_location() const {
    return store_ ? store_->copy_path() : std::string();
}

void DocumentSession::page_message(std::string_view message) {
    const auto report = read_editor_report(message);
    if (!report)
        return;
    if (!report->started) {
        editor_text_ = report->text;
        changed();
        return;
    }
    if (started_) {
        // The page was loaded again after its process died: it shows the starting text, the
        // host still knows what the editor held.
        platform_.run_in_page(restore_editor_script(editor_text_, kRestartedLine));
        changed();
        return;
    }
    started_ = true;
    editor_text_ = report->text;
    saved_text_ = report->text;
    const auto& leftover = store_ ? store_->leftover() : std::nullopt;
    // A copy of the untouched starting text, with no file, holds nothing worth a word.
    if (leftover && (!leftover->path.empty() || leftover->text != report->text)) {
        if (!leftover->path.empty())
            remember_file(leftover->path);
        editor_text_ = leftover->text;
        platform_.run_in_page(restore_editor_script(editor_text_, kRestoredLine));
    }
    changed();
}

void DocumentSession::remember_file(const std::string& path) {
    path_ = path;
    std::string bytes;
    if (read_whole_file(path, bytes)) {
        saved_text_.reset();  // gone or unreadable: whatever the editor holds is unsaved
        lossy_ = false;
        return;
    }
    saved_text_ = editor_text_of(bytes);
    lossy_ = !is_valid_utf8(bytes);
}

void DocumentSession::file_chosen(const std::string& path) {
    remember_file(path);
    if (lossy_)
        platform_.run_in_page(log_line_script(
            "\u26A0 " + file_base_name(path) +
            " is not valid UTF-8: the bytes that are not show as \uFFFD, and saving over the "
            "file asks first"));
    changed();
}

void DocumentSession::changed() {
    platform_.set_window_title(document_window_title(product_title_, path_, modified()));
    if (!store_ || !started_)
        return;
    RecoveryCopy copy{editor_text_, path_};
    if (written_copy_ == copy)
        return;
    if (auto error = store_->save(copy)) {
        // The editor keeps working without a copy; say so once, where a user who looks finds it.
        if (!copy_failure_reported_)
            std::cerr << "cannot keep a recovery copy in " << store_->copy_path() << ": " << *error
                      << std::endl;
        copy_failure_reported_ = true;
        return;
    }
    written_copy_ = std::move(copy);
}

bool DocumentSession::save() {
    return path_.empty() ? save_as() : save_to(path_);
}

bool DocumentSession::save_as() {
    const auto chosen = platform_.choose_save_path(path_);
    return chosen && save_to(*chosen);
}

bool DocumentSession::save_to(const std::string& path) {
    // What the editor holds now, not the last report, which may be up to a second old.
    if (auto text = platform_.read_editor_text())
        editor_text_ = std::move(*text);
    if (lossy_ && path == path_ &&
        !platform_.confirm("Save over " + quoted_name(path) + "?",
                           "The file was not valid UTF-8 when it was opened. Saving writes the "
                           "editor's text, where each invalid byte became U+FFFD.",
                           "Save"))
        return false;
    if (auto error = write_file_atomically(path, editor_text_)) {
        platform_.show_error("Could not save " + quoted_name(path), *error);
        return false;
    }
    path_ = path;
    saved_text_ = editor_text_;
    lossy_ = false;
    changed();
    return true;
}

bool DocumentSession::may_close() {
    if (modified()) {
        switch (platform_.ask_before_close(close_question(path_))) {
            case CloseChoice::Cancel:
                return false;
            case CloseChoice::Save:
                if (!save())
                    return false;
                break;
            case CloseChoice::CloseWithoutSaving:
                break;
        }
    }
    if (store_)
        store_->discard();
    return true;
}

bool DocumentSession::page_crashed(Clock::time_point now) {
    while (!crashes_.empty() && now - crashes_.front() > kCrashWindow)
        crashes_.pop_front();
    crashes_.push_back(now);
    return crashes_.size() < kCrashLimit;
}

}  // namespace jex_studio::shell
