#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/scratch_file.h"
#include "fixtures.h"
#include "workspace.h"

namespace jex_studio::core {
namespace {

using testing::kFakePython;
using testing::read_file;
using testing::Workspace;
namespace fs = std::filesystem;

// Echoes the file it was given: its name, then its text. With `rendezvous`, it first waits
// until two encoders have started, so both scratch copies are written before either is read.
std::string echoing_encoder(bool rendezvous) {
    std::string script;
    if (rendezvous)
        script +=
            "touch started.$$; n=0\n"
            "while [ $(ls started.* | wc -l) -lt 2 ] && [ $n -lt 1000 ]; do\n"
            "  sleep 0.01; n=$((n+1)); done\n"
            "[ $n -lt 1000 ] && touch met.$$\n";
    return script + "printf '%s\\n' \"$2\"; cat \"$2\"";
}

std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

class ScratchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { ws.add_program("python3", kFakePython); }
    void TearDown() override { remove_scratch_folder(); }

    Workspace ws;
    JexState state;
};

TEST_F(ScratchFolderTest, IsPrivateKeepsTheFileNameAndGoesAwayWhenRemoved) {
    ws.write(JexState::kDefaultEncoderLocation, echoing_encoder(false));
    const Outcome outcome = encode_source("int x;", state);
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const fs::path scratch = outcome.text.substr(0, outcome.text.find('\n'));
    EXPECT_EQ(outcome.text, scratch.string() + "\nint x;");
    EXPECT_EQ(scratch.filename(), kScratchFileName);
    const fs::path folder = scratch.parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(ws.path("tmp")));
    EXPECT_TRUE(folder.filename().string().starts_with("jex-studio-")) << folder;

    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    // Later encodes use the same folder; the removal takes it and what is in it.
    ASSERT_TRUE(encode_source("int y;", state).ok);
    EXPECT_EQ(ws.scratch_file(), scratch.string());
    remove_scratch_folder();
    EXPECT_TRUE(entries(ws.path("tmp")).empty());
}

TEST_F(ScratchFolderTest, ALinkPutAtItsNameIsNeverFollowed) {
    ws.write(JexState::kDefaultEncoderLocation, echoing_encoder(false));
    const fs::path first = fs::path(ws.scratch_file()).parent_path();
    // Someone replaces the folder with a link to a folder of their choosing.
    ws.write("victim/jex_gui_input.c", "precious");
    fs::remove_all(first);
    fs::create_directory_symlink(ws.path("victim"), first);

    const Outcome outcome = encode_source("int x;", state);
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const fs::path second = fs::path(outcome.text.substr(0, outcome.text.find('\n'))).parent_path();
    EXPECT_NE(second, first);
    EXPECT_EQ(read_file(ws.path("victim/jex_gui_input.c")), "precious");

    remove_scratch_folder();
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_symlink(first)) << "the link is not the studio's to remove";
    EXPECT_EQ(read_file(ws.path("victim/jex_gui_input.c")), "precious");
}

TEST_F(ScratchFolderTest, TwoStudiosEncodingAtOnceEachGetTheirOwnResult) {
    ws.write(JexState::kDefaultEncoderLocation, echoing_encoder(true));
    // Each studio is a process of its own, as in real life; both encode at the same moment.
    const std::vector<std::string> sources = {"int studio_a(void) { return 1; }",
                                              "int studio_b(void) { return 2; }"};
    std::vector<pid_t> studios;
    for (const std::string& source : sources) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            JexState own;
            const Outcome outcome = encode_source(source, own);
            std::string scratch = outcome.text.substr(0, outcome.text.find('\n'));
            const bool own_result = outcome.ok && outcome.text == scratch + "\n" + source;
            remove_scratch_folder();
            ::_exit(own_result ? 0 : 1);
        }
        studios.push_back(pid);
    }
    for (const pid_t pid : studios) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a studio got another's result";
    }
    // Both encoders ran at once, and each studio removed its folder at its end.
    std::size_t met = 0;
    for (const auto& name : entries(ws.root()))
        met += name.starts_with("met.") ? 1 : 0;
    EXPECT_EQ(met, 2u);
    EXPECT_TRUE(entries(ws.path("tmp")).empty());
}

TEST_F(ScratchFolderTest, ATemporaryFolderThatCannotBeUsedIsNamed) {
    ws.write("a-file", "");
    // (TMPDIR, the system's reason)
    const std::vector<std::pair<std::string, std::string>> cases = {
        {ws.path("no/such/dir"), "No such file or directory (os error 2)"},
        {ws.path("a-file"), "Not a directory (os error 20)"},
    };
    for (const auto& [tmpdir, reason] : cases) {
        SCOPED_TRACE(tmpdir);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        std::string folder;
        EXPECT_EQ(private_scratch_folder(folder),
                  "The temporary folder " + tmpdir + " cannot be used: " + reason);
    }
}

TEST_F(ScratchFolderTest, OnlyFoldersOfEndedStudiosOlderThanADayAreRemovedAtStart) {
    const fs::path tmp = ws.path("tmp");
    const auto age = [](const fs::path& path, std::chrono::hours hours) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - hours);
    };
    const auto leftover = [&](const std::string& name, std::chrono::hours hours) {
        fs::create_directory(tmp / name);
        fs::permissions(tmp / name, fs::perms::owner_all);
        std::ofstream(tmp / name / "jex_gui_input.c") << "int x;";
        std::ofstream(tmp / name / ".lock");
        age(tmp / name, hours);
    };
    using std::chrono::hours;
    leftover("jex-studio-killed", hours(30));
    leftover("jex-studio-recent", hours(2));
    leftover("jex-studio-x", hours(30));  // not a name the studio makes
    // A live studio's folder, however old: the studio holds its lock.
    std::string running;
    ASSERT_EQ(private_scratch_folder(running), std::nullopt);
    age(running, hours(30));
    // Someone else's folder (or any open to others), and a link to a folder of the user's.
    leftover("jex-studio-shared", hours(30));
    fs::permissions(tmp / "jex-studio-shared", fs::perms::all);
    fs::create_directory(ws.path("mine"));
    std::ofstream(ws.path("mine/keep.c")) << "precious";
    fs::create_directory_symlink(ws.path("mine"), tmp / "jex-studio-linked");

    // Another studio starts (a process of its own, as the lock is the process's).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        remove_leftover_scratch_folders();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    std::vector<std::string> left = entries(tmp);
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = {fs::path(running).filename().string(),
                                               "jex-studio-linked", "jex-studio-recent",
                                               "jex-studio-shared", "jex-studio-x"};
    std::vector<std::string> sorted_expected = expected;
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(left, sorted_expected);
    EXPECT_EQ(read_file(ws.path("mine/keep.c")), "precious");
}

}  // namespace
}  // namespace jex_studio::core
