// The web context: one per process, set up before the first web view exists.

#include "gtk/gtk_shell.h"
#include "shell/bridge/page_origin.h"

namespace jex_studio::shell::gtk {

WebKitWebContext* create_web_context(Shell& shell) {
    WebKitWebContext* web_context = webkit_web_context_new();
    // Off by default in this WebKit API; it can only be switched on before a web process starts.
    webkit_web_context_set_sandbox_enabled(web_context, TRUE);
    // One small page from memory: the browser-sized caches only cost memory.
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(web_context, shell.context);
    if (shell.options.automation)
        allow_automation(shell, web_context);
    return web_context;
}

}  // namespace jex_studio::shell::gtk
