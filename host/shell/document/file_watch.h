#pragma once

// Watches the document's file on disk for another program's change, replacement or removal
// (or its replacement by something that is not a file: a folder, a named pipe),
// by looking at its stamp (device, inode, size, modification time) once a second on a backend
// timer. Polling rather than a toolkit's file monitor: it is the same on every system, sees a
// file replaced by a rename and a file on a network share alike, is driven by tests through
// the fake backend's timers, and one stat a second costs nothing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/document_file.h"
#include "shell/backend.h"

namespace jex_studio::shell {

inline constexpr std::chrono::milliseconds kFileWatchInterval{1000};

// What the watcher saw happen to the file at `path` (a change belongs to the file it was seen
// on, not to whatever the document is by the time it is handled).
struct DiskChange {
    enum class Kind { Changed, Deleted, NotAFile } kind = Kind::Changed;
    std::string path;
};

class FileWatch {
  public:
    using Report = std::function<void(DiskChange)>;

    FileWatch(Backend& backend, Report report,
              std::chrono::milliseconds interval = kFileWatchInterval);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `path` from now on, as it is known to be: `stamp`, or absent. An empty path
    // watches nothing.
    void watch(const std::string& path, std::optional<core::FileStamp> stamp);
    // Looks at the file now, as the timer does: reports a difference from what is known once,
    // then knows the file as it is.
    void check();

  private:
    void arm();

    Backend& backend_;
    Report report_;
    std::chrono::milliseconds interval_;
    std::string path_;
    std::optional<core::FileStamp> known_;
    Backend::TimerId timer_ = 0;
};

}  // namespace jex_studio::shell
