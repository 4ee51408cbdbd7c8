#pragma once

// The host's end of the talk with the shell's document script (page_scripts/document_watch.js),
// in one shape each way:
// - host → page: the function `kDocumentCallBody` called in the private world with one JSON
//   object as its data (`{"verb": …}`), through PageQuestions; text travels as a JSON string,
//   never as script source;
// - page → host, a message (to the handler `jexDocument`) or an answer: one line of JSON (the
//   header: `{"kind": …, "repaired": N}`), a line feed, then the editor's text as it is, with
//   nothing to decode however long it is.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/page_questions.h"

namespace jex_studio::shell {

// The message handler that the document script posts to, in the private world.
inline constexpr std::string_view kDocumentHandlerName = "jexDocument";
// What the host calls; `message` is the JSON object.
inline constexpr std::string_view kDocumentCallBody =
    "return window.jexDocument ? window.jexDocument.receive(message) : null;";

// How long the host waits for the page to hand over the editor's text (a page busy in a long
// script answers late), and for the page to take a file's text on Open.
inline constexpr std::chrono::milliseconds kPageAnswerLimit{3000};
inline constexpr std::chrono::milliseconds kOpenAnswerLimit{10000};

// What the page says: the editor's text when it started (Started), when it changed and typing
// paused (Text, also every answer), or a choice on the bar above the editor (Bar).
struct PageReport {
    enum class Kind { Started, Text, Bar } kind = Kind::Text;
    std::string text;
    // Lone UTF-16 surrogates the page replaced with U+FFFD before the text left it.
    std::size_t repaired = 0;
    std::string choice;  // Bar: "reload", "keep", "save" or "close"
};
std::optional<PageReport> read_page_report(std::string_view message);
// The same shape, for tests and for a page written in another language.
std::string write_page_report(const PageReport& report);

// The bar above the editor.
enum class DiskBar { Hidden, Changed, Deleted };

class DocumentPage {
  public:
    using Answer = std::function<void(std::optional<PageReport>, PageSilence)>;

    explicit DocumentPage(PageQuestions& questions) : questions_(questions) {}

    // The editor's text now.
    void read_text(Answer done);
    // Replaces the editor's text: `fresh` starts a new undo history (Open, Reload, a restored
    // copy), else it is one undoable step. `line` goes to the log once the editor holds it.
    // Answers the text the editor then holds. `token` names the put for abandon().
    void put_text(const std::string& text, bool fresh, const std::string& line,
                  std::chrono::milliseconds limit, std::uint64_t token, Answer done);
    // The same, without waiting.
    void restore_text(const std::string& text, const std::string& line);
    // The host gave up waiting for put `token`: the page puts back what it replaced, if it did.
    void abandon(std::uint64_t token);
    void log(const std::string& line, std::string_view kind = "info");
    // Runs the editor's command `name` (the command table's id), whatever has the focus.
    void run_editor_command(const std::string& name);
    // Sets the size of the editor's text to `percent` of the page's.
    void zoom_editor(int percent);
    void show_bar(DiskBar bar, const std::string& text);

  private:
    void call(const std::string& message, std::chrono::milliseconds limit, Answer done);

    PageQuestions& questions_;
};

}  // namespace jex_studio::shell
