// The web view: bridge scripts, the shell's style sheets, and the policy that keeps it on the page
// origin.

#include "gtk/gtk_shell.h"
#include "shell/bridge/bridge_protocol.h"
#include "shell/bridge/page_origin.h"

namespace jex_studio::shell::gtk {

namespace {

void add_script(WebKitUserContentManager* content, std::string_view source, const char* world,
                WebKitUserScriptInjectionTime when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START) {
    const std::string text(source);
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when,
                                     nullptr, nullptr)
            : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               when, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void add_style_sheet(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
}

// Only the page origin may be shown, in the window or in any frame; the page never opens a
// second window. This also keeps foreign content away from the bridge.
gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
        !is_page_origin_uri(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean permission_request_cb(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// window.close() in the page, or a WebDriver client closing the window: the same way as the
// title bar's close, so unsaved changes are asked about.
void close_cb(WebKitWebView*, gpointer data) {
    static_cast<Shell*>(data)->events.close_requested();
}

// No late answer may touch a gone view.
void destroy_cb(GtkWidget*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    shell.web_view = nullptr;
    shell.events.view_closed();
}

}  // namespace

WebKitWebView* create_web_view(Shell& shell) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string world(kBridgeWorldName);
    connect_bridge(shell, content);
    connect_document_messages(shell, content);
    add_script(content, relay_bridge_script(), world.c_str());
    for (const auto& script : shell.context.bridge_scripts)
        add_script(content, script, nullptr);
    for (const auto& script : shell.context.shell_scripts)
        add_script(content, script, world.c_str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    for (const auto& script : shell.context.editor_scripts)
        add_script(content, script, nullptr, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    for (const auto& sheet : shell.context.style_sheets)
        add_style_sheet(content, sheet);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    // The page is a static form with a text log: compositing on the GPU buys it nothing, while
    // the GL stack costs the web process about 90 MB and its start-up time (measured with
    // Mesa's software renderer; see bench/RESULTS.md).
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager", content,
        "settings", settings, "is-controlled-by-automation", shell.options.automation, nullptr));
    g_object_unref(settings);
    g_object_unref(content);

    // Before the page loads, so the view's first frames are in the page's colour, not white.
    GdkRGBA background;
    if (gdk_rgba_parse(&background, shell.context.window.background.c_str()))
        webkit_web_view_set_background_color(view, &background);

    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy_cb), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(permission_request_cb), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(close_cb), &shell);
    g_signal_connect(view, "destroy", G_CALLBACK(destroy_cb), &shell);
    watch_page(shell, view);
    return view;
}

}  // namespace jex_studio::shell::gtk
