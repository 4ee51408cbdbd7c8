#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>

// The calls whose spelling differs between the systems the studio runs on, one small function
// each, so that a port changes this file and nothing else. Everything else in the core is POSIX.
namespace jex_studio::core {

// When the file's bytes last changed.
struct timespec modification_time(const struct stat& st);

// When anything about the file last changed: its bytes, owner, mode, links, or its times being
// set back (`touch -r`, `cp -p`), which the modification time alone cannot show.
struct timespec change_time(const struct stat& st);

// Takes the exclusive lock of the open file `fd`: waits for it, or with `wait` false answers
// false at once when another open file holds it (errno says why). The lock belongs to the open
// file, so the system lets go of it when the process ends in any way.
bool lock_file(int fd, bool wait);

// The process's file-creation mask, read without changing it.
mode_t process_umask();

// Gives the open file `to` exactly the extended attributes of the file at `from` (links not
// followed), access control lists included: each of them copied, and any other that `to` has
// removed (a new file inherits its folder's default access control list). The system's error
// text, naming the attribute, for the first one that cannot be read, set or removed.
std::optional<std::string> copy_extended_attributes(const std::string& from, int to);

}  // namespace jex_studio::core
