#pragma once

// The host's end of the talk with the shell's document script (page_scripts/document_watch.js),
// in one shape each way:
// - host → page: the function `kDocumentCallBody` called in the private world with one JSON
//   object as its data (`{"verb": …}`), through PageQuestions; text travels as a JSON string,
//   never as script source;
// - page → host, a message (to the handler `jexDocument`) or an answer: one line of JSON (the
//   header: `{"kind": …, "repaired": N, "generation": G, "modified": bool, "read": R}`), a line
//   feed, then the editor's text as it is, with nothing to decode however long it is.
//
// The generation names the document the page holds: the host gives a new one with each text it
// puts in (open, reload, restore) and with each save, and drops whatever the page says under
// another, so that nothing said about one file is taken for another's.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/document/page_questions.h"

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
    std::string choice;            // Bar: "reload", "keep", "save" or "close"
    std::uint64_t generation = 0;  // the document the page held when it said this
    // The text differs from what the editor was last given or saved (the page's own judgement).
    bool modified = false;
    std::uint64_t read = 0;  // an answer to "text": names this text for a later "saved"
};
std::optional<PageReport> read_page_report(std::string_view message);
// Whether `message` is the report of a page that has just started, from its header alone.
bool is_start_report(std::string_view message);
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
    // What a put does to the editor besides the text.
    struct Put {
        std::uint64_t generation = 0;  // the document the editor holds from now on
        bool fresh = true;             // a new undo history (Open); else one undoable step (Reload)
        bool keep_place = false;       // the caret's line and the scroll position stay (Reload)
        bool saved = true;             // the text is the file's (else it is unsaved: a restore)
        std::string line;              // for the log, once the editor holds the text
    };
    // Replaces the editor's text; answers the text the editor then holds. `token` names the put
    // for abandon().
    void put_text(const std::string& text, const Put& put, std::chrono::milliseconds limit,
                  std::uint64_t token, Answer done);
    // The same, without waiting.
    void restore_text(const std::string& text, const Put& put);
    // The host gave up waiting for put `token`: the page puts back what it replaced (and the
    // generation it had), if it did.
    void abandon(std::uint64_t token);
    // The text of answer `read` was saved as `generation`: the editor's baseline from now on.
    // Answers what the editor holds then.
    void saved(std::uint64_t read, std::uint64_t generation, Answer done);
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
