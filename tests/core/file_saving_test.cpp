#include "core/file_saving.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "core/file_descriptor.h"
#include "core/scratch_file.h"
#include "core/system_calls.h"
#include "fixtures.h"

namespace jex_studio::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The unprivileged user that the superuser saves as, to see what a plain user's save keeps.
constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

std::string get(const fs::path& path) {
    return testing::read_file(path);
}
void put(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
struct stat stat_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}
std::string attribute(const fs::path& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "" : std::string(value, static_cast<std::size_t>(size));
}

// An access control list as the kernel stores it: it lets `user` read and write as well.
std::string access_list_for(uid_t user) {
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    const Entry entries[] = {
        {0x01, 6, kNoId}, {0x02, 6, user}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 4, kNoId}};
    std::string list("\x02\0\0\0", 4);
    list.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return list;
}

// Runs `step` as `uid` (the superuser becomes that user in a child process for it) and gives
// back what it returned.
std::optional<std::string> as_user(uid_t uid, const fs::path& scratch,
                                   const std::function<std::optional<std::string>()>& step) {
    if (uid == ::geteuid())
        return step();
    int answer[2];
    EXPECT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        // The backup of a write in place goes to the saver's scratch folder.
        ::setenv("TMPDIR", scratch.c_str(), 1);
        bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(kOtherGroup) == 0 && ::setuid(uid) == 0;
        const auto error = ok ? step() : std::optional<std::string>("cannot become the user");
        remove_scratch_folder();
        const std::string text = error ? "E" + *error : "-";
        ok = ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (text == "-")
        return std::nullopt;
    return text.empty() ? "no answer" : text.substr(1);
}

class FileSavingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reachable by the other user, with a scratch folder they may use.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(scratch);
        fs::permissions(scratch, fs::perms::all);
    }
    static bool superuser() { return ::geteuid() == 0; }

    testing::TemporaryFolder folder{"jex-saving"};
    const fs::path dir = folder.path();
    const fs::path scratch = dir / "scratch";
};

// Sees each change of mode (fchmod) that the studio's code makes on a file in `folder`, with the
// file's descriptor and path, just before the change is made: while a watch lives, the test's own
// definition of fchmod below hands the call to it, then to the C library's.
class ModeChangeWatch {
  public:
    using Observer = std::function<void(int fd, const fs::path& file)>;
    ModeChangeWatch(fs::path folder, Observer observer) : folder_(std::move(folder)) {
        current() = this;
        observer_ = std::move(observer);
    }
    ~ModeChangeWatch() { current() = nullptr; }
    ModeChangeWatch(const ModeChangeWatch&) = delete;
    ModeChangeWatch& operator=(const ModeChangeWatch&) = delete;

    static void before_change(int fd) {
        ModeChangeWatch* watch = current();
        if (watch == nullptr)
            return;
        std::error_code error;
        const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        if (!error && file.parent_path() == watch->folder_)
            watch->observer_(fd, file);
    }

  private:
    static ModeChangeWatch*& current() {
        static ModeChangeWatch* watch = nullptr;
        return watch;
    }
    fs::path folder_;
    Observer observer_;
};

class SaveFileTest : public ::testing::Test {
  protected:
    static mode_t mode_of(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    testing::TemporaryFolder folder{"jex-save"};
    const fs::path dir = fs::canonical(folder.path());
};

TEST_F(SaveFileTest, WritesExactlyTheBytesGiven) {
    const std::string bytes = "int main(void) {\n\treturn 0;\n}\n\0tail\xC3\xA9"s;
    const fs::path file = dir / "prog.c";
    ASSERT_EQ(save_file(file, bytes), std::nullopt);
    EXPECT_EQ(testing::read_file(file), bytes);
    EXPECT_EQ(entries(), 1u) << "the temporary file is left behind";
}

TEST_F(SaveFileTest, ANewFileGetsTheUmaskedDefaultAndAnExistingOneKeepsItsMode) {
    const mode_t old_umask = ::umask(022);
    ASSERT_EQ(save_file(dir / "new.c", "x"), std::nullopt);
    ::umask(old_umask);
    EXPECT_EQ(mode_of(dir / "new.c"), 0644u);

    for (const mode_t mode : {0600u, 0640u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        const fs::path file = dir / "kept.c";
        testing::write_file(file, "old");
        ::chmod(file.c_str(), mode);
        ASSERT_EQ(save_file(file, "new"), std::nullopt);
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(testing::read_file(file), "new");
        fs::remove(file);
    }
}

TEST_F(SaveFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir / "real");
    testing::write_file(dir / "real" / "prog.c", "old");
    // (link, relative target) — a chain of links and a link into another directory.
    fs::create_symlink("real/prog.c", dir / "link.c");
    fs::create_symlink("link.c", dir / "chain.c");
    for (const char* name : {"link.c", "chain.c"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(save_file(dir / name, name), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(testing::read_file(dir / "real" / "prog.c"), name);
    }
    // A dangling link creates the file it names.
    fs::create_symlink("real/later.c", dir / "dangling.c");
    ASSERT_EQ(save_file(dir / "dangling.c", "made"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.c"));
    EXPECT_EQ(testing::read_file(dir / "real" / "later.c"), "made");
}

TEST_F(SaveFileTest, AFailureNamesTheSystemErrorAndLeavesTheOldFileAlone) {
    testing::write_file(dir / "prog.c", "old");
    fs::create_directory(dir / "folder.c");
    struct Case {
        const char* name;
        fs::path target;
        const char* expected;
    };
    std::vector<Case> cases = {
        {"vanished directory", dir / "gone" / "prog.c", "No such file or directory"},
        {"a directory in the way", dir / "folder.c", "Is a directory"},
    };
    if (::geteuid() != 0) {  // the superuser writes into read-only directories
        fs::create_directory(dir / "readonly");
        testing::write_file(dir / "readonly" / "prog.c", "old");
        ::chmod((dir / "readonly").c_str(), 0555);
        cases.push_back({"read-only directory", dir / "readonly" / "prog.c", "Permission denied"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = save_file(c.target, "new");
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.expected), std::string::npos) << *error;
    }
    EXPECT_EQ(testing::read_file(dir / "prog.c"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "folder.c"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.c"));
}

TEST_F(SaveFileTest, TheNewTextIsNeverInAFileOthersCanOpen) {
    // A private file in a folder anyone can list: the temporary file must be private too while
    // it holds the new text, whatever the umask lets a plain create have.
    ::chmod(dir.c_str(), 0755);
    const fs::path file = dir / "secret.c";
    testing::write_file(file, "old");
    ::chmod(file.c_str(), 0600);
    std::vector<mode_t> seen;
    ModeChangeWatch watch(dir, [&](int fd, const fs::path& temporary) {
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        seen.push_back(st.st_mode & 07777);
        EXPECT_EQ(get(temporary), "the new secret") << "the text is in before the mode is given";
    });
    const mode_t old_umask = ::umask(0);
    const auto error = save_file(file, "the new secret");
    ::umask(old_umask);
    ASSERT_EQ(error, std::nullopt);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0] & 077, 0u) << std::oct << seen[0];
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(testing::read_file(file), "the new secret");
}

TEST_F(SaveFileTest, ANewFileGetsWhatTheUmaskAllows) {
    // (umask, mode of a new file)
    for (const auto& [mask, expected] : std::vector<std::pair<mode_t, mode_t>>{
             {022, 0644}, {002, 0664}, {077, 0600}, {027, 0640}}) {
        SCOPED_TRACE(mask);
        const fs::path file = dir / "new.c";
        const mode_t old_umask = ::umask(mask);
        const auto error = save_file(file, "x");
        ::umask(old_umask);
        ASSERT_EQ(error, std::nullopt);
        EXPECT_EQ(mode_of(file), expected);
        fs::remove(file);
    }
}

TEST_F(FileSavingTest, KeepsWhatTheFileWasWhereverItIsAndWhoeverSaves) {
    // A plain user keeps their own file's attributes and list by a one-step replace; the other
    // cases need a write in place, since a replace would lose something.
    struct Case {
        const char* name;
        uid_t saver;
        std::function<void(const fs::path& file)> make;
        bool in_place;  // the same file (inode) afterwards
    };
    const uid_t me = ::geteuid();
    std::vector<Case> cases = {
        {"extended attributes and an access control list", me,
         [](const fs::path& file) {
             ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "kept", 4, 0), 0);
             const std::string list = access_list_for(kOtherUser);
             ASSERT_EQ(
                 ::setxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0),
                 0);
         },
         false},
        {"a second hard link", me,
         [&](const fs::path& file) { fs::create_hard_link(file, dir / "other-name.c"); }, true},
    };
    if (superuser()) {
        cases.push_back({"another user's file, saved by the superuser", me,
                         [](const fs::path& file) {
                             ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
                             ::chmod(file.c_str(), 04750);
                         },
                         false});
        cases.push_back({"another user's file in a folder anyone may write", kOtherUser,
                         [&](const fs::path& file) {
                             fs::permissions(file.parent_path(), fs::perms::all);
                             ::chmod(file.c_str(), 0666);
                         },
                         true});
        cases.push_back({"their own file in a folder they cannot write", kOtherUser,
                         [](const fs::path& file) {
                             ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
                         },
                         true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder_of_file = dir / "in";
        fs::remove_all(folder_of_file);
        fs::remove(dir / "other-name.c");
        fs::create_directory(folder_of_file);
        fs::permissions(folder_of_file, fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        const fs::path file = folder_of_file / "prog.c";
        put(file, "old text");
        ::chmod(file.c_str(), 0644);
        c.make(file);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        const struct stat before = stat_of(file);
        const std::string acl = attribute(file, "system.posix_acl_access");

        EXPECT_EQ(as_user(c.saver, scratch, [&] { return save_file(file, "new"); }), std::nullopt);
        const struct stat after = stat_of(file);
        EXPECT_EQ(get(file), "new");
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
        EXPECT_EQ(attribute(file, "system.posix_acl_access"), acl);
        if (c.name == cases[0].name) {
            EXPECT_EQ(attribute(file, "user.origin"), "kept");
        }
        if (fs::exists(dir / "other-name.c")) {
            EXPECT_EQ(get(dir / "other-name.c"), "new") << "the link was split";
        }
        for (const auto& entry : fs::directory_iterator(folder_of_file))
            EXPECT_EQ(entry.path().filename(), "prog.c") << "left behind";
    }
    for (const auto& entry : fs::recursive_directory_iterator(scratch))
        EXPECT_TRUE(entry.is_directory()) << "a backup copy was left: " << entry.path();
}

// A new file takes its folder's default access control list; the saved file must not: it has
// exactly what the old file had, so saving never lets anyone read what they could not before.
TEST_F(FileSavingTest, AFoldersDefaultAccessListIsNotGivenToTheSavedFile) {
    const fs::path in = dir / "shared";
    fs::create_directory(in);
    const fs::path file = in / "a.c";
    put(file, "secret");
    ::chmod(file.c_str(), 0640);
    const std::string setfacl = "setfacl -d -m u:nobody:rwx '" + in.string() +
                                "' && setfacl -m u:nobody:rx '" + in.string() + "'";
    if (std::system(setfacl.c_str()) != 0)
        GTEST_SKIP() << "no setfacl, or the file system has no access control lists";
    ASSERT_EQ(attribute(file, "system.posix_acl_access"), "") << "the file has no list of its own";

    ASSERT_EQ(save_file(file, "the new secret"), std::nullopt);
    EXPECT_EQ(get(file), "the new secret");
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), "");
    EXPECT_EQ(stat_of(file).st_mode & 07777, 0640u);
    if (superuser()) {
        const auto read_by_nobody =
            as_user(kOtherUser, scratch, [&]() -> std::optional<std::string> {
                const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
                return fd.get() >= 0 ? std::optional<std::string>("readable") : std::nullopt;
            });
        EXPECT_EQ(read_by_nobody, std::nullopt) << "another user can read the saved file";
    }
}

TEST_F(FileSavingTest, AFailedWriteLeavesTheOldFileAsItWas) {
    // A file-size limit makes the write of the new text fail part of the way, both when the file
    // is replaced and when it is written in place (a hard link).
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written in place" : "replaced");
        const fs::path file = dir / "prog.c";
        fs::remove(file);
        fs::remove(dir / "link.c");
        put(file, "old text");
        if (linked)
            fs::create_hard_link(file, dir / "link.c");
        const ino_t inode = stat_of(file).st_ino;
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const auto error = save_file(file, std::string(100000, 'x'));
            remove_scratch_folder();
            ::_exit(error && error->find("File too large") != std::string::npos ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no error, or not the reason";
        EXPECT_EQ(get(file), "old text");
        EXPECT_EQ(stat_of(file).st_ino, inode);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
                  linked ? 3 : 2);  // the file, its link, the scratch folder: nothing left
    }
}

TEST_F(FileSavingTest, ANameAsLongAsTheFolderAllowsSaves) {
    const fs::path file = dir / std::string(255, 'n');
    for (const char* text : {"first", "second"}) {  // a new file, then a replace
        EXPECT_EQ(save_file(file, text), std::nullopt);
        EXPECT_EQ(get(file), text);
    }
}

TEST_F(FileSavingTest, AReadOnlyFileIsSavedOnlyAfterAsking) {
    put(dir / "writable.c", "x");
    put(dir / "read-only.c", "x");
    ::chmod((dir / "read-only.c").c_str(), 0444);
    fs::create_symlink("read-only.c", dir / "link.c");
    // (file, saver, question)
    std::vector<std::tuple<fs::path, uid_t, std::optional<std::string>>> cases = {
        {dir / "writable.c", ::geteuid(), std::nullopt},
        {dir / "missing.c", ::geteuid(), std::nullopt},
        {dir / "read-only.c", ::geteuid(), "\u201Cread-only.c\u201D is read-only."},
        {dir / "link.c", ::geteuid(), "\u201Clink.c\u201D is read-only."},
    };
    if (superuser())  // another user's file that only its owner may write
        cases.push_back({dir / "writable.c", kOtherUser, "\u201Cwritable.c\u201D is read-only."});
    for (const auto& [file, saver, question] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(as_user(saver, scratch, [&] { return save_needs_permission(file); }), question);
    }
    // Asked and answered: the save goes ahead and the file stays read-only.
    EXPECT_EQ(save_file(dir / "read-only.c", "saved anyway"), std::nullopt);
    EXPECT_EQ(get(dir / "read-only.c"), "saved anyway");
    EXPECT_EQ(stat_of(dir / "read-only.c").st_mode & 07777, 0444u);
}

TEST_F(FileSavingTest, OnlyTemporaryFilesLeftByAKilledSaveAreRemoved) {
    const auto aged = [](const fs::path& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    };
    // (name, made how, removed)
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        bool removed;
    };
    FileDescriptor held;
    std::vector<Case> cases = {
        {".jex-save-abcdefgh.tmp", aged, true},
        {".jex-save-fresh123.tmp", [](const fs::path&) {}, false},
        {".jex-save-lockedxx.tmp",
         [&](const fs::path& p) {
             aged(p);
             held.reset(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
             ASSERT_TRUE(lock_file(held.get(), true));  // a save still running
         },
         false},
        {".jex-save-abc.tmp", aged, false},         // not our name
        {".prog.c.swp", aged, false},               // another program's
        {".jex-save-linkedxx.tmp", nullptr, false}  // a link, never followed or removed
    };
    put(dir / "target.c", "someone's");
    for (const auto& c : cases) {
        if (c.make) {
            put(dir / c.name, "partial");
            c.make(dir / c.name);
        } else {
            fs::create_symlink(dir / "target.c", dir / c.name);
        }
    }
    // A save in that folder removes them, as the recovery folder's opening does in its own.
    ASSERT_EQ(save_file(dir / "prog.c", "int x;"), std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed);
    }
    EXPECT_EQ(get(dir / "target.c"), "someone's");
}

}  // namespace
}  // namespace jex_studio::core

// The C library's fchmod, with the watch of the test that runs told first.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
    using Fchmod = int (*)(int, mode_t);
    static const auto next = reinterpret_cast<Fchmod>(::dlsym(RTLD_NEXT, "fchmod"));
    jex_studio::core::ModeChangeWatch::before_change(fd);
    return next(fd, mode);
}
