// WebDriver support (--automation): WebKitWebDriver starts the program and opens a session;
// the session must get the window's own web view, or session creation hangs.

#include "gtk/gtk_shell.h"

namespace jex_studio::shell::gtk {

namespace {

WebKitWebView* create_web_view_cb(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->web_view;
}

void automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    const auto& shell = *static_cast<Shell*>(data);
    const PackageInfo& package = shell.context.package;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, package.name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(package.version.major),
                                        static_cast<guint64>(package.version.minor),
                                        static_cast<guint64>(package.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view_cb), data);
}

}  // namespace

void allow_automation(Shell& shell, WebKitWebContext* web_context) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(automation_started_cb), &shell);
}

}  // namespace jex_studio::shell::gtk
