/*
 * Gives each test a throwaway directory under the system temporary folder, makes it the working
 * directory and points PATH and TMPDIR into it; the destructor restores all three and deletes the
 * tree. Programs put in bin/ are found first on PATH.
 */
#include "workspace.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/commands.h"
#include "core/scratch_file.h"

namespace fs = std::filesystem;

namespace jex_studio::testing {

Workspace::Workspace() {
    // mkdtemp rewrites the six X's in place, so the pattern string itself becomes the new
    // directory's name.
    std::string pattern = (fs::temp_directory_path() / "jex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    old_cwd_ = fs::current_path().string();
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    // had_tmpdir_ separates an unset TMPDIR from an empty one, so the destructor can unset it
    // again instead of setting it empty.
    const char* tmpdir = std::getenv("TMPDIR");
    had_tmpdir_ = tmpdir != nullptr;
    old_tmpdir_ = tmpdir ? tmpdir : "";

    fs::create_directories(this->path("bin"));
    fs::create_directories(this->path("tmp"));
    fs::current_path(root_);
    ::setenv("PATH", (this->path("bin") + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("TMPDIR", this->path("tmp").c_str(), 1);
}

Workspace::~Workspace() {
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
    ::setenv("PATH", old_path_.c_str(), 1);
    if (had_tmpdir_)
        ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    fs::remove_all(root_, ec);
}

std::string Workspace::scratch_file() const {
    std::string folder;
    if (auto error = core::private_scratch_folder(folder))
        throw std::runtime_error("no scratch folder: " + *error);
    // Refuses a folder outside tmp/, which would mean TMPDIR is not this workspace's, so a test
    // never reads a scratch file from elsewhere.
    if (fs::path(folder).parent_path() != fs::path(path("tmp")))
        throw std::runtime_error("scratch folder outside the workspace: " + folder);
    return core::join_path(folder, kScratchFileName);
}

std::string Workspace::path(std::string_view relative) const {
    return root_ + "/" + std::string(relative);
}

void Workspace::write(std::string_view relative, std::string_view content, bool executable) {
    const fs::path target = path(relative);
    fs::create_directories(target.parent_path());
    {
        // Truncating means a shorter rewrite leaves no tail of the earlier text.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << content;
    }
    if (executable)
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
}

std::string Workspace::read(std::string_view relative) const {
    return read_file(path(relative));
}

bool Workspace::exists(std::string_view relative) const {
    std::error_code ec;
    // symlink_status examines the link itself, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(path(relative), ec));
}

void Workspace::add_program(std::string_view name, std::string_view script) {
    write("bin/" + std::string(name), script, true);
}

void Workspace::isolate_path() {
    ::setenv("PATH", path("bin").c_str(), 1);
}

}  // namespace jex_studio::testing
