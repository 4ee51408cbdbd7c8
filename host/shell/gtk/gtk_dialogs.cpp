// The document's dialogs: native file choosers (they go through the desktop portal where there
// is one), the error message, and the questions before an overwrite or a close.

#include "gtk/gtk_dialogs.h"

namespace jex_studio::shell::gtk {

namespace {

// The dialog running now, if any: each runs in a nested main loop, which a quit request of the
// outer loop does not end.
GtkNativeDialog* running_chooser = nullptr;
GtkDialog* running_dialog = nullptr;

void add_filters(GtkFileChooser* chooser) {
    GtkFileFilter* sources = gtk_file_filter_new();
    gtk_file_filter_set_name(sources, "C sources");
    gtk_file_filter_add_pattern(sources, "*.c");
    gtk_file_filter_add_pattern(sources, "*.h");
    gtk_file_chooser_add_filter(chooser, sources);  // takes the floating reference
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
    gtk_file_chooser_set_filter(chooser, sources);
}

std::optional<std::string> run_chooser(GtkFileChooserNative* native) {
    add_filters(GTK_FILE_CHOOSER(native));
    std::optional<std::string> chosen;
    running_chooser = GTK_NATIVE_DIALOG(native);
    const int response = gtk_native_dialog_run(running_chooser);
    running_chooser = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
            chosen = name;
            g_free(name);
        }
    }
    g_object_unref(native);
    return chosen;
}

GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& message,
                          const std::string& detail) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", message.c_str());
    if (!detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    return dialog;
}

int run_and_destroy(GtkWidget* dialog) {
    running_dialog = GTK_DIALOG(dialog);
    const int response = gtk_dialog_run(running_dialog);
    running_dialog = nullptr;
    gtk_widget_destroy(dialog);
    return response;
}

}  // namespace

std::optional<std::string> choose_file_to_open(GtkWindow* parent) {
    return run_chooser(gtk_file_chooser_native_new("Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                   "_Open", "_Cancel"));
}

std::optional<std::string> choose_file_to_save(GtkWindow* parent, const std::string& current_path) {
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        "Save As", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(native), TRUE);
    if (current_path.empty())
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native), "program.c");
    else
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(native), current_path.c_str());
    return run_chooser(native);
}

void show_error_dialog(GtkWindow* parent, const std::string& message, const std::string& detail) {
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_ERROR, message, detail);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Close", GTK_RESPONSE_CLOSE);
    run_and_destroy(dialog);
}

bool confirm_dialog(GtkWindow* parent, const std::string& message, const std::string& detail,
                    const std::string& accept) {
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_WARNING, message, detail);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, accept.c_str(),
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return run_and_destroy(dialog) == GTK_RESPONSE_ACCEPT;
}

CloseChoice close_dialog(GtkWindow* parent, const std::string& question) {
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_WARNING, question,
                                       "Closing without saving throws the changes away.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL,
                           "Close _Without Saving", GTK_RESPONSE_REJECT, "_Save",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    switch (run_and_destroy(dialog)) {
        case GTK_RESPONSE_ACCEPT:
            return CloseChoice::Save;
        case GTK_RESPONSE_REJECT:
            return CloseChoice::CloseWithoutSaving;
        default:
            return CloseChoice::Cancel;
    }
}

void end_running_dialog() {
    if (running_chooser != nullptr)
        gtk_native_dialog_hide(running_chooser);
    if (running_dialog != nullptr)
        gtk_dialog_response(running_dialog, GTK_RESPONSE_CANCEL);
}

}  // namespace jex_studio::shell::gtk
