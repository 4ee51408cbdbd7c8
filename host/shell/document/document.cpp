/*
 * Builds file bases from bytes just read or from a path, tells whether bytes on disk still match a
 * basis, resets a document for a new program, and derives the folder and the name that the file
 * dialogs propose.
 */
#include "shell/document/document.h"

namespace jex_studio::shell {

FileBasis basis_of_read(const std::string& path, std::string_view bytes,
                        const core::FileStamp& stamp) {
    return FileBasis{path,
                     stamp,
                     core::detect_text_format(bytes),
                     !core::is_valid_utf8(bytes),
                     core::editor_text_of(bytes),
                     true};
}

FileBasis basis_of_path(const std::string& path) {
    std::string bytes;
    core::FileStamp stamp;
    if (core::read_document_file(path, bytes, &stamp))
        return FileBasis{path, std::nullopt, {}, false, std::nullopt, core::is_regular_file(path)};
    return basis_of_read(path, bytes, stamp);
}

bool same_text_on_disk(const FileBasis& basis, std::string_view bytes) {
    // A change counts as metadata only when all of these hold: a known saved text, the same UTF-8
    // validity as at opening, the same format and the same editor text.
    return basis.saved_text && core::is_valid_utf8(bytes) == !basis.lossy &&
           core::detect_text_format(bytes) == basis.format &&
           core::editor_text_of(bytes) == *basis.saved_text;
}

void Document::start(std::string text) {
    started_ = true;
    editor_modified_ = false;
    file_ = FileBasis{{}, std::nullopt, {}, false, text, true};
    text_ = std::move(text);
}

std::string dialog_folder(std::string_view document_path, const std::string& working_folder) {
    // Examples: "/a/b.c" gives "/a", "/b.c" gives "/", and "b.c" or "" gives working_folder.
    const auto slash = document_path.rfind('/');
    if (document_path.empty() || slash == std::string_view::npos)
        return working_folder;
    return slash == 0 ? std::string("/") : std::string(document_path.substr(0, slash));
}

std::string proposed_file_name(std::string_view document_path) {
    return document_path.empty() ? std::string("program.c") : core::file_base_name(document_path);
}

}  // namespace jex_studio::shell
