// The toolkit's and the engine's start-up stages for the start-up timeline. Connected only while
// a trace is recorded (see shell/window/startup_trace.h); the rest of the timeline is noted inline.

#include "gtk/gtk_shell.h"
#include "shell/window/startup_trace.h"

namespace jex_studio::shell::gtk {

namespace {

void web_process_cb(WebKitWebContext*, gpointer) {
    trace_startup("web process launching");
}

// The first time the view draws once the document has arrived: the page's first frame.
gboolean view_draw_cb(GtkWidget*, cairo_t*, gpointer) {
    trace_startup("page drawn");
    return FALSE;
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            trace_startup("load started");
            break;
        case WEBKIT_LOAD_COMMITTED:
            trace_startup("load committed");
            g_signal_connect_after(view, "draw", G_CALLBACK(view_draw_cb), nullptr);
            break;
        case WEBKIT_LOAD_FINISHED:
            trace_startup("load finished");
            break;
        default:
            break;
    }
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
}

void trace_window_stages(GtkWindow* window) {
    if (startup_trace_enabled())
        g_signal_connect(window, "map-event", G_CALLBACK(window_map_cb), nullptr);
}

}  // namespace jex_studio::shell::gtk
