#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "shell/document_session.h"

namespace jex_studio::shell::gtk {

// Each runs modally over `parent` and returns when it is answered.
std::optional<std::string> choose_file_to_open(GtkWindow* parent);
std::optional<std::string> choose_file_to_save(GtkWindow* parent, const std::string& current_path);
void show_error_dialog(GtkWindow* parent, const std::string& message, const std::string& detail);
bool confirm_dialog(GtkWindow* parent, const std::string& message, const std::string& detail,
                    const std::string& accept);
CloseChoice close_dialog(GtkWindow* parent, const std::string& question);
// Answers the dialog that is up, if any, with Cancel, so that a quit request can end the program.
void end_running_dialog();

}  // namespace jex_studio::shell::gtk
