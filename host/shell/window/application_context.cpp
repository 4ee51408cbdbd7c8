/*
 * Fills an ApplicationContext from the compiled-in configuration constants and the icon decoded by
 * the backend, and returns it, or a one-line reason when the version text does not parse or the
 * icon does not decode to a 32 by 32 image. The page assets are referred to by pointer rather than
 * copied. Each script and style list is filled in the order its table gives, and that is the order
 * the page later receives them in.
 */
#include "shell/window/application_context.h"

#include "shell/backend.h"
#include "shell/bridge/bridge_protocol.h"
#include "shell/page_scripts.h"

namespace jex_studio::shell {

namespace {

constexpr int kIconSize = 32;

}  // namespace

std::variant<ApplicationContext, std::string> build_application_context(const Backend& backend) {
    ApplicationContext context;
    context.product_name = config::kProductName;
    context.identifier = config::kIdentifier;
    context.window = {
        .label = std::string(config::kWindowLabel),
        .title = std::string(config::kWindowTitle),
        .start_page = std::string(config::kStartPage),
        .width = config::kWindowWidth,
        .height = config::kWindowHeight,
        .min_width = config::kWindowMinWidth,
        .min_height = config::kWindowMinHeight,
        .background = std::string(config::kWindowBackground),
        .menu_bar_background = std::string(config::kMenuBarBackground),
        .menu_bar_text = std::string(config::kMenuBarText),
        .menu_bar_border = std::string(config::kMenuBarBorder),
    };
    context.content_security_policy = config::kContentSecurityPolicy;

    // The version is checked before the icon is decoded, so when both are bad only the version is
    // reported.
    const auto version = config::parse_semantic_version(config::kVersion);
    if (!version)
        return "the version " + std::string(config::kVersion) + " is no semantic version";
    context.package = {std::string(config::kProductName), *version, std::string(config::kAuthors),
                       std::string(config::kDescription), std::string(config::kPackageName)};

    auto icon = backend.decode_icon(embedded_window_icon_png());
    if (!icon || icon->width != kIconSize || icon->height != kIconSize)
        return std::string("the window icon is no 32 x 32 image");
    context.icon = std::move(*icon);

    context.pages = &embedded_page_assets();
    // Without a global bridge object the bridge script list stays empty.
    if (config::kGlobalBridgeObject)
        context.bridge_scripts.emplace_back(page_bridge_script());
    for (const PageScript& script : shell_page_scripts())
        context.shell_scripts.emplace_back(script.source);
    for (const PageScript& script : editor_page_scripts())
        context.editor_scripts.emplace_back(script.source);
    for (const PageScript& sheet : shell_style_sheets())
        context.style_sheets.emplace_back(sheet.source);
    return context;
}

}  // namespace jex_studio::shell
