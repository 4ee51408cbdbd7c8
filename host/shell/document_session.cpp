#include "shell/document_session.h"

#include <nlohmann/json.hpp>

namespace jex_studio::shell {

namespace {

constexpr std::string_view kTitleSeparator = " \u2014 ";
constexpr std::string_view kModifiedMark = "\u2022 ";
constexpr std::string_view kRestoredLine =
    "\u267B\uFE0F Restored unsaved text from the last session";
constexpr std::string_view kRestartedLine =
    "\u267B\uFE0F The page stopped unexpectedly and was restarted";
constexpr std::string_view kWarningMark = "\u26A0 ";

// A page that dies this often within the window is not helped by another reload.
constexpr std::size_t kCrashLimit = 3;
constexpr auto kCrashWindow = std::chrono::seconds(60);

// Putting a file of many megabytes into the text area takes the page longer than handing over
// its text does.
constexpr std::chrono::milliseconds kOpenAnswerLimit{10000};

std::string js_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string quoted_name(std::string_view path) {
    return "\u201C" + display_name(path) + "\u201D";
}

}  // namespace

std::optional<EditorReport> read_editor_report(std::string_view message) {
    const auto end_of_kind = message.find('\n');
    if (end_of_kind == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = message.substr(0, end_of_kind);
    if (kind != "started" && kind != "text")
        return std::nullopt;
    return EditorReport{kind == "started", std::string(message.substr(end_of_kind + 1))};
}

std::string document_window_title(std::string_view product_title, std::string_view path,
                                  bool modified) {
    std::string title = modified ? std::string(kModifiedMark) : std::string();
    if (!path.empty())
        title += display_name(path) + std::string(kTitleSeparator);
    return title + std::string(product_title);
}

std::string close_question(std::string_view path) {
    if (path.empty())
        return "Save changes to the new program before closing?";
    return "Save changes to " + quoted_name(path) + " before closing?";
}

std::string open_question(std::string_view path, std::string_view other) {
    const std::string what = path.empty() ? "the new program" : quoted_name(path);
    return "Save changes to " + what + " before opening " + quoted_name(other) + "?";
}

std::string restore_editor_script(std::string_view text, std::string_view log_line) {
    return "jexDocument.restore(" + js_string(text) + ", " + js_string(log_line) + ");";
}

std::string log_line_script(std::string_view line, std::string_view kind) {
    return "jexDocument.log(" + js_string(line) + ", " + js_string(kind) + ");";
}

std::string open_in_editor_script(std::string_view text, std::string_view name,
                                  std::size_t byte_size) {
    return "jexDocument.open(" + js_string(text) + ", " + js_string(name) + ", " +
           std::to_string(byte_size) + ");";
}

std::string editor_text_script() {
    return "jexDocument.text();";
}

DocumentSession::DocumentSession(Backend& backend, std::string product_title,
                                 std::optional<RecoveryStore> store)
    : backend_(backend), product_title_(std::move(product_title)) {
    if (store)
        copies_ = std::make_unique<RecoveryWriter>(std::move(*store));
}

bool DocumentSession::modified() const {
    return started_ && (!saved_text_ || *saved_text_ != editor_text_);
}

std::string DocumentSession::recovery_location() const {
    return copies_ ? copies_->store().copy_path() : std::string();
}

void DocumentSession::flush_recovery_copy() {
    if (copies_)
        copies_->flush();
}

void DocumentSession::page_message(std::string_view message) {
    auto report = read_editor_report(message);
    if (!report)
        return;
    if (!report->started) {
        editor_text_ = std::move(report->text);
        changed();
        return;
    }
    if (started_) {
        // The page was loaded again after its process died: it shows the starting text, the
        // host still knows what the editor held.
        backend_.run_in_page(restore_editor_script(editor_text_, kRestartedLine));
        changed();
        return;
    }
    started_ = true;
    editor_text_ = report->text;
    saved_text_ = std::move(report->text);
    if (!copies_) {
        changed();
        return;
    }
    for (const auto& aside : copies_->store().set_aside())
        backend_.run_in_page(log_line_script(std::string(kWarningMark) +
                                                 "A recovery copy could not be read (" +
                                                 aside.reason + "); it is kept as " + aside.path,
                                             "warn"));
    const auto& leftover = copies_->store().leftover();
    // A copy of the untouched starting text, with no file, holds nothing worth a word.
    if (leftover && (!leftover->path.empty() || leftover->text != editor_text_)) {
        if (!leftover->path.empty())
            remember_file(leftover->path);
        editor_text_ = leftover->text;
        backend_.run_in_page(restore_editor_script(editor_text_, kRestoredLine));
    }
    changed();
}

void DocumentSession::remember_file(const std::string& path) {
    path_ = path;
    std::string bytes;
    FileStamp stamp;
    if (read_document_file(path, bytes, &stamp)) {
        saved_text_.reset();  // gone or unreadable: whatever the editor holds is unsaved
        stamp_.reset();
        lossy_ = false;
        return;
    }
    saved_text_ = editor_text_of(bytes);
    format_ = detect_text_format(bytes);
    stamp_ = stamp;
    lossy_ = !is_valid_utf8(bytes);
}

void DocumentSession::changed() {
    backend_.set_window_title(document_window_title(product_title_, path_, modified()));
    if (copies_ && started_)
        copies_->save(RecoveryCopy{editor_text_, path_});
}

void DocumentSession::exclusively(std::function<void(std::function<void()>)> step) {
    if (busy_)
        return;
    busy_ = true;
    step([self = weak_from_this()] {
        if (auto session = self.lock())
            session->busy_ = false;
    });
}

void DocumentSession::read_editor(std::function<void(bool)> then) {
    backend_.ask_page(editor_text_script(), kPageAnswerLimit,
                      [self = weak_from_this(), then](std::optional<std::string> text) {
                          auto session = self.lock();
                          if (!session)
                              return;
                          if (text && *text != session->editor_text_) {
                              session->editor_text_ = std::move(*text);
                              session->changed();
                          }
                          then(text.has_value());
                      });
}

void DocumentSession::save() {
    exclusively([this](auto done) { save_flow(path_.empty(), [done](bool) { done(); }); });
}

void DocumentSession::save_as() {
    exclusively([this](auto done) { save_flow(true, [done](bool) { done(); }); });
}

void DocumentSession::save_flow(bool choose_path, Then then) {
    // What the editor holds now, not the last report, which may be up to a second old; asked
    // after the dialog, which the user may have taken a while to answer.
    auto write = [self = weak_from_this(), then](const std::string& path) {
        if (auto session = self.lock())
            session->read_editor([self, path, then](bool) {
                if (auto again = self.lock())
                    again->write_to(path, then);
            });
    };
    if (!choose_path) {
        write(path_);
        return;
    }
    backend_.choose_save_path(path_, [write, then](std::optional<std::string> chosen) {
        if (chosen)
            write(*chosen);
        else
            then(false);
    });
}

void DocumentSession::write_to(const std::string& path, Then then) {
    auto self = weak_from_this();
    auto check_stamp = [self, path, then] {
        auto session = self.lock();
        if (!session)
            return;
        const auto now = file_stamp(path);
        if (path != session->path_ || !session->stamp_ || !now || *now == *session->stamp_) {
            session->write_now(path, then);
            return;
        }
        session->backend_.confirm(
            quoted_name(path) + " was changed by another program. Save over it?",
            "Saving replaces the other program's changes with the editor's text.", "Save Anyway",
            [self, path, then](bool yes) {
                if (auto again = self.lock(); again && yes)
                    again->write_now(path, then);
                else
                    then(false);
            });
    };
    if (!lossy_ || path != path_) {
        check_stamp();
        return;
    }
    backend_.confirm("Save over " + quoted_name(path) + "?",
                     "The file was not valid UTF-8 when it was opened. Saving writes the "
                     "editor's text, where each invalid byte became U+FFFD.",
                     "Save", [check_stamp, then](bool yes) {
                         if (yes)
                             check_stamp();
                         else
                             then(false);
                     });
}

void DocumentSession::write_now(const std::string& path, Then then) {
    if (auto error = write_file_atomically(path, file_bytes_of(editor_text_, format_))) {
        backend_.show_error("Could not save " + quoted_name(path), *error);
        then(false);
        return;
    }
    path_ = path;
    saved_text_ = editor_text_;
    stamp_ = file_stamp(path);
    lossy_ = false;
    changed();
    then(true);
}

void DocumentSession::request_close() {
    exclusively([this](auto done) { close_flow(done); });
}

void DocumentSession::close_flow(std::function<void()> done) {
    // The window says where the text is kept and that it comes back at the next start.
    if (page_failed_) {
        finish_close(true);
        done();
        return;
    }
    read_editor([self = weak_from_this(), done](bool fresh) {
        auto session = self.lock();
        if (!session)
            return;
        // The page never reported: nothing was typed, and a copy left by an ended run has not
        // been put back yet, so it stays for the next start.
        if (!session->started_) {
            session->finish_close(true);
            done();
            return;
        }
        // A page that did not answer may hold more than it last reported: never "unchanged".
        if (fresh && !session->modified()) {
            session->finish_close(false);
            done();
            return;
        }
        session->backend_.ask_to_save(
            close_question(session->path_), "Closing without saving throws the changes away.",
            "Close Without Saving", [self, done](SaveChoice choice) {
                auto again = self.lock();
                if (!again || choice == SaveChoice::Cancel) {
                    done();
                    return;
                }
                if (choice == SaveChoice::Discard) {
                    again->finish_close(false);
                    done();
                    return;
                }
                again->save_flow(again->path_.empty(), [self, done](bool saved) {
                    if (auto last = self.lock(); last && saved)
                        last->finish_close(false);
                    done();
                });
            });
    });
}

void DocumentSession::finish_close(bool keep_copy) {
    if (copies_ && !keep_copy)
        copies_->discard();
    backend_.quit();
}

void DocumentSession::open(std::optional<std::string> path) {
    exclusively([this, path](auto done) { open_flow(path, done); });
}

void DocumentSession::open_flow(std::optional<std::string> path, std::function<void()> done) {
    if (path) {
        open_read(*path, done);
        return;
    }
    backend_.choose_file_to_open(
        [self = weak_from_this(), done](std::optional<std::string> chosen) {
            auto session = self.lock();
            if (session && chosen)
                session->open_read(*chosen, done);
            else
                done();
        });
}

void DocumentSession::open_read(const std::string& path, std::function<void()> done) {
    // Read once, here: what the page shows and what Save compares with are the same bytes.
    auto bytes = std::make_shared<std::string>();
    FileStamp stamp;
    if (auto error = read_document_file(path, *bytes, &stamp)) {
        backend_.run_in_page(log_line_script(
            std::string(kWarningMark) + "Could not open " + quoted_name(path) + ": " + *error,
            "error"));
        done();
        return;
    }
    read_editor([self = weak_from_this(), path, bytes, stamp, done](bool fresh) {
        auto session = self.lock();
        if (!session)
            return;
        if ((fresh || !session->started_) && !session->modified()) {
            session->hand_to_page(path, std::move(*bytes), stamp, done);
            return;
        }
        session->backend_.ask_to_save(
            open_question(session->path_, path),
            "Opening " + quoted_name(path) + " without saving throws the changes away.",
            "Don't Save", [self, path, bytes, stamp, done](SaveChoice choice) {
                auto again = self.lock();
                if (!again || choice == SaveChoice::Cancel) {
                    done();
                    return;
                }
                if (choice == SaveChoice::Discard) {
                    again->hand_to_page(path, std::move(*bytes), stamp, done);
                    return;
                }
                again->save_flow(again->path_.empty(),
                                 [self, path, bytes, stamp, done](bool saved) {
                                     auto last = self.lock();
                                     if (last && saved)
                                         last->hand_to_page(path, std::move(*bytes), stamp, done);
                                     else
                                         done();
                                 });
            });
    });
}

void DocumentSession::hand_to_page(const std::string& path, std::string bytes, FileStamp stamp,
                                   std::function<void()> done) {
    const std::string script =
        open_in_editor_script(editor_text_of(bytes), display_name(path), bytes.size());
    auto file = std::make_shared<std::string>(std::move(bytes));
    backend_.ask_page(
        script, kOpenAnswerLimit,
        [self = weak_from_this(), path, file, stamp, done](std::optional<std::string> held) {
            auto session = self.lock();
            if (!session)
                return;
            if (!held) {
                // The page did not say it took the text, and may yet show it: whatever the
                // editor holds then belongs to no file, so a Save never writes it over one.
                session->path_.clear();
                session->saved_text_.reset();
                session->stamp_.reset();
                session->format_ = {};
                session->lossy_ = false;
                session->changed();
                done();
                return;
            }
            // The document is the file from here on: the page holds its text.
            session->path_ = path;
            session->editor_text_ = *held;
            session->saved_text_ = std::move(*held);
            session->format_ = detect_text_format(*file);
            session->stamp_ = stamp;
            session->lossy_ = !is_valid_utf8(*file);
            if (session->lossy_)
                session->backend_.run_in_page(log_line_script(
                    std::string(kWarningMark) + display_name(path) +
                    " is not valid UTF-8: the bytes that are not show as \uFFFD, and saving over "
                    "the file asks first"));
            if (session->format_.mixed)
                session->backend_.run_in_page(log_line_script(
                    std::string(kWarningMark) + display_name(path) +
                    " mixes line endings: saving writes its most common one throughout"));
            session->changed();
            done();
        });
}

bool DocumentSession::page_crashed(Clock::time_point now) {
    while (!crashes_.empty() && now - crashes_.front() > kCrashWindow)
        crashes_.pop_front();
    crashes_.push_back(now);
    page_failed_ = crashes_.size() >= kCrashLimit;
    return !page_failed_;
}

}  // namespace jex_studio::shell
