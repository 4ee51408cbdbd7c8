#pragma once

#include <spawn.h>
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

// Reads the process's file-creation mask once and keeps it for process_umask(). Where the mask
// can only be read by setting it, that read is safe only while the process has one thread, so
// main() calls this before it starts any.
void capture_process_umask();

// The process's file-creation mask, read without changing it: the captured value, else read now.
mode_t process_umask();

// A pipe whose two ends are closed on exec: fds[0] reads, fds[1] writes. 0 or the error number.
int open_pipe(int fds[2]);

// Makes a child spawned with `attributes` and `actions` get no descriptor of the parent above
// `highest_kept`, whether or not it was opened close-on-exec. 0 or the error number.
int close_descriptors_above(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions,
                            int highest_kept);

// Gives the calling thread a name that debuggers and `top -H` show (at most 15 characters).
void name_this_thread(const char* name);

// The system's temporary directory of this user's own, or empty when it has none.
std::string user_runtime_directory();

// Gives the open file `to` exactly the extended attributes of the file at `from` (links not
// followed), access control lists included: each of them copied, and any other that `to` has
// removed (a new file inherits its folder's default access control list). The system's error
// text, naming the attribute, for the first one that cannot be read, set or removed.
std::optional<std::string> copy_extended_attributes(const std::string& from, int to);

}  // namespace jex_studio::core
