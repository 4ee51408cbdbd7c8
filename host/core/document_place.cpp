#include "core/document_place.h"

namespace jex_studio {

void DocumentPlace::set(std::string_view path) {
    Snapshot next;
    if (!path.empty()) {
        const auto slash = path.rfind('/');
        if (slash == std::string_view::npos) {
            next.folder = ".";
            next.name = path;
        } else {
            next.folder = slash == 0 ? "/" : std::string(path.substr(0, slash));
            next.name = path.substr(slash + 1);
        }
    }
    const std::lock_guard guard(lock_);
    now_ = std::move(next);
}

DocumentPlace::Snapshot DocumentPlace::get() const {
    const std::lock_guard guard(lock_);
    return now_;
}

std::string include_path_variable(std::string_view folder, std::string_view inherited) {
    // CPATH separates its folders with ":", and has no way to quote one: a folder whose name
    // holds one would read as two other folders.
    if (folder.empty() || folder.find(':') != std::string_view::npos)
        return {};
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about "literal" + std::string.
    std::string variable = "CPATH=";
    variable.append(folder);
    if (!inherited.empty())
        variable.append(":").append(inherited);
    return variable;
}

}  // namespace jex_studio
