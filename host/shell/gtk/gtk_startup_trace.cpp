// The toolkit's and the engine's start-up stages for the start-up timeline. Connected only while
// a trace is recorded (see shell/startup_trace.h); the rest of the timeline is noted inline.

#include "gtk/gtk_shell.h"
#include "shell/startup_trace.h"

namespace jex_studio::shell::gtk {

namespace {

void web_process_cb(WebKitWebContext*, gpointer) {
    trace_startup("web process launching");
}

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            trace_startup("load started");
            break;
        case WEBKIT_LOAD_COMMITTED:
            trace_startup("load committed");
            break;
        case WEBKIT_LOAD_FINISHED:
            trace_startup("load finished");
            break;
        default:
            break;
    }
}

// The first time the view draws after the document arrived: the page's first frame on screen.
gboolean view_draw_cb(GtkWidget* view, cairo_t*, gpointer) {
    if (webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)) != nullptr &&
        webkit_web_view_get_estimated_load_progress(WEBKIT_WEB_VIEW(view)) > 0.0)
        trace_startup("page drawn");
    return FALSE;
}

gboolean window_map_cb(GtkWidget*, GdkEvent*, gpointer) {
    trace_startup("window mapped");
    return FALSE;
}

}  // namespace

void trace_page_stages(WebKitWebContext* web_context, WebKitWebView* view) {
    if (!startup_trace_enabled())
        return;
    g_signal_connect(web_context, "initialize-web-extensions", G_CALLBACK(web_process_cb), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), nullptr);
    g_signal_connect_after(view, "draw", G_CALLBACK(view_draw_cb), nullptr);
}

void trace_window_stages(GtkWindow* window) {
    if (startup_trace_enabled())
        g_signal_connect(window, "map-event", G_CALLBACK(window_map_cb), nullptr);
}

}  // namespace jex_studio::shell::gtk
