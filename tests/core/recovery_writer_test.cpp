#include "core/recovery_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures.h"

namespace jex_studio::core {
namespace {

namespace fs = std::filesystem;

class RecoveryWriterTest : public ::testing::Test {
  protected:
    std::unique_ptr<RecoveryWriter> writer() {
        auto opened = RecoveryStore::open(dir);
        return std::make_unique<RecoveryWriter>(std::move(std::get<RecoveryStore>(opened)));
    }
    static std::optional<RecoveryCopy> on_disk(const std::string& path) {
        return read_recovery_copy(testing::read_file(path));
    }

    testing::TemporaryFolder folder{"jex-writer"};
    const fs::path dir = folder.path();
};

TEST_F(RecoveryWriterTest, TheLastCopyHandedOverIsTheOneOnDisk) {
    auto copies = writer();
    const std::string big(4 << 20, 'x');  // slow enough to write that saves pile up behind it
    for (int i = 0; i < 50; ++i)
        copies->save({big + std::to_string(i), "/src/prog.c"});
    copies->flush();
    EXPECT_EQ(on_disk(copies->store().copy_path()), (RecoveryCopy{big + "49", "/src/prog.c"}));
}

TEST_F(RecoveryWriterTest, DiscardWinsOverCopiesStillOnTheirWay) {
    auto copies = writer();
    const std::string path = copies->store().copy_path();
    const std::string big(4 << 20, 'x');
    for (int i = 0; i < 10; ++i)
        copies->save({big, ""});
    copies->discard();
    copies->save({"after", ""});
    copies->flush();
    EXPECT_FALSE(fs::exists(path));
    copies.reset();
    EXPECT_FALSE(fs::exists(path)) << "nothing is written after a discard, not even at the end";
}

TEST_F(RecoveryWriterTest, AnEndWithoutACloseWritesTheWaitingCopy) {
    auto copies = writer();
    const std::string path = copies->store().copy_path();
    copies->save({"int kept;", ""});
    copies.reset();
    EXPECT_EQ(on_disk(path), (RecoveryCopy{"int kept;", ""}));
}

}  // namespace
}  // namespace jex_studio::core
