#pragma once

// State shared by the GTK backend's files; nothing outside gtk/ includes this.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/backend.h"
#include "shell/commands/key_order.h"
#include "shell/commands/shortcuts.h"
#include "shell/window/application_context.h"
#include "shell/window/window_size.h"

namespace jex_studio::shell::gtk {

// The backend's state while its loop runs.
struct Shell {
    Shell(const ApplicationContext& context_, BackendOptions options_, ShellEvents& events_)
        : context(context_), options(options_), events(events_) {}

    const ApplicationContext& context;
    BackendOptions options;
    ShellEvents& events;

    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebContext* web_context = nullptr;
    WebKitWebView* web_view = nullptr;
    // Between a load's commit and the end of its web process: scripts can reach the page.
    bool page_alive = false;
    bool fullscreen = false;
    bool maximized = false;
    // The window's size while last neither maximized nor full screen: the size to start at next.
    std::optional<WindowSize> normal_size;
    GtkWindow* shortcuts_window = nullptr;  // while it is open
    PageKeyOrder key_order;                 // menu keys the page holds
};

// gtk_window.cpp: the main window with its menu bar, icon and sizes, holding `content`.
GtkWindow* create_main_window(Shell& shell, GtkWidget* content);
// gtk_menu.cpp: the menu bar, whose items report their action; the window's own commands.
GtkWidget* create_menu_bar(Shell& shell, GtkWindow* window);
void execute_editing_command(Shell& shell, const std::string& command);
void toggle_fullscreen(Shell& shell);
void minimize(Shell& shell);
void toggle_maximized(Shell& shell);
void show_about(Shell& shell);
// The menu action whose key `event` is, if any.
std::optional<std::string> menu_command_of_key(Shell& shell, const GdkEventKey* event);
// gtk_keys.cpp: keys reach the page before the menu while the page has the focus.
void order_page_keys(Shell& shell, GtkWindow* window);

// gtk_shortcuts.cpp: the shortcuts window of the Help menu, and the window itself for `groups`.
void show_shortcuts(Shell& shell, const std::vector<ShortcutGroup>& groups);
GtkWindow* build_shortcuts_window(const std::vector<ShortcutGroup>& groups);

// gtk_icon.cpp: a PNG decoded with gdk-pixbuf; thread-safe, needs no display.
std::optional<WindowIcon> decode_png_icon(std::span<const std::uint8_t> png);

// wkg_context.cpp: the web context: sandbox, page scheme, automation.
WebKitWebContext* create_web_context(Shell& shell);
// wkg_scheme.cpp: serves the embedded page files on the page origin.
void register_page_scheme(WebKitWebContext* web_context, const ApplicationContext& context);
// wkg_web_view.cpp: the web view with its scripts, bridge and navigation policy.
WebKitWebView* create_web_view(Shell& shell);
// wkg_bridge.cpp: the message channel of `hostBridge`, reported as page calls.
void connect_bridge(Shell& shell, WebKitUserContentManager* content);
// wkg_page.cpp: scripts in the page's private world, and what the page and its process do.
void connect_document_messages(Shell& shell, WebKitUserContentManager* content);
void watch_page(Shell& shell, WebKitWebView* view);
void run_in_page(Shell& shell, const std::string& code);
void call_in_page(Shell& shell, const std::string& body, const std::string& message,
                  Backend::Reply<std::optional<std::string>> done);
// A script value as UTF-8 text; nothing when it is no string. The one place that converts.
std::optional<std::string> string_of(JSCValue* value);
void show_page_failure(Shell& shell, const std::string& text);
// wkg_automation.cpp: hands the window's own web view to a WebDriver session.
void allow_automation(Shell& shell, WebKitWebContext* web_context);
// gtk_startup_trace.cpp: start-up stages of the page and the window, while a trace is recorded.
void trace_page_stages(WebKitWebContext* web_context, WebKitWebView* view);
void trace_window_stages(GtkWindow* window);

}  // namespace jex_studio::shell::gtk
