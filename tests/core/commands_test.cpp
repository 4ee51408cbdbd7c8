#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include "commands.h"
#include "fixtures.h"
#include "scratch_file.h"
#include "workspace.h"

namespace jex_studio {
namespace {

using testing::kFakeCc;
using testing::kFakePython;
using testing::Workspace;
namespace fs = std::filesystem;

const std::string kEncoderPath(JexState::kDefaultEncoderLocation);

class EncodeTest : public ::testing::Test {
  protected:
    void SetUp() override { ws.add_program("python3", kFakePython); }
    std::string scratch() const { return ws.path("tmp/" + std::string(kScratchFileName)); }
    Outcome encode(std::string_view input) { return encode_source(input, state); }

    Workspace ws;
    JexState state;
};

struct EncoderCase {
    const char* name;
    const char* encoder;  // shell script standing in for the encoder
    Outcome expected;
};
void PrintTo(const EncoderCase& c, std::ostream* os) {
    *os << c.name;
}

class EncoderOutcomeTest : public EncodeTest, public ::testing::WithParamInterface<EncoderCase> {};

TEST_P(EncoderOutcomeTest, AnswersFromTheExitStatusAndStreams) {
    ws.write(kEncoderPath, GetParam().encoder);
    EXPECT_EQ(encode("int main(void) { return 0; }"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, EncoderOutcomeTest,
    ::testing::Values(
        EncoderCase{"success_keeps_padding_and_newline",
                    "printf '  {\"functions\": 2}\\n'; printf 'note' >&2",
                    Outcome::success("  {\"functions\": 2}\n")},
        EncoderCase{"success_with_only_stderr", "printf 'warning' >&2", Outcome::success("")},
        EncoderCase{"failure_without_stderr", "printf 'ignored'; exit 1",
                    Outcome::error("Compilation failed: ")},
        EncoderCase{"failure_with_stderr", "printf 'x'; printf 'line 3: bad\\n' >&2; exit 2",
                    Outcome::error("Compilation failed: line 3: bad\n")},
        EncoderCase{"ended_by_signal", "printf 'half' >&2; kill -TERM $$",
                    Outcome::error("Compilation failed: half")},
        EncoderCase{"invalid_utf8_replaced", "printf 'a\\377b'",
                    Outcome::success("a\xEF\xBF\xBD"
                                     "b")}),
    [](const auto& test) { return test.param.name; });

TEST_F(EncodeTest, WritesExactBytesAndPassesTheEncoderItsArguments) {
    ws.write(kEncoderPath, "printf '%s|%s' \"$0\" \"$*\"; cat \"$2\" > seen.c");
    const std::string source = "int caf\xC3\xA9 = 1; /* \xE2\x9A\xA1 */";
    EXPECT_EQ(encode(source), Outcome::success(kEncoderPath + "|encode " + scratch() + " --json"));
    EXPECT_EQ(ws.read("tmp/jex_gui_input.c"), source);  // no newline added, kept after the call
    EXPECT_EQ(ws.read("seen.c"), source);
}

TEST_F(EncodeTest, EmptyInputAndRepeatedCallsRewriteAndRunEachTime) {
    ws.write(kEncoderPath, "echo run >> runs.log; wc -c < \"$2\"");
    EXPECT_EQ(encode("first text"), Outcome::success("10\n"));
    EXPECT_EQ(encode(""), Outcome::success("0\n"));
    EXPECT_EQ(encode(""), Outcome::success("0\n"));
    EXPECT_EQ(ws.read("runs.log"), "run\nrun\nrun\n");
}

TEST_F(EncodeTest, MissingInterpreterIsAnExecutionFailureAfterTheWrite) {
    ws.isolate_path();
    fs::remove(ws.path("bin/python3"));
    EXPECT_EQ(encode("x"),
              Outcome::error("JEX execution failed: No such file or directory (os error 2)"));
    EXPECT_EQ(ws.read("tmp/jex_gui_input.c"), "x");
}

TEST_F(EncodeTest, UnwritableScratchDirectoryAnswersTheBareErrorAndRunsNothing) {
    ws.write(kEncoderPath, "touch ran");
    ::setenv("TMPDIR", ws.path("no/such/dir").c_str(), 1);
    EXPECT_EQ(encode("x"), Outcome::error("No such file or directory (os error 2)"));
    EXPECT_FALSE(ws.exists("ran"));
}

TEST_F(EncodeTest, NeverWritesThroughAPlantedLink) {
    ws.write(kEncoderPath, "touch ran");
    ws.write("victim.txt", "precious");
    fs::create_symlink(ws.path("victim.txt"), scratch());
    const Outcome outcome = encode("overwrite attempt");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("symbolic link"), std::string::npos) << outcome.text;
    EXPECT_EQ(ws.read("victim.txt"), "precious");
    EXPECT_FALSE(ws.exists("ran"));
}

TEST_F(EncodeTest, NeverWritesIntoAnotherUsersFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    ws.write(kEncoderPath, "touch ran");
    ws.write("tmp/jex_gui_input.c", "someone else's");
    ASSERT_EQ(::chown(scratch().c_str(), 65534, 65534), 0);
    const Outcome outcome = encode("overwrite attempt");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("not a regular file owned by you"), std::string::npos);
    EXPECT_EQ(ws.read("tmp/jex_gui_input.c"), "someone else's");
    EXPECT_FALSE(ws.exists("ran"));
}

TEST(ScratchDirectory, PrefersTmpdirThenTheRuntimeDirectoryThenTmp) {
    Workspace ws;  // restores TMPDIR afterwards
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_runtime = runtime ? runtime : "";

    ::setenv("TMPDIR", "/custom/", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(join_path(scratch_directory(), kScratchFileName), "/custom/jex_gui_input.c");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(join_path(scratch_directory(), kScratchFileName), "/run/user/1000/jex_gui_input.c");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(join_path(scratch_directory(), kScratchFileName), "/tmp/jex_gui_input.c");

    if (runtime)
        ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
}

// The benchmark builds to a fixed path shared by every call; each test starts without it.
class BenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove(std::string(kBenchExecutable));
        ws.add_program("cc", kFakeCc);
    }
    void TearDown() override { fs::remove(std::string(kBenchExecutable)); }
    static std::string bench() { return std::string(kBenchExecutable); }

    Workspace ws;
};

TEST_F(BenchTest, BuildsThenRunsAndAnswersStandardOutputWhateverTheExit) {
    ws.write(std::string(kBenchSource),
             "#!/bin/sh\necho 'GPU_BENCH: 87.5 GFLOPS'\necho oops >&2\nexit 1\n");
    EXPECT_EQ(run_gpu_benchmark(), Outcome::success("GPU_BENCH: 87.5 GFLOPS\n"));
#if defined(__APPLE__)
    EXPECT_EQ(ws.read("cc.log"), "-O2 -framework Accelerate -o /tmp/gpu_bench tools/gpu_bench.c\n");
#else
    EXPECT_EQ(ws.read("cc.log"), "-O2 -o /tmp/gpu_bench tools/gpu_bench.c\n");
#endif
}

TEST_F(BenchTest, BenchmarkWritingOnlyToStandardErrorAnswersEmpty) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho 'GPU_BENCH: 1 GFLOPS' >&2\n");
    EXPECT_EQ(run_gpu_benchmark(), Outcome::success(""));
}

TEST_F(BenchTest, MissingCompilerRunsNothing) {
    std::filesystem::copy_file(ws.path("bin/cc"), bench());  // an earlier build that must not run
    ws.isolate_path();
    fs::remove(ws.path("bin/cc"));
    EXPECT_EQ(run_gpu_benchmark(), Outcome::error("No such file or directory (os error 2)"));
    EXPECT_FALSE(ws.exists("cc.log")) << "the earlier executable ran";
}

TEST_F(BenchTest, FailedBuildWithoutEarlierExecutableAnswersTheRunError) {
    EXPECT_EQ(run_gpu_benchmark(), Outcome::error("No such file or directory (os error 2)"));
    EXPECT_FALSE(ws.read("cc.log").empty());
}

TEST_F(BenchTest, FailedBuildRunsTheEarlierExecutable) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho 'GPU_BENCH: 42.0 GFLOPS'\n");
    ASSERT_TRUE(run_gpu_benchmark().ok);
    fs::remove(ws.path(std::string(kBenchSource)));
    EXPECT_EQ(run_gpu_benchmark(), Outcome::success("GPU_BENCH: 42.0 GFLOPS\n"));
}

TEST_F(BenchTest, RefusesAnExecutableItDidNotBuild) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho mine\n");
    ws.write("planted", "#!/bin/sh\necho planted\n", true);

    fs::create_symlink(ws.path("planted"), bench());
    Outcome outcome = run_gpu_benchmark();
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("symbolic link"), std::string::npos) << outcome.text;
    EXPECT_FALSE(ws.exists("cc.log")) << "nothing may be built over a planted link";
    EXPECT_EQ(ws.read("planted"), "#!/bin/sh\necho planted\n");
    fs::remove(bench());

    fs::copy_file(ws.path("planted"), bench());
    fs::permissions(bench(), fs::perms::group_write, fs::perm_options::add);
    outcome = run_gpu_benchmark();
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("other users can write"), std::string::npos) << outcome.text;

    if (::geteuid() == 0) {
        fs::permissions(bench(), fs::perms::group_write, fs::perm_options::remove);
        ASSERT_EQ(::chown(bench().c_str(), 65534, 65534), 0);
        outcome = run_gpu_benchmark();
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.text.find("not a regular file owned by you"), std::string::npos);
    }
    EXPECT_FALSE(ws.exists("cc.log"));
}

class ClusterTest : public ::testing::Test {
  protected:
    void SetUp() override { ws.add_program("python3", kFakePython); }
    Workspace ws;
};

TEST_F(ClusterTest, PassesOutputOnUnchangedWhateverTheExit) {
    ws.write(std::string(kOrchestratorScript),
             "[ \"$1\" = status ] || exit 9\n"
             "printf 'node-1 ONLINE\\nnode-2 online\\n'; echo trace >&2; exit 1\n");
    EXPECT_EQ(get_cluster_status(), Outcome::success("node-1 ONLINE\nnode-2 online\n"));
}

TEST_F(ClusterTest, MissingScriptIsStillASuccessAndMissingInterpreterIsNot) {
    EXPECT_EQ(get_cluster_status(),
              Outcome::success(""));  // the interpreter's complaint is dropped
    ws.isolate_path();
    fs::remove(ws.path("bin/python3"));
    EXPECT_EQ(get_cluster_status(), Outcome::error("No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace jex_studio
