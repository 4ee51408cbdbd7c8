/*
 * Builds the application context through the real toolkit backend and checks what the window gets:
 * title, sizes and limits, a background colour that the page's stylesheet also declares, the
 * package version, the bridge script and page files, and an icon whose RGBA bytes must match the
 * icon file as decoded here.
 */
#include "shell/window/application_context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "shell/backend.h"
#include "shell/bridge/bridge_protocol.h"

namespace jex_studio::shell {
namespace {

// The toolkit's backend, which decodes the icon.
const Backend& backend() {
    // The backend is made once, on first use, and shared by every test for the rest of the run.
    static const auto made = make_backend();
    return *made;
}

ApplicationContext built() {
    auto context = build_application_context(backend());
    // A build failure is recorded and the test goes on; std::get below then throws
    // bad_variant_access, which ends the test as failed.
    if (auto* failure = std::get_if<std::string>(&context))
        ADD_FAILURE() << *failure;
    return std::get<ApplicationContext>(std::move(context));
}

TEST(ApplicationContext, DescribesTheWindow) {
    const auto context = built();
    EXPECT_EQ(context.window.title, config::kWindowTitle);
    EXPECT_EQ(context.window.start_page, "index.html");
    EXPECT_EQ((std::pair{context.window.width, context.window.height}), (std::pair{1400, 900}));
    EXPECT_EQ((std::pair{context.window.min_width, context.window.min_height}),
              (std::pair{600, 400}));
    EXPECT_TRUE(context.window.resizable);
}

// The window paints the page's own background colour until the page draws.
TEST(ApplicationContext, WindowBackgroundIsThePageBackground) {
    const auto context = built();
    ASSERT_NE(context.pages, nullptr);
    const auto styles = get_page_file(*context.pages, "/styles.css");
    ASSERT_TRUE(styles.has_value());
    // Looks for the exact declaration: a background of #102030 would have to appear as "--bg:
    // #102030;" in styles.css.
    EXPECT_NE(styles->find("--bg: " + context.window.background + ";"), std::string::npos)
        << context.window.background;
}

TEST(ApplicationContext, CarriesThePackageVersionAsASemanticVersion) {
    const auto package = built().package;
    EXPECT_EQ(package.name, "JEX Studio");
    EXPECT_EQ(package.version.to_string(), kProjectVersion);
}

TEST(ApplicationContext, HasTheBridgeScriptAndThePageFiles) {
    const auto context = built();
    ASSERT_EQ(context.bridge_scripts.size(), 1u);
    EXPECT_EQ(context.bridge_scripts[0], page_bridge_script());
    ASSERT_NE(context.pages, nullptr);
    EXPECT_TRUE(get_page_file(*context.pages, "/index.html").has_value());
}

// The icon's pixels against the icon file decoded here, independently of the build's copy.
TEST(ApplicationContext, IconIsTheRgbaPixelsOfTheIconFile) {
    const auto icon = built().icon;
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    // 32 by 32 pixels at four bytes each make 4096 bytes.
    ASSERT_EQ(icon.rgba.size(), 4096u);

    GError* error = nullptr;
    GdkPixbuf* file = gdk_pixbuf_new_from_file(JEX_WINDOW_ICON_FILE, &error);
    ASSERT_NE(file, nullptr) << error->message;
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(file));
    const auto* pixels = gdk_pixbuf_read_pixels(file);
    // The pixbuf's rows may be padded, so its bytes are indexed by rowstride while the icon's rows
    // are packed at 128 bytes each.
    const int stride = gdk_pixbuf_get_rowstride(file);
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32 * 4; ++column)
            ASSERT_EQ(icon.rgba[std::size_t(row * 32 * 4 + column)], pixels[row * stride + column])
                << "row " << row << " byte " << column;
    g_object_unref(file);
}

TEST(WindowIcon, DecodingSomethingElseFails) {
    // A few non-PNG bytes and an empty span must each yield no icon rather than a partial one.
    const std::uint8_t not_png[] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_FALSE(backend().decode_icon(not_png).has_value());
    EXPECT_FALSE(backend().decode_icon({}).has_value());
}

}  // namespace
}  // namespace jex_studio::shell
