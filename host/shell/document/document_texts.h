#pragma once

// The document's words: the window title, the questions, the log lines. Kept here once; tests
// compare with these where the exact text is not itself the thing under test.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace jex_studio::shell {

inline constexpr std::string_view kRestoredLine =
    "\u267B\uFE0F Restored unsaved text from the last session";
inline constexpr std::string_view kRestartedLine =
    "\u267B\uFE0F The page stopped unexpectedly and was restarted";
inline constexpr std::string_view kWarningMark = "\u26A0 ";
// Why an answer of the page is not taken: it was about another document than the one open.
inline constexpr std::string_view kOtherDocumentReason =
    "the page answered about another document than the one open";

// "prog.c — JEX Studio — Quorvane" for a file, the product title alone without one; "• " in
// front while closing would ask first.
std::string document_window_title(std::string_view product_title, std::string_view path,
                                  bool modified);
// “prog.c”
std::string quoted_name(std::string_view path);
std::string close_question(std::string_view path);
std::string open_question(std::string_view path, std::string_view other);

// The bar above the editor.
std::string changed_on_disk_text(std::string_view path);  // "“a.c” changed on disk."
std::string deleted_on_disk_text(std::string_view path);  // "“a.c” was deleted on disk."
std::string not_a_file_text(std::string_view path);       // "“a.c” is no longer a file."

// Log lines.
std::string loaded_line(std::string_view path, std::size_t byte_size);
std::string reloaded_line(std::string_view path, bool automatically);
std::string not_opened_line(std::string_view path, std::string_view reason);
std::string repaired_surrogates_line(std::size_t count);
// Recovery copies.
inline constexpr std::string_view kCopyWrittenAgainLine = "The recovery copy is written again.";
std::string copy_not_written_line(std::string_view error);
std::string no_recovery_line(std::string_view reason);
std::string copy_set_aside_line(std::string_view reason, std::string_view kept_as);
// A save in place of `file` was cut off (the studio was killed while it wrote).
std::string interrupted_save_line(std::string_view file, std::string_view backup);
// The buttons of the questions that are not the toolkit's own.
inline constexpr std::string_view kCloseWithoutSaving = "Close Without Saving";
inline constexpr std::string_view kDontSave = "Don't Save";
inline constexpr std::string_view kSaveButton = "Save";
inline constexpr std::string_view kSaveAnyway = "Save Anyway";
// Questions before a save.
std::string lossy_save_question(std::string_view path);
inline constexpr std::string_view kLossySaveDetail =
    "The file was not valid UTF-8 when it was opened. Saving writes the editor's text, where each "
    "invalid byte became U+FFFD.";
std::string changed_save_question(std::string_view path);
inline constexpr std::string_view kChangedSaveDetail =
    "Saving replaces the other program's changes with the editor's text.";
inline constexpr std::string_view kReadOnlySaveDetail =
    "Saving replaces the file's text; it keeps its permissions.";
inline constexpr std::string_view kCloseDetail = "Closing without saving throws the changes away.";
std::string open_detail(std::string_view other);
std::string could_not_line(std::string_view what, std::string_view path, std::string_view error);
std::string lossy_opened_line(std::string_view path);
std::string mixed_breaks_line(std::string_view path);
std::string could_not_save_title(std::string_view path);
// The title and detail of the dialog when Save could not read the editor.
std::string unread_save_title(std::string_view path);
std::string unread_save_detail(std::string_view reason);

}  // namespace jex_studio::shell
