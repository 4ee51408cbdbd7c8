/*
 * Tests FileWatch, which looks at a watched file each time the fake backend's timer fires and
 * reports each change made by another program to its callback as a DiskChange of kind Changed,
 * Deleted or NotAFile. The fixture makes a fresh temporary folder holding one file, starts the
 * watch with that file's current stamp, and records every reported kind in `seen`. tick moves the
 * fake clock by one watch interval, so each test decides exactly when the watch looks. A change
 * should be reported once, on the next tick after it happens, and not again until the file changes
 * anew.
 */
#include "shell/document/file_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fake_backend.h"
#include "fixtures.h"

namespace jex_studio::shell {
namespace {

namespace fs = std::filesystem;

class FileWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must sit in a writable
        // buffer, which std::string::data() gives since C++17.
        std::string pattern = (fs::temp_directory_path() / "jex-watch-XXXXXX").string();
        // A null result means no folder was made; the assertion stops SetUp before anything is
        // written into a missing directory.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = (dir / "a.c").string();
        testing::write_file(file, "int a;");
        // Watching with the file's present stamp makes its first content the known state, so an
        // untouched file reports nothing on later ticks.
        watch.watch(file, core::file_stamp(file));
    }
    void TearDown() override { fs::remove_all(dir); }

    void tick() { backend.advance(kFileWatchInterval); }

    fs::path dir;
    std::string file;
    FakeBackend backend;
    using Kind = DiskChange::Kind;
    std::vector<Kind> seen;
    // Members are built in declaration order, so backend and seen already exist when the watch
    // takes them, and the watch is destroyed before them.
    FileWatch watch{backend, [this](DiskChange change) {
                        EXPECT_EQ(change.path, file) << "a change names the file it was seen on";
                        seen.push_back(change.kind);
                    }};
};

TEST_F(FileWatchTest, NothingChangedNothingReported) {
    tick();
    tick();
    EXPECT_TRUE(seen.empty());
}

// Each way another program changes the file, reported once per change, on the timer.
TEST_F(FileWatchTest, ChangesReplacementsAndDeletionsAreReportedOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string&, const fs::path&)> act;
        DiskChange::Kind expected;
    };
    // The cases run in order on the same path, each starting from what the previous one left:
    // "back after deletion" needs the file gone, and the folder case removes the file recreated
    // just before.
    const std::vector<Case> cases = {
        {"rewritten",
         [](const std::string& f, const fs::path&) { testing::write_file(f, "int changed;"); },
         Kind::Changed},
        {"replaced by rename",
         [](const std::string& f, const fs::path& d) {
             testing::write_file(d / "new.c", "int b;");  // the same size
             // The rename puts a different file in place of the watched one rather than writing
             // into it.
             fs::rename(d / "new.c", f);
         },
         Kind::Changed},
        {"deleted", [](const std::string& f, const fs::path&) { fs::remove(f); }, Kind::Deleted},
        {"back after deletion",
         [](const std::string& f, const fs::path&) { testing::write_file(f, "int c;"); },
         Kind::Changed},
        {"replaced by a folder",
         [](const std::string& f, const fs::path&) {
             // create_directory does not replace an existing file, so the file must go first; the
             // pipe case below does the same for mkfifo.
             fs::remove(f);
             fs::create_directory(f);
         },
         Kind::NotAFile},
        {"replaced by a named pipe",
         [](const std::string& f, const fs::path&) {
             fs::remove(f);
             // mkfifo returns 0 on success; an ASSERT is allowed here because the lambda returns
             // void.
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         Kind::NotAFile},
    };
    for (const Case& c : cases) {
        // Cleared per case so each one is judged only by what its own change produced.
        seen.clear();
        c.act(file, dir);
        tick();
        EXPECT_EQ(seen, std::vector<Kind>{c.expected}) << c.name;
        // A second tick with nothing new must add no report.
        tick();
        EXPECT_EQ(seen.size(), 1u) << c.name << ": reported once";
    }
}

// Two writes within one second that keep the size: the modification time in nanoseconds tells
// them apart (and the inode, where the writer replaces the file).
TEST_F(FileWatchTest, TwoChangesWithinASecondOfTheSameSizeAreBothSeen) {
    testing::write_file(file, "int b;");
    tick();
    testing::write_file(file, "int c;");
    tick();
    EXPECT_EQ(seen, (std::vector<Kind>{Kind::Changed, Kind::Changed}));
}

TEST_F(FileWatchTest, AWatchOfNothingOrOfTheKnownStateReportsNothing) {
    testing::write_file(file, "int ours;");
    // Watching again with the stamp of a write the studio made itself makes that write the known
    // state, so the tick reports nothing.
    watch.watch(file, core::file_stamp(file));  // our own save
    tick();
    // An empty path with no stamp ends the watch, so the removal below goes unseen and no timer is
    // left.
    watch.watch("", std::nullopt);
    fs::remove(file);
    tick();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(backend.timers.empty()) << "no timer without a file";
}

}  // namespace
}  // namespace jex_studio::shell
