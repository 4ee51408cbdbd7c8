/* The start-up floor: the least a program must do to show the studio's page the way the studio
 * does, and nothing more. GTK initialised, one window with the studio's page area, one web view
 * with the studio's web-context settings, the three page files served from memory on a custom
 * scheme, and a bridge whose first call runs the same outside program the studio's first call
 * runs. No application registration, no menu bar, no icon, no isolated script world, no shell
 * scripts, no document handling. bench/peers.py starts it beside the studio; the studio cannot
 * start faster than this program by design.
 *
 * It records the same start-up timeline as the studio, in the same format and with the same
 * stage names, to the file named by JEX_STUDIO_STARTUP_TRACE.
 *
 * Usage: startup_floor PAGE_FOLDER   (the folder holding index.html, styles.css and main.js)
 */

#include <fcntl.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#define PAGE_WIDTH 1400
#define PAGE_HEIGHT 900
#define SCHEME "jex-floor"
#define HANDLER "floorBridge"

static int trace_fd = -1;

/* "MICROSECONDS STAGE" on CLOCK_MONOTONIC, each stage once, as shell/window/startup_trace.cpp does.
 */
static void trace(const char* stage) {
    static GHashTable* seen;
    if (trace_fd < 0)
        return;
    if (seen == NULL)
        seen = g_hash_table_new(g_str_hash, g_str_equal);
    if (!g_hash_table_add(seen, (gpointer)g_intern_string(stage)))
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    int n = snprintf(line, sizeof line, "%lld %s\n",
                     (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000, stage);
    if (write(trace_fd, line, (size_t)n) < 0)
        trace_fd = -1;
}

/* The page files, read once at start. */
static struct {
    const char* name;
    const char* type;
    GBytes* body;
} pages[] = {
    {"index.html", "text/html", NULL},
    {"styles.css", "text/css", NULL},
    {"main.js", "text/javascript", NULL},
};

/* The page's host object, as the studio's bridge script gives it: invoke(command, args) returns
 * a promise of the host's answer text. */
static const char bridge_script[] =
    "window.hostBridge = Object.freeze({ invoke: (command, args) =>"
    " window.webkit.messageHandlers." HANDLER
    ".postMessage(JSON.stringify("
    "{ command: String(command), args: args === undefined ? {} : args })) });";

static void page_request_cb(WebKitURISchemeRequest* request, gpointer unused) {
    (void)unused;
    const char* path = webkit_uri_scheme_request_get_path(request);
    char stage[96];
    snprintf(stage, sizeof stage, "request %s", path);
    trace(stage);
    for (size_t i = 0; i < G_N_ELEMENTS(pages); i++) {
        if (path[0] != '/' || strcmp(path + 1, pages[i].name) != 0)
            continue;
        GInputStream* stream = g_memory_input_stream_new_from_bytes(pages[i].body);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(pages[i].body));
        webkit_uri_scheme_response_set_content_type(response, pages[i].type);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        return;
    }
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file %s", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

/* A call waiting for its child: WebKit's reply and the script context that makes its value. */
typedef struct {
    WebKitScriptMessageReply* reply;
    JSCContext* script_context;
} PendingCall;

static void status_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
    PendingCall* call = data;
    char* out = NULL;
    if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, NULL, NULL)) {
        JSCValue* value = jsc_value_new_string(call->script_context, out ? out : "");
        webkit_script_message_reply_return_value(call->reply, value);
        g_object_unref(value);
    } else {
        webkit_script_message_reply_return_error_message(call->reply, "status failed");
    }
    g_free(out);
    webkit_script_message_reply_unref(call->reply);
    g_object_unref(call->script_context);
    g_free(call);
    g_object_unref(source);
}

/* The studio's first call is the dashboard's status, which runs "python3 SCRIPT status" on the
 * command worker; the floor runs the same child through PATH and answers with its output. Every
 * other call is refused at once. */
static gboolean message_cb(WebKitUserContentManager* content, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer unused) {
    (void)content, (void)unused;
    trace("first call");
    char* text = jsc_value_to_string(message);
    gboolean status = strstr(text, "\"get_cluster_status\"") != NULL;
    g_free(text);
    GSubprocess* child = status ? g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, NULL, "python3",
                                                   "tools/cluster_orchestrator.py", "status", NULL)
                                : NULL;
    if (child == NULL) {
        webkit_script_message_reply_return_error_message(reply, "not available");
        return TRUE;
    }
    PendingCall* call = g_new(PendingCall, 1);
    call->reply = webkit_script_message_reply_ref(reply);
    call->script_context = g_object_ref(jsc_value_get_context(message));
    g_subprocess_communicate_utf8_async(child, NULL, NULL, status_done_cb, call);
    return TRUE;
}

static gboolean view_draw_cb(GtkWidget* view, cairo_t* cr, gpointer unused) {
    (void)view, (void)cr, (void)unused;
    trace("page drawn");
    return FALSE;
}

static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
    (void)unused;
    if (event == WEBKIT_LOAD_STARTED)
        trace("load started");
    else if (event == WEBKIT_LOAD_COMMITTED) {
        trace("load committed");
        g_signal_connect_after(view, "draw", G_CALLBACK(view_draw_cb), NULL);
    } else if (event == WEBKIT_LOAD_FINISHED)
        trace("load finished");
}

static void web_process_cb(WebKitWebContext* context, gpointer unused) {
    (void)context, (void)unused;
    trace("web process launching");
}

static gboolean window_map_cb(GtkWidget* window, GdkEvent* event, gpointer unused) {
    (void)window, (void)event, (void)unused;
    trace("window mapped");
    return FALSE;
}

int main(int argc, char** argv) {
    const char* trace_path = g_getenv("JEX_STUDIO_STARTUP_TRACE");
    if (trace_path != NULL && *trace_path != '\0')
        trace_fd = open(trace_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    trace("main");
    if (argc != 2) {
        fprintf(stderr, "usage: %s PAGE_FOLDER\n", argv[0]);
        return 2;
    }
    for (size_t i = 0; i < G_N_ELEMENTS(pages); i++) {
        char* file = g_build_filename(argv[1], pages[i].name, NULL);
        char* data = NULL;
        gsize size = 0;
        if (!g_file_get_contents(file, &data, &size, NULL)) {
            fprintf(stderr, "cannot read %s\n", file);
            return 1;
        }
        pages[i].body = g_bytes_new_take(data, size);
        g_free(file);
    }
    trace("context built");

    if (!gtk_init_check(NULL, NULL)) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    trace("toolkit ready");

    /* The studio's web-context settings: its own context, sandbox asked for, the document
     * viewer's caches, the page scheme registered as secure; no GPU compositing. */
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context, SCHEME, page_request_cb, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), SCHEME);
    g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(web_process_cb), NULL);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::" HANDLER,
                     G_CALLBACK(message_cb), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, HANDLER, NULL);
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                "user-content-manager", content, "settings", settings, NULL));
    g_object_unref(settings);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), NULL);
    trace("web view created");
    /* Requested before the window exists, as the studio does, so the web process starts early. */
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), SCHEME "://localhost/index.html");
    trace("load requested");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), PAGE_WIDTH, PAGE_HEIGHT);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "map-event", G_CALLBACK(window_map_cb), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    trace("window built");
    gtk_main();
    return 0;
}
