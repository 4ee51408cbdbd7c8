/*
 * Encodes the host's calls to the document script as compact JSON objects keyed by "verb", and
 * decodes the page's replies: a JSON header line, a line feed, then the raw editor text.
 * DocumentPage sends every verb through the same script body via PageQuestions. read_text,
 * put_text and saved use ask() with a time limit and turn the answer into a PageReport. The other
 * calls use tell() and expect nothing back. write_page_report produces the same shape that
 * read_page_report accepts.
 */
#include "shell/document/document_page.h"

#include <nlohmann/json.hpp>

namespace jex_studio::shell {

namespace {

using nlohmann::json;

std::string dump(const json& value) {
    // Writes compact output and leaves non-ASCII as is. Invalid UTF-8 in a string is replaced with
    // U+FFFD instead of throwing, so bad bytes in a file's text do not make the dump fail.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

bool is_start_report(std::string_view message) {
    // Without a line feed, find gives npos and the whole message is parsed. Parse is told not to
    // throw, so bad JSON gives a discarded value that is not an object, and the result is false.
    const json header = json::parse(message.substr(0, message.find('\n')), nullptr, false);
    return header.is_object() && header.value("kind", json()) == "started";
}

std::optional<PageReport> read_page_report(std::string_view message) {
    const auto end_of_header = message.find('\n');
    // A message with no line feed has no text part and is rejected here, unlike in
    // is_start_report.
    if (end_of_header == std::string_view::npos)
        return std::nullopt;
    const json header = json::parse(message.substr(0, end_of_header), nullptr, false);
    if (!header.is_object() || !header.contains("kind") || !header["kind"].is_string())
        return std::nullopt;
    PageReport report;
    const auto kind = header["kind"].get<std::string>();
    if (kind == "started")
        report.kind = PageReport::Kind::Started;
    else if (kind == "text")
        report.kind = PageReport::Kind::Text;
    else if (kind == "bar")
        report.kind = PageReport::Kind::Bar;
    else
        return std::nullopt;
    // Each optional field is taken only when it has the right JSON type. A missing or mistyped
    // one, such as a negative repaired count, keeps its default.
    if (auto repaired = header.find("repaired");
        repaired != header.end() && repaired->is_number_unsigned())
        report.repaired = repaired->get<std::size_t>();
    if (auto choice = header.find("choice"); choice != header.end() && choice->is_string())
        report.choice = choice->get<std::string>();
    if (auto generation = header.find("generation");
        generation != header.end() && generation->is_number_unsigned())
        report.generation = generation->get<std::uint64_t>();
    if (auto modified = header.find("modified"); modified != header.end() && modified->is_boolean())
        report.modified = modified->get<bool>();
    if (auto read = header.find("read"); read != header.end() && read->is_number_unsigned())
        report.read = read->get<std::uint64_t>();
    // Everything after the first line feed is the text, further line feeds included:
    // "{...}\nab\ncd" gives "ab\ncd".
    report.text = std::string(message.substr(end_of_header + 1));
    return report;
}

std::string write_page_report(const PageReport& report) {
    const char* kind = report.kind == PageReport::Kind::Started ? "started"
                       : report.kind == PageReport::Kind::Bar   ? "bar"
                                                                : "text";
    json header{{"kind", kind},
                {"repaired", report.repaired},
                {"generation", report.generation},
                {"modified", report.modified},
                {"read", report.read}};
    // An empty choice is left out, and reading leaves choice empty when it is absent, so the two
    // round-trip.
    if (!report.choice.empty())
        header["choice"] = report.choice;
    return header.dump() + "\n" + report.text;
}

void DocumentPage::call(const std::string& message, std::chrono::milliseconds limit, Answer done) {
    questions_.ask(std::string(kDocumentCallBody), message, limit,
                   [done = std::move(done)](PageAnswer answer) {
                       // No text means the page gave no answer within the limit, and its silence
                       // reason is passed on. A text that fails to parse still reports NoText,
                       // with no report.
                       if (!answer.text) {
                           done(std::nullopt, answer.silence);
                           return;
                       }
                       auto report = read_page_report(*answer.text);
                       done(std::move(report), PageSilence::NoText);
                   });
}

void DocumentPage::read_text(Answer done) {
    call(dump(json{{"verb", "text"}}), kPageAnswerLimit, std::move(done));
}

namespace {

std::string put_message(const std::string& text, const DocumentPage::Put& put,
                        std::uint64_t token) {
    return dump(json{{"verb", "put"},
                     {"text", text},
                     {"history", put.fresh ? "fresh" : "undoable"},
                     {"place", put.keep_place ? "keep" : "start"},
                     {"saved", put.saved},
                     {"generation", put.generation},
                     {"line", put.line},
                     {"token", token}});
}

}  // namespace

void DocumentPage::put_text(const std::string& text, const Put& put,
                            std::chrono::milliseconds limit, std::uint64_t token, Answer done) {
    call(put_message(text, put, token), limit, std::move(done));
}

void DocumentPage::restore_text(const std::string& text, const Put& put) {
    // Token 0 stands in the put, since tell awaits no answer for abandon() to cancel.
    questions_.tell(std::string(kDocumentCallBody), put_message(text, put, 0));
}

void DocumentPage::saved(std::uint64_t read, std::uint64_t generation, Answer done) {
    call(dump(json{{"verb", "saved"}, {"read", read}, {"generation", generation}}),
         kPageAnswerLimit, std::move(done));
}

void DocumentPage::abandon(std::uint64_t token) {
    questions_.tell(std::string(kDocumentCallBody),
                    dump(json{{"verb", "abandon"}, {"token", token}}));
}

void DocumentPage::log(const std::string& line, std::string_view kind) {
    questions_.tell(std::string(kDocumentCallBody),
                    dump(json{{"verb", "log"}, {"line", line}, {"kind", std::string(kind)}}));
}

void DocumentPage::run_editor_command(const std::string& name) {
    questions_.tell(std::string(kDocumentCallBody),
                    dump(json{{"verb", "command"}, {"name", name}}));
}

void DocumentPage::zoom_editor(int percent) {
    questions_.tell(std::string(kDocumentCallBody),
                    dump(json{{"verb", "zoom"}, {"percent", percent}}));
}

void DocumentPage::show_bar(DiskBar bar, const std::string& text) {
    // Any bar value other than Changed or Deleted is sent as "hidden".
    const char* state = bar == DiskBar::Changed   ? "changed"
                        : bar == DiskBar::Deleted ? "deleted"
                                                  : "hidden";
    questions_.tell(std::string(kDocumentCallBody),
                    dump(json{{"verb", "bar"}, {"state", state}, {"text", text}}));
}

}  // namespace jex_studio::shell
