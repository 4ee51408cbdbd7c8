// The shortcuts window as GTK builds it from the studio's key list; needs a display (ctest runs
// it under xvfb-run).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gtk/gtk_shell.h"
#include "shell/commands/menu_model.h"
#include "shell/commands/shortcuts.h"

namespace jex_studio::shell::gtk {
namespace {

// [group title, accelerator, title] of every shortcut in the window, in order.
using Listed = std::vector<std::vector<std::string>>;

void collect(GtkWidget* widget, Listed& listed, const std::string& group) {
    std::string title = group;
    if (GTK_IS_SHORTCUTS_GROUP(widget)) {
        gchar* text = nullptr;
        g_object_get(widget, "title", &text, nullptr);
        title = text;
        g_free(text);
    } else if (GTK_IS_SHORTCUTS_SHORTCUT(widget)) {
        gchar* keys = nullptr;
        gchar* text = nullptr;
        g_object_get(widget, "accelerator", &keys, "title", &text, nullptr);
        listed.push_back({group, keys, text});
        g_free(keys);
        g_free(text);
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            collect(GTK_WIDGET(child->data), listed, title);
        g_list_free(children);
    }
}

class ShortcutsWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};

TEST_F(ShortcutsWindow, ListsEveryKeyOfTheTableInItsGroup) {
    const auto groups = studio_shortcuts(default_menu_bar("JEX Studio"));
    GtkWindow* window = build_shortcuts_window(groups);
    Listed listed;
    collect(GTK_WIDGET(window), listed, "");
    Listed expected;
    for (const auto& group : groups)
        for (const auto& shortcut : group.shortcuts)
            expected.push_back({group.title, shortcut.keys, shortcut.title});
    EXPECT_EQ(listed, expected);
    for (const auto& wanted :
         Listed{{"File", "<Primary>o", "Open"},
                {"Actions", "<Primary>Return", "Encode"},
                {"Editor", "F8", "Go to the next error location"},
                {"Editor", "<Primary>slash", "Comment or uncomment the lines"}})
        EXPECT_NE(std::find(listed.begin(), listed.end(), wanted), listed.end()) << wanted[1];
    EXPECT_STREQ(gtk_window_get_title(window), "Keyboard Shortcuts");
    gtk_widget_destroy(GTK_WIDGET(window));
}

// The widgets of `type` inside `widget`, in the order the window holds them.
std::vector<GtkWidget*> widgets_of(GtkWidget* widget, GType type) {
    std::vector<GtkWidget*> found;
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        found.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next) {
            const auto inner = widgets_of(GTK_WIDGET(child->data), type);
            found.insert(found.end(), inner.begin(), inner.end());
        }
        g_list_free(children);
    }
    return found;
}

// Shown, the window opens on the studio's menus and actions, every one of them on that first page
// (not on an empty page of its own), and offers the editor's keys on pages of their own.
TEST_F(ShortcutsWindow, OpensOnTheKeys) {
    GtkWindow* window = build_shortcuts_window(studio_shortcuts(default_menu_bar("JEX Studio")));
    gtk_widget_show(GTK_WIDGET(window));
    while (!gtk_widget_get_mapped(GTK_WIDGET(window)) || gtk_events_pending())
        gtk_main_iteration();
    const auto sections = widgets_of(GTK_WIDGET(window), GTK_TYPE_SHORTCUTS_SECTION);
    std::vector<std::string> titles;
    for (GtkWidget* section : sections) {
        gchar* title = nullptr;
        g_object_get(section, "title", &title, nullptr);
        titles.push_back(title);
        g_free(title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Studio", "Editor", "Moving and selecting"}));
    ASSERT_FALSE(sections.empty());
    const auto shortcuts = widgets_of(sections.front(), GTK_TYPE_SHORTCUTS_SHORTCUT);
    ASSERT_FALSE(shortcuts.empty());
    for (GtkWidget* shortcut : shortcuts) {
        gchar* keys = nullptr;
        g_object_get(shortcut, "accelerator", &keys, nullptr);
        EXPECT_TRUE(gtk_widget_get_mapped(shortcut)) << keys;
        g_free(keys);
    }
    gtk_widget_destroy(GTK_WIDGET(window));
}

TEST_F(ShortcutsWindow, EveryKeyIsOneGtkCanShow) {
    // A key GTK cannot parse would show as an empty label.
    for (const auto& group : studio_shortcuts(default_menu_bar("JEX Studio")))
        for (const auto& shortcut : group.shortcuts) {
            std::string keys = shortcut.keys;
            for (char& c : keys)
                if (c == '&')
                    c = ' ';
            gchar** each = g_strsplit(keys.c_str(), " ", -1);
            for (gchar** key = each; *key != nullptr; ++key) {
                guint keyval = 0;
                GdkModifierType modifiers{};
                gtk_accelerator_parse(*key, &keyval, &modifiers);
                EXPECT_NE(keyval, 0u) << shortcut.keys;
            }
            g_strfreev(each);
        }
}

}  // namespace
}  // namespace jex_studio::shell::gtk
