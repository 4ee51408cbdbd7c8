#pragma once

// The backup copy that a save in place keeps of a file's old bytes (file_saving.h), kept where
// it survives the studio: should the studio be killed while it writes, the next start can name
// the file that may be half written and where its earlier text is.
//
// A backup is two files in the backup folder: "backup-XXXXXXXX", the old bytes exactly as they
// were (a person can copy it back as it is), then "backup-XXXXXXXX.of", the file's path. The
// second is written only once the first is whole and flushed, so a backup without it was cut
// off before the file itself was touched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jex_studio::core {

struct InterruptedSave {
    std::string file;    // the file that was being written in place
    std::string backup;  // where its old bytes are
};

// Keeps `old_bytes` of the file `path` in `folder` (a private folder of this user's; empty: the
// studio's private scratch folder, removed at exit). `backup` receives the backup's path. The
// system's error text on failure, and then nothing is left behind.
std::optional<std::string> keep_backup(const std::string& folder, const std::string& path,
                                       std::string_view old_bytes, std::string& backup);
// The write is done, or the old bytes are back: the backup goes.
void remove_backup(const std::string& backup);

// At start: the saves in place that ended before they were done, as their backups in `folder`
// tell. A backup whose file still holds exactly the old bytes (the write never began), and one
// that was itself cut off, is removed; the others are kept for the person to look at, until
// their file is saved whole again (forget_backups_of).
std::vector<InterruptedSave> interrupted_saves(const std::string& folder);
// `path` was just written whole: its backups in `folder` are of no more use.
void forget_backups_of(const std::string& folder, const std::string& path);

}  // namespace jex_studio::core
