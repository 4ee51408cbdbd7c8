// The document's dialogs: native file choosers (they go through the desktop portal where there
// is one), the error message, and the questions before an overwrite, a close or an open. Each is
// shown and answered through its "response" signal, never run in a loop of its own.

#include "gtk/gtk_dialogs.h"

#include <memory>

namespace jex_studio::shell::gtk {

namespace {

// Adds a C-sources filter (*.c, *.h) and an all-files filter, then selects the C one. Both the
// open and the save chooser therefore start out listing only C files until the user picks All
// files.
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

// Runs once per chooser. It takes back ownership of the callback boxed by show_chooser, so the
// callback is deleted when this returns. Any response but accept, or an accepted choice with no
// local filename, answers with no path.
void chooser_response_cb(GtkNativeDialog* native, int response, gpointer data) {
    std::unique_ptr<ChosenPath> done(static_cast<ChosenPath*>(data));
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
            chosen = name;
            g_free(name);
        }
    }
    // Releases the reference from gtk_file_chooser_native_new; the chooser is not touched after
    // this.
    g_object_unref(native);
    (*done)(std::move(chosen));
}

// The callback is boxed on the heap because the signal carries only a raw pointer;
// chooser_response_cb frees it. Modal keeps the parent window from taking input while the chooser
// is open.
void show_chooser(GtkFileChooserNative* native, ChosenPath done) {
    add_filters(GTK_FILE_CHOOSER(native));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    g_signal_connect(native, "response", G_CALLBACK(chooser_response_cb),
                     new ChosenPath(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// Builds a modal message dialog with no buttons, and each caller adds its own. The "%s" format
// keeps any '%' in the text from being read as a directive. An empty detail leaves the secondary
// line out.
GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& message,
                          const std::string& detail) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", message.c_str());
    if (!detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    return dialog;
}

using Response = std::function<void(int)>;

// Destroys the dialog before answering, and frees the boxed callback on return, so each dialog
// answers once.
void dialog_response_cb(GtkDialog* dialog, int response, gpointer data) {
    std::unique_ptr<Response> done(static_cast<Response*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    (*done)(response);
}

void show_dialog(GtkWidget* dialog, Response done) {
    g_signal_connect(dialog, "response", G_CALLBACK(dialog_response_cb),
                     new Response(std::move(done)));
    gtk_widget_show(dialog);
}

// The label with its first capital that no other button of the dialog starts with as its
// mnemonic: "Close _Without Saving" beside "_Cancel" and "_Save".
std::string with_mnemonic(const std::string& label, std::string_view taken) {
    // Only ASCII capitals count. A label whose capitals are all taken, or that has none, is
    // returned without a mnemonic.
    for (std::size_t i = 0; i < label.size(); ++i)
        if (label[i] >= 'A' && label[i] <= 'Z' && taken.find(label[i]) == std::string_view::npos)
            return label.substr(0, i) + "_" + label.substr(i);
    return label;
}

}  // namespace

void choose_file_to_open(GtkWindow* parent, const std::string& folder, ChosenPath done) {
    // The chooser has no callback until show_chooser connects one, and it is unreferenced only in
    // chooser_response_cb.
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        "Open", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    // Without a folder, GTK's chooser starts in an empty "Recent" list.
    if (!folder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(native), folder.c_str());
    show_chooser(native, std::move(done));
}

void choose_file_to_save(GtkWindow* parent, const std::string& folder, const std::string& name,
                         ChosenPath done) {
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        "Save As", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    // GTK itself asks before the user accepts the name of an existing file.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(native), TRUE);
    if (!folder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(native), folder.c_str());
    // Proposes a file name in the name field; it need not exist.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native), name.c_str());
    show_chooser(native, std::move(done));
}

void show_error_dialog(GtkWindow* parent, const std::string& message, const std::string& detail) {
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_ERROR, message, detail);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Close", GTK_RESPONSE_CLOSE);
    // An error dialog only needs closing, so its answer is ignored.
    show_dialog(dialog, [](int) {});
}

void confirm_dialog(GtkWindow* parent, const std::string& message, const std::string& detail,
                    const std::string& accept, std::function<void(bool)> done) {
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_WARNING, message, detail);
    // "_Cancel" holds 'C', so the accept label takes another capital as its mnemonic. Cancel is
    // the default, so Enter does not accept.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL,
                           with_mnemonic(accept, "C").c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // Only the accept button answers true; Cancel, Escape and closing the window all answer false.
    show_dialog(dialog,
                [done = std::move(done)](int response) { done(response == GTK_RESPONSE_ACCEPT); });
}

void save_question_dialog(GtkWindow* parent, const std::string& question, const std::string& detail,
                          const std::string& discard, std::function<void(SaveChoice)> done) {
    // A message dialog without a second line shows its question in plain weight.
    GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_WARNING, question, detail);
    // Cancel and Save hold 'C' and 'S', so the discard label must mark some other capital.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL,
                           with_mnemonic(discard, "CS").c_str(), GTK_RESPONSE_REJECT, "_Save",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Save is the default, so Enter saves.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    show_dialog(dialog, [done = std::move(done)](int response) {
        switch (response) {
            case GTK_RESPONSE_ACCEPT:
                done(SaveChoice::Save);
                break;
            case GTK_RESPONSE_REJECT:
                done(SaveChoice::Discard);
                break;
            // Cancel and any other response, such as closing the window, count as Cancel.
            default:
                done(SaveChoice::Cancel);
        }
    });
}

}  // namespace jex_studio::shell::gtk
