#include <gtest/gtest.h>

#include "core/child_process.h"
#include "core/commands.h"
#include "fixtures.h"
#include "workspace.h"

namespace jex_studio {
namespace {

TEST(Stress, ChildWritingHundredMegabytesToEachPipe) {
    const auto result = run_child(
        "sh",
        {"-c",
         "head -c 104857600 /dev/zero | tr '\\0' o & head -c 104857600 /dev/zero | tr '\\0' e >&2;"
         " wait"});
    ASSERT_TRUE(std::holds_alternative<ChildOutput>(result));
    const auto& output = std::get<ChildOutput>(result);
    EXPECT_TRUE(output.status.succeeded());
    EXPECT_EQ(output.out.size(), 100u << 20);
    EXPECT_EQ(output.err.size(), 100u << 20);
    EXPECT_EQ(output.out.find_first_not_of('o'), std::string::npos);
    EXPECT_EQ(output.err.find_first_not_of('e'), std::string::npos);
}

TEST(Stress, HundredConsecutiveEncodesKeepTheScratchFileExact) {
    testing::Workspace ws;
    ws.add_program("python3", testing::kFakePython);
    // The encoder echoes what it read, so each answer shows the file as the encoder saw it.
    ws.write("Desktop/JEX/jex", "cat \"$2\"");
    JexState state;
    for (int i = 0; i < 100; ++i) {
        // Shrinking and growing texts: a missing truncation would leave a tail of the last one.
        const std::string source =
            "int v" + std::to_string(i) + ";" + std::string((i * 37) % 101, 'x');
        ASSERT_EQ(encode_source(source, state), Outcome::success(source)) << "call " << i;
        ASSERT_EQ(testing::read_file(ws.scratch_file()), source) << "call " << i;
    }
}

}  // namespace
}  // namespace jex_studio
