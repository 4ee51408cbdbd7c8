/*
 * Tests RecoveryWriter, which takes over a RecoveryStore and writes the copies handed to save.
 * flush waits until the pending writing is done. Only the last copy handed over needs to reach
 * disk. discard outranks copies still queued and every later save, even at destruction.
 * Destruction writes a waiting copy. The report callback is called once when writing starts
 * failing and once, with no error, when it succeeds again. The test guards the callback with a
 * mutex.
 */
#include "core/recovery_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "fixtures.h"

namespace jex_studio::core {
namespace {

namespace fs = std::filesystem;

class RecoveryWriterTest : public ::testing::Test {
  protected:
    // The folder comes from mkdtemp, which creates it with mode 0700, so open accepts it. std::get
    // throws bad_variant_access if open returned a reason instead.
    std::unique_ptr<RecoveryWriter> writer(RecoveryWriter::CopyReport report = {}) {
        auto opened = RecoveryStore::open(dir);
        return std::make_unique<RecoveryWriter>(std::move(std::get<RecoveryStore>(opened)),
                                                std::move(report));
    }
    static std::optional<RecoveryCopy> on_disk(const std::string& path) {
        return read_recovery_copy(testing::read_file(path));
    }

    testing::TemporaryFolder folder{"jex-writer"};
    const fs::path dir = folder.path();
};

TEST_F(RecoveryWriterTest, TheLastCopyHandedOverIsTheOneOnDisk) {
    auto copies = writer();
    // 4 << 20 is 4 MiB per copy. Fifty such saves give copies time to queue, and after flush only
    // the text ending in "49" may be on disk.
    const std::string big(4 << 20, 'x');  // slow enough to write that saves pile up behind it
    for (int i = 0; i < 50; ++i)
        copies->save({big + std::to_string(i), "/src/prog.c", {}});
    copies->flush();
    EXPECT_EQ(on_disk(copies->store().copy_path()), (RecoveryCopy{big + "49", "/src/prog.c", {}}));
}

// The discard comes after ten queued saves, and one more save follows it. Neither flush nor the
// writer's destruction may create the file.
TEST_F(RecoveryWriterTest, DiscardWinsOverCopiesStillOnTheirWay) {
    auto copies = writer();
    const std::string path = copies->store().copy_path();
    const std::string big(4 << 20, 'x');
    for (int i = 0; i < 10; ++i)
        copies->save({big, "", {}});
    copies->discard();
    copies->save({"after", "", {}});
    copies->flush();
    EXPECT_FALSE(fs::exists(path));
    copies.reset();
    EXPECT_FALSE(fs::exists(path)) << "nothing is written after a discard, not even at the end";
}

TEST_F(RecoveryWriterTest, AnEndWithoutACloseWritesTheWaitingCopy) {
    auto copies = writer();
    const std::string path = copies->store().copy_path();
    copies->save({"int kept;", "", {}});
    copies.reset();
    EXPECT_EQ(on_disk(path), (RecoveryCopy{"int kept;", "", {}}));
}

// Renaming over a non-empty folder fails with "Is a directory", and that is reported. The second
// failure adds no report. After the folder is removed, the first success reports nullopt and the
// next adds nothing, so there are exactly two reports.
TEST_F(RecoveryWriterTest, ACopyThatCannotBeWrittenIsToldOnceAndSoIsTheRecovery) {
    std::mutex mutex;
    std::vector<std::optional<std::string>> reports;
    auto copies = writer([&](const std::optional<std::string>& error) {
        std::lock_guard lock(mutex);
        reports.push_back(error);
    });
    const fs::path path = copies->store().copy_path();
    const auto save = [&](const std::string& text) {
        copies->save({text, "", {}});
        copies->flush();
    };
    save("written");
    // A folder in the copy's place, with something in it: no copy can be renamed over it.
    fs::remove(path);
    fs::create_directory(path);
    std::ofstream(path / "in-the-way");
    save("fails");
    save("fails again");
    fs::remove_all(path);
    save("written again");
    save("and again");

    std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_TRUE(reports[0]);
    EXPECT_NE(reports[0]->find("Is a directory"), std::string::npos) << *reports[0];
    EXPECT_EQ(reports[1], std::nullopt);
    EXPECT_EQ(on_disk(path), (RecoveryCopy{"and again", "", {}}));
}

}  // namespace
}  // namespace jex_studio::core
