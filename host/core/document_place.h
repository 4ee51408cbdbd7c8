#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace jex_studio {

// Where the open document lives, for the encoder: its folder goes on the child's include search
// path, so headers beside the document are found as `cc FILE` finds them, and its name stands in
// the page for the scratch copy's name. Both are empty while there is no document (nothing
// opened, or a text never saved). Set by the window's thread when a call arrives, read by the
// command worker.
class DocumentPlace {
  public:
    static constexpr std::string_view kTypeName = "jex_studio::DocumentPlace";

    struct Snapshot {
        std::string folder;
        std::string name;
        bool operator==(const Snapshot&) const = default;
    };

    // `path`: the document's file, or empty for none. A path without a folder is in the working
    // folder.
    void set(std::string_view path);
    Snapshot get() const;

  private:
    mutable std::mutex lock_;
    Snapshot now_;
};

// The C include variable for a child whose document is in `folder`: "CPATH=FOLDER", then any
// CPATH the studio inherited (`inherited`, empty when unset), separated by ":". Empty when there
// is no folder, or one whose name holds a ":", which CPATH cannot say.
std::string include_path_variable(std::string_view folder, std::string_view inherited);

}  // namespace jex_studio
