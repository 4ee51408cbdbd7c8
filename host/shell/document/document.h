#pragma once

// The document behind the editor, as data: which file it is, how that file writes its text, and
// what the editor last said it holds. Whether the text is unsaved is the editor's to say (it
// compares with the text it was last given or saved); the host only adds that a file that is
// gone holds nothing. No flows and no page talk here (document_session.h runs them).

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
    // The file's text as of `stamp`, to tell a change of the file's text from a change of its
    // metadata alone (mode, links, attributes); nothing when unknown (after a restore).
    std::optional<std::string> saved_text;
    // The file is there as a regular file; when it is not (deleted, or replaced by a folder or
    // a pipe), the editor's text is nowhere else and is unsaved whatever the editor says.
    bool present = true;
};

// The basis of a file just read: `bytes` as they were on disk, `stamp` of what was read.
FileBasis basis_of_read(const std::string& path, std::string_view bytes,
                        const core::FileStamp& stamp);
// The basis of `path` as it is on disk now; no saved text when it cannot be read.
FileBasis basis_of_path(const std::string& path);
// The file's `bytes` now hold the same text, written the same way, as at `basis`: a change of
// its stamp was one of metadata alone.
bool same_text_on_disk(const FileBasis& basis, std::string_view bytes);

class Document {
  public:
    // The page has started with `text` in the editor: the baseline of a new program.
    void start(std::string text);
    bool started() const { return started_; }

    // What the editor said it holds, and whether that differs from what it was last given or
    // saved.
    void take(std::string text, bool modified) {
        text_ = std::move(text);
        editor_modified_ = modified;
    }
    void set_file(FileBasis basis) { file_ = std::move(basis); }

    const std::string& text() const { return text_; }
    const FileBasis& file() const { return file_; }
    const std::string& path() const { return file_.path; }
    // Closing would ask: the editor said its text is unsaved, or the file is gone.
    bool modified() const { return started_ && (editor_modified_ || !file_.present); }
    bool editor_modified() const { return editor_modified_; }

  private:
    bool started_ = false;
    bool editor_modified_ = false;
    std::string text_;
    FileBasis file_;
};

// Where the Open and Save dialogs start: the document's folder, or `working_folder` without one.
std::string dialog_folder(std::string_view document_path, const std::string& working_folder);
// The name the Save dialog proposes.
std::string proposed_file_name(std::string_view document_path);

}  // namespace jex_studio::shell
