// Serves the embedded page files on the page origin. Each request decompresses its file afresh;
// the files are small, so this is done right here on the main thread.

#include <libsoup/soup.h>

#include "core/page_files.h"
#include "gtk/gtk_shell.h"
#include "shell/bridge/page_origin.h"
#include "shell/window/startup_trace.h"

namespace jex_studio::shell::gtk {

namespace {

constexpr int kStatusOk = 200;

void fail(WebKitURISchemeRequest* request, const char* uri) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file for %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void page_request_cb(WebKitURISchemeRequest* request, gpointer data) {
    const auto& context = *static_cast<const ApplicationContext*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto path = page_request_path(uri);
    trace_startup("request", path ? std::string_view(*path) : std::string_view());
    const auto page = path ? serve_page_request(*context.pages, *path) : std::nullopt;
    if (!page) {
        fail(request, uri);
        return;
    }

    GBytes* body = g_bytes_new(page->body.data(), page->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(page->body.size()));
    webkit_uri_scheme_response_set_status(response, kStatusOk, "OK");
    webkit_uri_scheme_response_set_content_type(response, page->content_type.c_str());
    // The content type above reaches the loader but not the header list a script sees, so it
    // goes into the headers as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", page->content_type.c_str());
    if (page->content_security_policy)
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    page->content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

}  // namespace

void register_page_scheme(WebKitWebContext* web_context, const ApplicationContext& context) {
    const std::string scheme(kPageScheme);
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), page_request_cb,
                                           const_cast<ApplicationContext*>(&context), nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(web_context), scheme.c_str());
}

}  // namespace jex_studio::shell::gtk
