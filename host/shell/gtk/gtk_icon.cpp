// Decodes the window icon with gdk-pixbuf; runs on the context thread, before GTK is set up.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "gtk/gtk_shell.h"

namespace jex_studio::shell::gtk {

std::optional<WindowIcon> decode_png_icon(std::span<const std::uint8_t> png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return std::nullopt;
    const bool loaded = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
                        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* decoded = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<WindowIcon> icon;
    if (decoded != nullptr && gdk_pixbuf_get_bits_per_sample(decoded) == 8) {
        // An icon without an alpha channel gets an opaque one.
        GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
        const int width = gdk_pixbuf_get_width(rgba), height = gdk_pixbuf_get_height(rgba);
        const int stride = gdk_pixbuf_get_rowstride(rgba);
        const std::uint8_t* pixels = gdk_pixbuf_read_pixels(rgba);
        icon =
            WindowIcon{width, height, std::vector<std::uint8_t>(std::size_t(width * height * 4))};
        for (int row = 0; row < height; ++row)
            std::memcpy(icon->rgba.data() + std::size_t(row * width * 4), pixels + row * stride,
                        std::size_t(width * 4));
        g_object_unref(rgba);
    }
    g_object_unref(loader);
    return icon;
}

}  // namespace jex_studio::shell::gtk
