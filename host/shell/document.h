#pragma once

// The document behind the editor, as data: which file it is, how that file writes its text, and
// whether the editor still matches it. No flows and no page talk here (document_session.h runs
// them); every field is set in one place.

#include <optional>
#include <string>
#include <string_view>

#include "core/document_file.h"

namespace jex_studio::shell {

// What the document knows of its file; always replaced as a whole (Document::set_file).
struct FileBasis {
    std::string path;                      // empty: a new program
    std::optional<core::FileStamp> stamp;  // the file as it was last opened or saved
    core::TextFormat format;               // its line breaks and byte-order mark, kept on save
    bool lossy = false;  // it was not valid UTF-8 when opened: saving over it asks
    // The editor text that matches the file (a new program: the text it started with); nothing
    // when that is unknown (the file is gone or unreadable): every text is then unsaved.
    std::optional<std::string> saved_text;
};

// The basis of a file just read: `bytes` as they were on disk, `stamp` of what was read.
FileBasis basis_of_read(const std::string& path, std::string_view bytes,
                        const core::FileStamp& stamp);
// The basis of `path` as it is on disk now; no saved text when it cannot be read.
FileBasis basis_of_path(const std::string& path);

class Document {
  public:
    // The page has started with `text` in the editor: the baseline of a new program.
    void start(std::string text);
    bool started() const { return started_; }

    void set_text(std::string text) { text_ = std::move(text); }
    void set_file(FileBasis basis) { file_ = std::move(basis); }

    const std::string& text() const { return text_; }
    const FileBasis& file() const { return file_; }
    const std::string& path() const { return file_.path; }
    // Closing would ask: the editor differs from the file (no file: from its starting text).
    bool modified() const;

  private:
    bool started_ = false;
    std::string text_;
    FileBasis file_;
};

// Where the Open and Save dialogs start: the document's folder, or `working_folder` without one.
std::string dialog_folder(std::string_view document_path, const std::string& working_folder);
// The name the Save dialog proposes.
std::string proposed_file_name(std::string_view document_path);

}  // namespace jex_studio::shell
