#pragma once

// State shared by the GTK backend's files; nothing outside gtk/ includes this.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>
#include <vector>

#include "shell/application_context.h"
#include "shell/backend.h"
#include "shell/call_handler.h"
#include "shell/command_worker.h"
#include "shell/document_session.h"
#include "shell/shortcuts.h"

namespace jex_studio::shell::gtk {

class GtkDocument;  // gtk_document.cpp

struct Shell {
    Shell(const ApplicationContext& context_, BackendOptions options_, CommandWorker& worker_)
        : context(context_), options(options_), worker(worker_) {}

    const ApplicationContext& context;
    BackendOptions options;
    CommandWorker& worker;

    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebContext* web_context = nullptr;
    WebKitWebView* web_view = nullptr;
    // Page calls; told by the view's "destroy" handler, so no late answer touches a gone view.
    std::unique_ptr<CallHandler> calls;
    bool fullscreen = false;
    GtkWindow* shortcuts_window = nullptr;  // while it is open
    // The document behind the editor; the platform half first, so it outlives the session.
    std::shared_ptr<GtkDocument> document_platform;
    std::shared_ptr<DocumentSession> document;
};

// gtk_window.cpp: the main window with its menu bar, icon and sizes, holding `content`.
GtkWindow* create_main_window(Shell& shell, GtkWidget* content);
// gtk_menu.cpp: the menu bar and the actions behind it.
GtkWidget* create_menu_bar(Shell& shell, GtkWindow* window);

// gtk_shortcuts.cpp: the shortcuts window of the Help menu, and the window itself for `groups`.
void show_shortcuts(Shell& shell);
GtkWindow* build_shortcuts_window(const std::vector<ShortcutGroup>& groups);

// wkg_context.cpp: the web context: sandbox, page scheme, automation.
WebKitWebContext* create_web_context(Shell& shell);
// wkg_scheme.cpp: serves the embedded page files on the page origin.
void register_page_scheme(WebKitWebContext* web_context, const ApplicationContext& context);
// wkg_web_view.cpp: the web view with its scripts, bridge and navigation policy.
WebKitWebView* create_web_view(Shell& shell);
// wkg_bridge.cpp: the message channel of `hostBridge`, feeding shell.calls.
void connect_bridge(Shell& shell, WebKitUserContentManager* content);
// gtk_document.cpp: the document behind the editor: Open, Save, the close guard, recovery.
void create_document(Shell& shell);  // before the web view
void connect_document(Shell& shell, WebKitUserContentManager* content);
void watch_document_view(Shell& shell, WebKitWebView* view);
void watch_document_window(Shell& shell, GtkWindow* window);
void open_document(Shell& shell);
void save_document(Shell& shell);
void save_document_as(Shell& shell);
// Quit, asking first when there are unsaved changes.
void quit_guarded(Shell& shell);
// Quit now, without asking, also while a dialog is up; the recovery copy stays.
void quit_at_once(Shell& shell);
// wkg_automation.cpp: hands the window's own web view to a WebDriver session.
void allow_automation(Shell& shell, WebKitWebContext* web_context);
// gtk_startup_trace.cpp: start-up stages of the page and the window, while a trace is recorded.
void trace_page_stages(WebKitWebContext* web_context, WebKitWebView* view);
void trace_window_stages(GtkWindow* window);

}  // namespace jex_studio::shell::gtk
