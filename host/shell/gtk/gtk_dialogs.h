#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/backend.h"

namespace jex_studio::shell::gtk {

// Each shows a modal dialog over `parent` and returns at once; `done` gets the answer. None runs
// a nested main loop, so a quit request always ends the program.
using ChosenPath = std::function<void(std::optional<std::string>)>;
void choose_file_to_open(GtkWindow* parent, const std::string& folder, ChosenPath done);
void choose_file_to_save(GtkWindow* parent, const std::string& folder, const std::string& name,
                         ChosenPath done);
void show_error_dialog(GtkWindow* parent, const std::string& message, const std::string& detail);
void confirm_dialog(GtkWindow* parent, const std::string& message, const std::string& detail,
                    const std::string& accept, std::function<void(bool)> done);
void save_question_dialog(GtkWindow* parent, const std::string& question, const std::string& detail,
                          const std::string& discard, std::function<void(SaveChoice)> done);

}  // namespace jex_studio::shell::gtk
