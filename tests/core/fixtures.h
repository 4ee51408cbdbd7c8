#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jex_studio::testing {

// A fresh folder in the system's temporary directory for one test, removed with everything in it
// when the test ends, also where a test took its own permissions away.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(std::string_view prefix = "jex-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Makes `bytes` the whole file at `path`.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads a whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stand-in interpreter: runs the script it is given with sh, so each test writes the encoder
// or orchestrator it needs as a small shell script at the real relative location.
inline constexpr std::string_view kFakePython = "#!/bin/sh\nexec /bin/sh \"$@\"\n";

// A stand-in compiler that logs its arguments and "builds" by copying the source (a shell script)
// to the -o path; a missing source fails like a real compiler.
inline constexpr std::string_view kFakeCc = R"(#!/bin/sh
echo "$*" >> cc.log
out=; src=
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out=$2; shift ;;
    *.c) src=$1 ;;
  esac
  shift
done
[ -f "$src" ] || { echo "cc: error: $src: No such file or directory" >&2; exit 1; }
cp "$src" "$out" && chmod 755 "$out"
)";

// A stand-in compiler that logs its arguments and fails as on a syntax error, building nothing.
inline constexpr std::string_view kFailingCc = R"(#!/bin/sh
echo "$*" >> cc.log
echo "gpu_bench.c:1:1: error: expected declaration" >&2
exit 1
)";

}  // namespace jex_studio::testing
