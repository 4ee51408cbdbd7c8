// The GTK 3 + WebKitGTK backend as one object: what the portable shell may ask of it, each
// mapped onto the toolkit by the files of gtk/; display check, GtkApplication, event loop,
// orderly end.

#include <glib-unix.h>

#include <csignal>
#include <map>

#include "core/recovery_store.h"
#include "gtk/gtk_dialogs.h"
#include "gtk/gtk_shell.h"
#include "shell/bridge/page_origin.h"
#include "shell/window/startup_trace.h"

namespace jex_studio::shell {

namespace {

using gtk::Shell;

void activate_cb(GApplication*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (shell.window != nullptr) {
        gtk_window_present(shell.window);
        return;
    }
    trace_startup("app activated");
    shell.window = gtk::create_main_window(shell, GTK_WIDGET(shell.web_view));
    gtk::trace_window_stages(shell.window);
    trace_startup("window built");
}

// Starting the web process is the longest step of start-up, and the page load is what launches
// it. So the page is requested first, and the application (whose registration on a session bus
// is synchronous) and the window are built while the web process starts; the view shows the page
// once the window maps it.
void start_page(Shell& shell) {
    shell.web_context = gtk::create_web_context(shell);
    shell.web_view = gtk::create_web_view(shell);
    gtk::trace_page_stages(shell.web_context, shell.web_view);
    trace_startup("web view created");
    webkit_web_view_load_uri(shell.web_view, page_uri(shell.context.window.start_page).c_str());
    trace_startup("load requested");
}

gboolean terminate_signal_cb(gpointer data) {
    static_cast<Shell*>(data)->events.terminate_requested();
    return G_SOURCE_CONTINUE;
}

gboolean run_task_cb(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_task_cb(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// GDK tries Wayland first, then X11: the reason names both variables.
std::string display_failure() {
    std::string named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = g_getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    }
    if (named.empty())
        return "cannot open a window: no display (neither WAYLAND_DISPLAY nor DISPLAY is set)";
    return "cannot open a window: cannot open display (" + named + ")";
}

class GtkBackend final : public Backend {
  public:
    std::optional<WindowIcon> decode_icon(std::span<const std::uint8_t> png) const override {
        return gtk::decode_png_icon(png);
    }

    std::string state_directory() const override { return core::default_recovery_directory(); }

    std::optional<std::string> run(const ApplicationContext& context, const BackendOptions& options,
                                   ShellEvents& events) override;

    void quit() override {
        if (shell_ != nullptr && shell_->app != nullptr)
            g_application_quit(G_APPLICATION(shell_->app));
    }

    // An idle source, not g_main_context_invoke: that may run the task right here on the
    // calling thread when the main thread happens to be between two loop iterations.
    void post_to_main(std::function<void()> task) override {
        g_idle_add_full(G_PRIORITY_DEFAULT, run_task_cb, new std::function<void()>(std::move(task)),
                        free_task_cb);
    }

    void run_in_page(const std::string& code) override {
        if (shell_ != nullptr)
            gtk::run_in_page(*shell_, code);
    }

    void call_in_page(const std::string& body, const std::string& message,
                      Reply<std::optional<std::string>> done) override {
        if (shell_ != nullptr)
            gtk::call_in_page(*shell_, body, message, std::move(done));
        else
            done(std::nullopt);
    }

    TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) override {
        auto* timer = new Timer{this, ++last_timer_, std::move(task)};
        timers_[timer->id] = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), timer_cb, timer, free_timer_cb);
        return timer->id;
    }

    void cancel_timer(TimerId id) override {
        if (auto found = timers_.find(id); found != timers_.end()) {
            const guint source = found->second;
            timers_.erase(found);
            g_source_remove(source);
        }
    }

    void execute_editing_command(const std::string& command) override {
        if (shell_ != nullptr)
            gtk::execute_editing_command(*shell_, command);
    }

    void reload_page() override {
        if (shell_ != nullptr && shell_->web_view != nullptr)
            webkit_web_view_reload(shell_->web_view);
    }

    void show_page_failure(const std::string& text) override {
        if (shell_ != nullptr)
            gtk::show_page_failure(*shell_, text);
    }

    void set_window_title(const std::string& title) override {
        if (shell_ != nullptr && shell_->window != nullptr)
            gtk_window_set_title(shell_->window, title.c_str());
    }

    void toggle_fullscreen() override {
        if (shell_ != nullptr)
            gtk::toggle_fullscreen(*shell_);
    }

    void minimize() override {
        if (shell_ != nullptr)
            gtk::minimize(*shell_);
    }

    void toggle_maximized() override {
        if (shell_ != nullptr)
            gtk::toggle_maximized(*shell_);
    }

    void show_about() override {
        if (shell_ != nullptr)
            gtk::show_about(*shell_);
    }

    void show_shortcuts(const std::vector<ShortcutGroup>& groups) override {
        if (shell_ != nullptr)
            gtk::show_shortcuts(*shell_, groups);
    }

    void choose_file_to_open(const std::string& folder,
                             Reply<std::optional<std::string>> done) override {
        gtk::choose_file_to_open(window(), folder, std::move(done));
    }

    void choose_save_path(const std::string& folder, const std::string& name,
                          Reply<std::optional<std::string>> done) override {
        gtk::choose_file_to_save(window(), folder, name, std::move(done));
    }

    void show_error(const std::string& message, const std::string& detail) override {
        gtk::show_error_dialog(window(), message, detail);
    }

    void confirm(const std::string& message, const std::string& detail, const std::string& accept,
                 Reply<bool> done) override {
        gtk::confirm_dialog(window(), message, detail, accept, std::move(done));
    }

    void ask_to_save(const std::string& question, const std::string& detail,
                     const std::string& discard, Reply<SaveChoice> done) override {
        if (window() != nullptr)
            gtk_window_present(window());
        gtk::save_question_dialog(window(), question, detail, discard, std::move(done));
    }

  private:
    struct Timer {
        GtkBackend* backend;
        TimerId id;
        std::function<void()> task;
    };
    static gboolean timer_cb(gpointer data) {
        auto* timer = static_cast<Timer*>(data);
        timer->backend->timers_.erase(timer->id);
        timer->task();
        return G_SOURCE_REMOVE;
    }
    static void free_timer_cb(gpointer data) { delete static_cast<Timer*>(data); }

    GtkWindow* window() const { return shell_ != nullptr ? shell_->window : nullptr; }

    TimerId last_timer_ = 0;
    std::map<TimerId, guint> timers_;  // the sources of timers that have not run

    Shell* shell_ = nullptr;  // while run() runs
};

}  // namespace

std::optional<std::string> GtkBackend::run(const ApplicationContext& context,
                                           const BackendOptions& options, ShellEvents& events) {
    g_set_prgname(context.package.package_name.c_str());
    g_set_application_name(context.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return display_failure();
    trace_startup("toolkit ready");

    Shell shell(context, options, events);
    shell_ = &shell;
    start_page(shell);
    // Not unique: a second studio is a second window and process, not a message to the first.
    shell.app = gtk_application_new(context.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(shell.app, "activate", G_CALLBACK(activate_cb), &shell);
    // SIGHUP is the terminal the studio was started from going away: an end like the others.
    const guint sigint = g_unix_signal_add(SIGINT, terminate_signal_cb, &shell);
    const guint sigterm = g_unix_signal_add(SIGTERM, terminate_signal_cb, &shell);
    const guint sighup = g_unix_signal_add(SIGHUP, terminate_signal_cb, &shell);

    // The program parses its own arguments; GApplication gets none.
    // A failure here (the application cannot register, for one) has GLib print why.
    const int status = g_application_run(G_APPLICATION(shell.app), 0, nullptr);

    g_source_remove(sigint);
    g_source_remove(sigterm);
    g_source_remove(sighup);
    if (shell.window != nullptr)
        gtk_widget_destroy(GTK_WIDGET(shell.window));
    if (shell.web_view != nullptr && g_object_is_floating(shell.web_view)) {
        // Never placed in a window: the floating reference is still ours.
        GtkWidget* view = GTK_WIDGET(g_object_ref_sink(shell.web_view));
        gtk_widget_destroy(view);
        g_object_unref(view);
    }
    g_clear_object(&shell.web_context);
    g_clear_object(&shell.app);
    shell_ = nullptr;
    if (status != 0)
        return "the application failed to run (status " + std::to_string(status) + ")";
    return std::nullopt;
}

std::unique_ptr<Backend> make_backend() {
    return std::make_unique<GtkBackend>();
}

}  // namespace jex_studio::shell
