/*
 * Builds the words the document shows: the window title, the questions before closing, opening and
 * saving, the bar texts and the log lines. Every function is pure and keeps no state. Most name
 * the file through core::display_name, and many quote it with quoted_name. Warning lines all start
 * with kWarningMark, so every warning in the log looks alike.
 */
#include "shell/document/document_texts.h"

#include "core/document_file.h"

namespace jex_studio::shell {

namespace {

// Goes between the file's name and the product title, and between the parts of that title, as the
// header's example shows.
constexpr std::string_view kTitleSeparator = " \u2014 ";
// Goes in front of the title while closing would ask first.
constexpr std::string_view kModifiedMark = "\u2022 ";

}  // namespace

std::string document_window_title(std::string_view product_title, std::string_view path,
                                  bool modified) {
    // The parts are built in order, mark then name then title. For prog.c with changes: "• prog.c
    // — " then the product title. Without a path it is the mark (if any) and the product title
    // alone.
    std::string title = modified ? std::string(kModifiedMark) : std::string();
    if (!path.empty())
        title += core::display_name(path) + std::string(kTitleSeparator);
    return title + std::string(product_title);
}

std::string quoted_name(std::string_view path) {
    return "\u201C" + core::display_name(path) + "\u201D";
}

// An empty path is a document that was never saved, so it is called "the new program" rather than
// by a name.
std::string close_question(std::string_view path) {
    if (path.empty())
        return "Save changes to the new program before closing?";
    return "Save changes to " + quoted_name(path) + " before closing?";
}

// `path` is the document open now and may be empty. `other` is the file about to open and is
// always quoted.
std::string open_question(std::string_view path, std::string_view other) {
    const std::string what = path.empty() ? "the new program" : quoted_name(path);
    return "Save changes to " + what + " before opening " + quoted_name(other) + "?";
}

std::string changed_on_disk_text(std::string_view path) {
    return quoted_name(path) + " changed on disk.";
}

std::string deleted_on_disk_text(std::string_view path) {
    return quoted_name(path) + " was deleted on disk.";
}

std::string not_a_file_text(std::string_view path) {
    return quoted_name(path) + " is no longer a file.";
}

// `error` goes inside the parentheses as given, so it should read as a short clause.
std::string copy_not_written_line(std::string_view error) {
    return std::string(kWarningMark) + "The recovery copy could not be written (" +
           std::string(error) + "); until it can, a crash loses the unsaved text.";
}

std::string no_recovery_line(std::string_view reason) {
    return std::string(kWarningMark) +
           "Unsaved text is not kept for recovery: " + std::string(reason);
}

std::string copy_set_aside_line(std::string_view reason, std::string_view kept_as) {
    return std::string(kWarningMark) + "A recovery copy could not be read (" + std::string(reason) +
           "); it is kept as " + std::string(kept_as);
}

std::string interrupted_save_line(std::string_view file, std::string_view backup) {
    return std::string(kWarningMark) + "Saving " + quoted_name(file) +
           " was cut off while it was written in place: the file may hold part of the new text. "
           "Its earlier text is kept in " +
           std::string(backup) + " until the file is saved again.";
}

std::string lossy_save_question(std::string_view path) {
    return "Save over " + quoted_name(path) + "?";
}

std::string changed_save_question(std::string_view path) {
    return quoted_name(path) + " was changed by another program. Save over it?";
}

std::string open_detail(std::string_view other) {
    return "Opening " + quoted_name(other) + " without saving throws the changes away.";
}

// `what` is the verb. reload_flow passes "reload" and open_flow passes "open", giving "Could not
// open “a.c”: " followed by the error.
std::string could_not_line(std::string_view what, std::string_view path, std::string_view error) {
    return std::string(kWarningMark) + "Could not " + std::string(what) + " " + quoted_name(path) +
           ": " + std::string(error);
}

// Uses the bare display name, not quoted_name, unlike the bar texts.
std::string lossy_opened_line(std::string_view path) {
    return std::string(kWarningMark) + core::display_name(path) +
           " is not valid UTF-8: the bytes that are not show as \uFFFD, and saving over the file "
           "asks first";
}

std::string mixed_breaks_line(std::string_view path) {
    return std::string(kWarningMark) + core::display_name(path) +
           " mixes line endings: saving writes its most common one throughout";
}

std::string could_not_save_title(std::string_view path) {
    return "Could not save " + quoted_name(path);
}

// open_flow passes bytes.size() before put_file clears the bytes, so the count is the file's size
// as read.
std::string loaded_line(std::string_view path, std::size_t byte_size) {
    return "\U0001F4C2 Loaded: " + core::display_name(path) + " (" + std::to_string(byte_size) +
           " bytes)";
}

// True comes from a change the watcher saw with no unsaved text. False comes from the bar's Reload
// button.
std::string reloaded_line(std::string_view path, bool automatically) {
    if (automatically)
        return "\U0001F504 " + quoted_name(path) +
               " changed on disk and was reloaded (it had no unsaved changes)";
    return "\U0001F504 Reloaded " + quoted_name(path) + " from disk";
}

std::string not_opened_line(std::string_view path, std::string_view reason) {
    return std::string(kWarningMark) + quoted_name(path) +
           " was not opened: " + std::string(reason);
}

// The count picks the noun: 1 gives "1 lone UTF-16 surrogate", 3 gives "3 lone UTF-16 surrogates".
std::string repaired_surrogates_line(std::size_t count) {
    return std::string(kWarningMark) + "The editor's text holds " + std::to_string(count) +
           (count == 1 ? " lone UTF-16 surrogate" : " lone UTF-16 surrogates") +
           ", which cannot be written as UTF-8: each is kept and saved as U+FFFD";
}

// An empty path gets the same title wording as the unsaved new program elsewhere.
std::string unread_save_title(std::string_view path) {
    return path.empty() ? std::string("Could not save the new program")
                        : "Could not save " + quoted_name(path);
}

std::string unread_save_detail(std::string_view reason) {
    return "The editor's text could not be read: " + std::string(reason) +
           ". Nothing was written and the recovery copy is kept; save again once the page "
           "answers.";
}

}  // namespace jex_studio::shell
