#pragma once

#include <string>
#include <string_view>

#include "fixtures.h"

namespace jex_studio::testing {

// A scratch working directory with its own PATH, TMPDIR and fixture programs. The process's
// working directory and environment are restored when it goes away.
class Workspace {
  public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const;

    // Writes a file under the workspace (parents created), optionally executable.
    void write(std::string_view relative, std::string_view content, bool executable = false);
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // Where the encode command writes its scratch copy: the process's private folder inside
    // this workspace's tmp/ (made now when it was not there yet).
    std::string scratch_file() const;

    // Puts a program named `name` in the workspace's bin/ folder, which is first on PATH.
    void add_program(std::string_view name, std::string_view script);
    // PATH becomes exactly bin/ (so no real python3 or cc is found) or bin/ plus the system's.
    void isolate_path();

  private:
    std::string root_;
    std::string old_cwd_;
    std::string old_path_;
    std::string old_tmpdir_;
    bool had_tmpdir_ = false;
};

}  // namespace jex_studio::testing
