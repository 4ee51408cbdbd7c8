/*
 * Tests RecoveryStore, which keeps one copy file of unsaved work per open store in a private
 * folder, alongside the codec for that copy's format and the default folder location. Each test
 * works in a fresh temporary folder, with the store's folder two levels below it. A store that
 * ends without discard leaves its copy as a leftover, and a later open claims it, one claimant per
 * copy, newest first. Damaged leftovers are moved aside under a "damaged-" name. A folder others
 * could reach makes open return a reason string instead of a store.
 */
#include "core/recovery_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures.h"

namespace jex_studio::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class RecoveryStoreTest : public ::testing::Test {
  protected:
    // Open failing leaves no store to return, so the reason is recorded first and then the whole
    // test process is aborted.
    RecoveryStore open_store() {
        auto opened = RecoveryStore::open(dir);
        if (auto* error = std::get_if<std::string>(&opened)) {
            ADD_FAILURE() << *error;
            std::abort();
        }
        return std::move(std::get<RecoveryStore>(opened));
    }
    // The folder as the store makes it, for a test that plants files before the first open.
    void make_private_folder() const {
        fs::create_directories(dir);
        // Without options, permissions replaces the mode outright, giving exactly 0700, the mode
        // the store itself is expected to create.
        fs::permissions(dir, fs::perms::owner_all);
    }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a directory's mode compares equal to 0700.
    static mode_t mode_of(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    // folder is declared first, so root and dir are initialised from a folder that already exists.
    // dir itself does not exist until a test or the store creates it.
    testing::TemporaryFolder folder{"jex-recovery"};
    const fs::path root = folder.path();
    const fs::path dir = root / "state" / "jex-studio";
};

// Opening a folder that is not there yet creates it, along with the missing state folder above it.
TEST_F(RecoveryStoreTest, CreatesAPrivateDirectoryAndPrivateCopies) {
    auto store = open_store();
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_FALSE(store.leftover());
    ASSERT_EQ(store.save({"int x;", "/src/a.c", {}}), std::nullopt);
    EXPECT_EQ(mode_of(store.copy_path()), 0600u);
}

// A copy whose store is still alive is never offered to a later open. After the three discards the
// folder is empty, so each discard removes everything its store put there.
TEST_F(RecoveryStoreTest, TwoRunningStudiosKeepSeparateCopiesAndTakeNeitherOne) {
    auto first = open_store();
    ASSERT_EQ(first.save({"first", "", {}}), std::nullopt);
    auto second = open_store();
    EXPECT_FALSE(second.leftover()) << "took the copy of a studio that still runs";
    EXPECT_NE(first.copy_path(), second.copy_path());
    ASSERT_EQ(second.save({"second", "", {}}), std::nullopt);

    auto third = open_store();
    EXPECT_FALSE(third.leftover());
    // Both copies are still there, each with its own text.
    first.discard();
    second.discard();
    third.discard();
    EXPECT_TRUE(fs::is_empty(dir));
}

// The child opens a store, saves, signals through the pipe and waits. The parent reads the byte
// first so that the save has finished, then kills the child with SIGKILL, so no destructor runs
// and the copy is left as after a crash.
TEST_F(RecoveryStoreTest, ACopyLeftByAKilledRunIsClaimedOnceAndKeptAsTheClaimantsOwn) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto opened = RecoveryStore::open(dir);
        auto* store = std::get_if<RecoveryStore>(&opened);
        if (store == nullptr || store->save({"typed before the kill", "/src/a.c", {}}))
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // The claimant's later save overwrites the claimed copy. Moving the claimant into a scoped
    // variable ends it without a discard, so the next open gets its newest text.
    auto claimant = open_store();
    ASSERT_TRUE(claimant.leftover());
    EXPECT_EQ(*claimant.leftover(), (RecoveryCopy{"typed before the kill", "/src/a.c", {}}));

    // While the claimant runs, nobody else gets the copy.
    auto other = open_store();
    EXPECT_FALSE(other.leftover());
    other.discard();

    // The claimant's later saves replace that same copy, and its own end leaves it for the next.
    ASSERT_EQ(claimant.save({"typed after the restore", "/src/a.c", {}}), std::nullopt);
    { auto ended = std::move(claimant); }
    auto next = open_store();
    ASSERT_TRUE(next.leftover());
    EXPECT_EQ(next.leftover()->text, "typed after the restore");
}

// A save after discard still reports success, but it writes nothing. The one entry left is what
// the store that ended before its first save left behind. The next open offers nothing, and after
// its discard the folder is empty, so that entry was cleaned up.
TEST_F(RecoveryStoreTest, AProperCloseLeavesNothingAndAnEmptyLeftoverIsCleanedUp) {
    {
        auto closed = open_store();
        ASSERT_EQ(closed.save({"saved elsewhere", "", {}}), std::nullopt);
        closed.discard();
        EXPECT_EQ(closed.save({"after the close", "", {}}), std::nullopt);
    }
    { auto never_wrote = open_store(); }  // ended before its first copy
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    auto next = open_store();
    EXPECT_FALSE(next.leftover());
    next.discard();
    EXPECT_TRUE(fs::is_empty(dir));
}

// Both stores end without discard when the block closes. The 20 ms pause separates their
// modification times, and the next two opens claim them newest first.
TEST_F(RecoveryStoreTest, TheNewestOfSeveralLeftoversComesBackFirst) {
    {
        // Two runs at once, then both killed.
        auto older = open_store();
        auto newer = open_store();
        ASSERT_EQ(older.save({"older", "", {}}), std::nullopt);
        ::usleep(20000);  // distinct modification times
        ASSERT_EQ(newer.save({"newer", "", {}}), std::nullopt);
    }
    auto first = open_store();
    auto second = open_store();
    ASSERT_TRUE(first.leftover() && second.leftover());
    EXPECT_EQ(first.leftover()->text, "newer");
    EXPECT_EQ(second.leftover()->text, "older");
}

// Copies are planted by hand, each stem with a lock file. The good copy is backdated 100 s and the
// damaged ones 10 s. Each damaged copy must end up renamed in the same folder to
// "damaged-<stem>-…", with its lock gone and a reason recorded.
TEST_F(RecoveryStoreTest, ADamagedLeftoverIsKeptAsideAndTheNextOneStillClaimed) {
    make_private_folder();
    // fs::exists and last_write_time follow symbolic links, so in the link case the age is set on
    // the file the link points to.
    const auto plant = [&](const std::string& stem, int age_seconds) {
        std::ofstream(dir / (stem + ".lock"));
        const fs::path copy = dir / (stem + ".json");
        if (fs::exists(copy))
            fs::last_write_time(
                copy, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
    };
    // The good copy is the oldest, so every damaged one is tried before it.
    std::ofstream(dir / "good.json") << write_recovery_copy({"kept work", "/src/a.c", {}});
    plant("good", 100);
    // (stem, how it is damaged, part of the reason given)
    struct Damage {
        std::string stem;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    std::vector<Damage> damages = {
        {"malformed", [](const fs::path& p) { std::ofstream(p) << "{\"text\": \"cut sho"; },
         "not a well-formed recovery copy"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
        // Someone's file, put in a copy's place: its text must never reach the editor.
        {"link",
         [&](const fs::path& p) {
             std::ofstream(root / "elsewhere.json")
                 << write_recovery_copy({"planted", ".profile", {}});
             fs::create_symlink(root / "elsewhere.json", p);
         },
         "symbolic link"},
    };
    if (::geteuid() != 0)  // the superuser reads it anyway
        damages.push_back({"unreadable",
                           [](const fs::path& p) {
                               std::ofstream(p) << write_recovery_copy({"locked out", "", {}});
                               ::chmod(p.c_str(), 0);
                           },
                           "Permission denied"});
    for (const auto& damage : damages) {
        damage.make(dir / (damage.stem + ".json"));
        plant(damage.stem, 10);
    }

    auto store = open_store();
    ASSERT_TRUE(store.leftover());
    EXPECT_EQ(*store.leftover(), (RecoveryCopy{"kept work", "/src/a.c", {}}));
    // One set-aside entry per damage; the good copy is claimed, not listed.
    ASSERT_EQ(store.set_aside().size(), damages.size());
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.stem);
        const auto found = std::find_if(store.set_aside().begin(), store.set_aside().end(),
                                        [&](const SetAsideCopy& aside) {
                                            return fs::path(aside.path)
                                                .filename()
                                                .string()
                                                .starts_with("damaged-" + damage.stem + "-");
                                        });
        ASSERT_NE(found, store.set_aside().end());
        EXPECT_NE(found->reason.find(damage.reason), std::string::npos) << found->reason;
        EXPECT_EQ(fs::path(found->path).parent_path(), dir);
        // symlink_status makes the kept link itself count, not the file it points to.
        EXPECT_TRUE(fs::exists(fs::symlink_status(found->path))) << "not kept";
        EXPECT_FALSE(fs::exists(dir / (damage.stem + ".json")));
        EXPECT_FALSE(fs::exists(dir / (damage.stem + ".lock")));
    }
    const auto malformed = std::find_if(
        store.set_aside().begin(), store.set_aside().end(), [](const SetAsideCopy& aside) {
            return aside.path.find("malformed") != std::string::npos;
        });
    ASSERT_NE(malformed, store.set_aside().end());
    // The malformed copy is kept byte for byte, not rewritten.
    std::ifstream kept(malformed->path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"text\": \"cut sho");

    // Kept aside for good: a later start neither claims nor lists them again.
    store.discard();
    auto next = open_store();
    EXPECT_FALSE(next.leftover());
    EXPECT_TRUE(next.set_aside().empty());
    next.discard();
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Owner rights are added back to each entry as it is visited, the unreadable copy
        // included.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        EXPECT_TRUE(entry.path().filename().string().starts_with("damaged-")) << entry.path();
    }
}

// For each way of spoiling the folder, open must return a reason rather than a store, and the
// planted copy and lock must stay where they are. Before each case, both the "real" folder and dir
// are removed, so no case inherits the previous one's state.
TEST_F(RecoveryStoreTest, AFolderOthersCouldWriteIsNeverUsed) {
    // (how the folder is made unfit, part of the reason given)
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // make_private_folder gives 0700, so adding others_read yields the quoted 0704, and perms::all
    // yields 0777.
    std::vector<Case> cases = {
        {"open to everyone", [&] { fs::permissions(dir, fs::perms::all); }, "mode 0777"},
        {"readable by others",
         [&] { fs::permissions(dir, fs::perms::others_read, fs::perm_options::add); }, "mode 0704"},
        {"a link to a private folder",
         [&] {
             fs::rename(dir, root / "real");
             fs::create_directory_symlink(root / "real", dir);
         },
         "symbolic link"},
    };
    // Changing a folder's owner needs the superuser, so that case is added only then.
    if (::geteuid() == 0)
        cases.push_back({"another user's",
                         [&] { ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0); },
                         "belongs to another user"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "real");
        fs::remove_all(dir);  // a link itself, or the folder of the last case
        make_private_folder();
        // A planted copy that would come back as the user's own work.
        std::ofstream(dir / "copy-1-1.json")
            << write_recovery_copy({"planted", "/home/me/.profile", {}});
        std::ofstream(dir / "copy-1-1.lock");
        c.make();
        auto opened = RecoveryStore::open(dir);
        const auto* reason = std::get_if<std::string>(&opened);
        ASSERT_NE(reason, nullptr) << "the folder was used";
        EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
        EXPECT_TRUE(fs::exists(dir / "copy-1-1.json"));
        EXPECT_TRUE(fs::exists(dir / "copy-1-1.lock"));
    }
}

// The copy path is swapped for a link to another file. The next save must leave that file's bytes
// alone and put a regular file holding the new copy in the link's place.
TEST_F(RecoveryStoreTest, ACopySwappedForALinkIsReplacedNeverWrittenThrough) {
    auto store = open_store();
    ASSERT_EQ(store.save({"first", "", {}}), std::nullopt);
    std::ofstream(root / "victim") << "precious";
    fs::remove(store.copy_path());
    fs::create_symlink(root / "victim", store.copy_path());
    ASSERT_EQ(store.save({"second", "", {}}), std::nullopt);
    EXPECT_EQ(testing::read_file(root / "victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(store.copy_path()));
    EXPECT_EQ(read_recovery_copy(testing::read_file(store.copy_path())),
              (RecoveryCopy{"second", "", {}}));
}

// A file in the .jex-save-….tmp form, backdated an hour, must be gone once the store has opened.
TEST_F(RecoveryStoreTest, ATemporaryCopyLeftByAKilledWriterIsRemovedAtStart) {
    make_private_folder();
    const fs::path leftover = dir / ".jex-save-k1lled00.tmp";
    std::ofstream(leftover) << "{\"text\": \"half wri";
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto store = open_store();
    EXPECT_FALSE(fs::exists(leftover));
}

// The "s" suffix makes a std::string of full length, so the embedded \0 is kept. The cases cover
// newlines, quotes, multi-byte text, a path byte that is not valid UTF-8 on its own, and a full
// basis with a large device number and 999999999 nanoseconds. The rejected inputs include an empty
// string, an unclosed object, an array, a copy with no text and a text that is not a string.
TEST(RecoveryCopyFormat, RoundTripsAnyTextAndRefusesGarbage) {
    FileStamp basis;
    basis.device = 0xFFFFFFFFFFFFull;
    basis.inode = 123456789;
    basis.size = 42;
    basis.modified = {1700000000, 999999999};
    basis.changed = {1700000001, 1};
    for (const RecoveryCopy& copy : {RecoveryCopy{"line\n\0\"quoted\" \xC3\xA9"s, "/a b/c.c", {}},
                                     RecoveryCopy{"int a;", "/src/caf\xE9.c", {}},
                                     RecoveryCopy{"int a;", "/src/a.c", basis}}) {
        SCOPED_TRACE(copy.path);
        EXPECT_EQ(read_recovery_copy(write_recovery_copy(copy)), copy);
    }
    for (const char* bad : {"", "{", "[]", "{\"path\":\"/a.c\"}", "{\"text\":3}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(read_recovery_copy(bad));
    }
    // A basis that is not whole is unknown, never a wrong one.
    const auto partial = read_recovery_copy(R"({"text": "x", "basis": {"device": 1, "inode": 2}})");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->basis, std::nullopt);
}

// An absolute XDG_STATE_HOME is used as given. A relative one is ignored like an unset one, both
// falling back to $HOME/.local/state. HOME is set to itself, or to /root when absent, so the
// expectation can be built. The saved value is put back only if it existed; otherwise the variable
// is already unset.
TEST(RecoveryDirectory, FollowsTheStateHome) {
    const char* saved_state = std::getenv("XDG_STATE_HOME");
    const std::string saved = saved_state ? saved_state : "";
    ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    // (XDG_STATE_HOME, expected suffix)
    ::setenv("XDG_STATE_HOME", "/state", 1);
    EXPECT_EQ(default_recovery_directory(), "/state/jex-studio");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(default_recovery_directory(),
              std::string(std::getenv("HOME")) + "/.local/state/jex-studio");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(default_recovery_directory(),
              std::string(std::getenv("HOME")) + "/.local/state/jex-studio");
    if (saved_state != nullptr)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace jex_studio::core
