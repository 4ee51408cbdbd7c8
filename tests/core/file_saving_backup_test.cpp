/*
 * Checks the backup kept while a save writes a file in place. The fixture gives a.c a second hard
 * link so the save must write in place, and creates an owner-only backup folder. One test kills a
 * child's save mid-write with SIGXFSZ and expects interrupted_saves to name the file and its
 * old-text backup until a whole save clears it. The others expect backups that need no recovery,
 * and a completed save, to leave the folder empty.
 */
#include "core/file_saving_backup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "core/file_saving.h"
#include "core/scratch_file.h"
#include "fixtures.h"

namespace jex_studio::core {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes untranslated, and the temporary stream flushes and closes at the
// end of the statement.
void put(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
std::size_t files_in(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SaveBackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(backups);
        // The backup folder is private to the owner because it holds copies of file contents.
        fs::permissions(backups, fs::perms::owner_all);
        put(file, old_text);
        fs::create_hard_link(file, dir / "other-name.c");  // so the save is in place
    }
    testing::TemporaryFolder folder{"jex-backup"};
    const fs::path dir = folder.path();
    const fs::path backups = dir / "state";
    const fs::path file = dir / "a.c";
    const std::string old_text = std::string(300, 'o');
};

// A save in place killed while it writes (here by the file-size limit's signal, whose default
// ends the process) leaves the file part new, part old: the backup is where the recovery copies
// are, the next start names both, and it stays until the file is saved whole.
TEST_F(SaveBackupTest, ASaveKilledWhileWritingInPlaceLeavesANamedBackup) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        // The limit is the old text's 300 bytes, so the 100000-byte write passes it and raises
        // SIGXFSZ. The default action set just above ends the child.
        const rlimit limit{old_text.size(), old_text.size()};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        save_file(file.string(), std::string(100000, 'n'), backups.string());
        // This runs only if the save was not killed, and the parent's check then fails.
        remove_scratch_folder();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed while writing";
    // The file must already differ from its old text, which shows the write had started before the
    // kill.
    ASSERT_NE(testing::read_file(file), old_text) << "the write had begun";

    const auto interrupted = interrupted_saves(backups.string());
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].file, file.string());
    EXPECT_EQ(testing::read_file(interrupted[0].backup), old_text);
    // Listing the interrupted saves does not consume them; the backup stays until a later save
    // succeeds.
    EXPECT_EQ(interrupted_saves(backups.string()).size(), 1u) << "named again until saved whole";

    ASSERT_EQ(save_file(file.string(), "int whole;", backups.string()), std::nullopt);
    EXPECT_TRUE(interrupted_saves(backups.string()).empty());
    // A whole save removes both the backup and anything recorded about it, leaving no files in the
    // folder.
    EXPECT_EQ(files_in(backups), 0u);
}

TEST_F(SaveBackupTest, ABackupOfAWriteThatNeverBeganOrWasCutOffGoesQuietly) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"the file still holds the old bytes",
         [&] {
             std::string backup;
             // The backup matches the file's current bytes, so there is nothing to recover.
             ASSERT_EQ(keep_backup(backups.string(), file.string(), old_text, backup),
                       std::nullopt);
         }},
        {"the backup has no note of its file", [&] { put(backups / "backup-cutoff1", "ol"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Each case must leave nothing reported and nothing on disk.
        EXPECT_TRUE(interrupted_saves(backups.string()).empty());
        EXPECT_EQ(files_in(backups), 0u);
    }
}

TEST_F(SaveBackupTest, ASaveInPlaceThatEndsLeavesNoBackup) {
    ASSERT_EQ(save_file(file.string(), "int new;", backups.string()), std::nullopt);
    // The second link shows the new text, which proves the save wrote the same inode in place.
    EXPECT_EQ(testing::read_file(dir / "other-name.c"), "int new;");
    EXPECT_EQ(files_in(backups), 0u);
}

}  // namespace
}  // namespace jex_studio::core
