#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "core/commands.h"
#include "core/scratch_file.h"
#include "core/text.h"
#include "fixtures.h"
#include "workspace.h"

namespace jex_studio {
namespace {

using testing::kFailingCc;
using testing::kFakeCc;
using testing::kFakePython;
using testing::Workspace;
namespace fs = std::filesystem;

const std::string kEncoderPath(JexState::kDefaultEncoderLocation);

// The process's file-creation mask for one scope.
class ScopedUmask {
  public:
    // umask returns the mask it replaces, so the constructor keeps it for the destructor; copying
    // is deleted so the old mask is put back exactly once.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

// lstat rather than stat, so a symbolic link reports its own mode and not its target's; the mask
// 07777 drops the file-type bits so the result compares directly with values like 0600.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class EncodeTest : public ::testing::Test {
  protected:
    void SetUp() override { ws.add_program("python3", kFakePython); }
    std::string scratch() const { return ws.scratch_file(); }
    Outcome encode(std::string_view input) { return encode_source(input, state); }

    Workspace ws;
    JexState state;
};

// A success whose standard error went beside the answer as its warnings.
Outcome with_warnings(Outcome outcome, std::string warnings) {
    // The Outcome is taken by value and returned changed, so table entries can be built in one
    // expression.
    outcome.notes.warnings = std::move(warnings);
    return outcome;
}

struct EncoderCase {
    const char* name;
    const char* encoder;  // shell script standing in for the encoder
    Outcome expected;
};
// gtest uses this overload when it prints a parameter, so failures show the case name.
void PrintTo(const EncoderCase& c, std::ostream* os) {
    *os << c.name;
}

class EncoderOutcomeTest : public EncodeTest, public ::testing::WithParamInterface<EncoderCase> {};

// The encoder is rewritten for each case, and the expected Outcome is compared whole, notes
// included.
TEST_P(EncoderOutcomeTest, AnswersFromTheExitStatusAndStreams) {
    ws.write(kEncoderPath, GetParam().encoder);
    EXPECT_EQ(encode("int main(void) { return 0; }"), GetParam().expected);
}

// Reading the table: on exit 0 the whole standard output is kept verbatim, leading spaces and
// final newline included, and standard error becomes the warnings. On any non-zero exit or signal
// the output is dropped and the answer is "Compilation failed: " followed by standard error, even
// when that is empty. An invalid byte in the output becomes the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Encoder, EncoderOutcomeTest,
    ::testing::Values(
        EncoderCase{"success_keeps_padding_and_newline",
                    "printf '  {\"functions\": 2}\\n'; printf 'note' >&2",
                    with_warnings(Outcome::success("  {\"functions\": 2}\n"), "note")},
        EncoderCase{"success_with_only_stderr", "printf 'warning' >&2",
                    with_warnings(Outcome::success(""), "warning")},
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

// The encoder echoes $0 and its arguments, so the answer shows it got "encode", the scratch path
// and "--json". It also copies $2 to seen.c, proving it read the same bytes, multi-byte UTF-8
// included, with no newline added.
TEST_F(EncodeTest, WritesExactBytesAndPassesTheEncoderItsArguments) {
    ws.write(kEncoderPath, "printf '%s|%s' \"$0\" \"$*\"; cat \"$2\" > seen.c");
    const std::string source = "int caf\xC3\xA9 = 1; /* \xE2\x9A\xA1 */";
    EXPECT_EQ(encode(source), Outcome::success(kEncoderPath + "|encode " + scratch() + " --json"));
    EXPECT_EQ(testing::read_file(scratch()), source);  // no newline added, kept after the call
    EXPECT_EQ(ws.read("seen.c"), source);
}

TEST_F(EncodeTest, EmptyInputAndRepeatedCallsRewriteAndRunEachTime) {
    // wc -c counts bytes: "first text" gives 10 and empty input gives 0. The three lines in
    // runs.log show the encoder runs on every call, the repeated empty input included, instead of
    // reusing an earlier answer.
    ws.write(kEncoderPath, "echo run >> runs.log; wc -c < \"$2\"");
    EXPECT_EQ(encode("first text"), Outcome::success("10\n"));
    EXPECT_EQ(encode(""), Outcome::success("0\n"));
    EXPECT_EQ(encode(""), Outcome::success("0\n"));
    EXPECT_EQ(ws.read("runs.log"), "run\nrun\nrun\n");
}

TEST_F(EncodeTest, MissingInterpreterIsAnExecutionFailureAfterTheWrite) {
    // With PATH isolated and python3 removed, starting the interpreter fails with ENOENT. The text
    // adds "(os error 2)" to the system message, and the scratch file already holds "x", so the
    // write comes before the launch.
    ws.isolate_path();
    fs::remove(ws.path("bin/python3"));
    EXPECT_EQ(encode("x"),
              Outcome::error("JEX execution failed: No such file or directory (os error 2)"));
    EXPECT_EQ(testing::read_file(scratch()), "x");
}

TEST_F(EncodeTest, UnusableTemporaryFolderAnswersTheBareReasonAndIsNamedOncePerCause) {
    ws.write(kEncoderPath, "touch ran");
    ws.write("a-file", "");
    const std::string usable = ws.path("tmp");
    const std::string missing = ws.path("no/such/dir");
    const std::string not_folder = ws.path("a-file");
    const std::string enoent = "No such file or directory (os error 2)";
    const std::string enotdir = "Not a directory (os error 20)";
    // The notice: a warning sign, the folder exactly as given, and the reason.
    const auto named = [](const std::string& folder, const std::string& reason) {
        return "\u26A0 The temporary folder " + folder + " cannot be used: " + reason;
    };
    // (TMPDIR, the answer's text, the notice beside it)
    const std::vector<std::tuple<std::string, std::string, std::string>> calls = {
        {usable, "", ""},
        {missing, enoent, named(missing, enoent)},
        {missing, enoent, ""},  // the same cause is said once
        {not_folder, enotdir, named(not_folder, enotdir)},
        {missing, enoent, named(missing, enoent)},
        {usable, "", ""},
        {missing, enoent, named(missing, enoent)},  // again once it worked meanwhile
    };
    // Each call fails with only the bare system reason as its text. The notice naming the folder
    // appears only when the cause differs from the previous call's, or when a usable folder came
    // in between. The encoder touches "ran", so its presence shows whether the encoder was
    // reached; it is removed after each call.
    for (const auto& [tmpdir, text, notice] : calls) {
        SCOPED_TRACE(tmpdir);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        const Outcome outcome = encode("x");
        EXPECT_EQ(outcome.ok, text.empty());
        EXPECT_EQ(outcome.text, text);
        EXPECT_EQ(outcome.notes.notice, notice);
        EXPECT_EQ(ws.exists("ran"), text.empty());
        fs::remove(ws.path("ran"));
    }
}

// Each row sets or unsets CPATH before the call. With a document place, its folder comes first,
// joined with ':' to any inherited value, and an empty inherited value adds nothing after it.
// Without a place, CPATH passes through unchanged or stays unset, which ${CPATH-unset} reports as
// "unset". The document's name is expected in notes.source_name.
TEST_F(EncodeTest, TheDocumentsFolderComesFirstOnTheIncludePathAndItsNameGoesBeside) {
    ws.write(kEncoderPath, "printf '%s' \"${CPATH-unset}\"; printf 'w' >&2");
    const DocumentPlace::Snapshot none;
    const DocumentPlace::Snapshot project{"/home/me/project", "main.c"};
    // (inherited CPATH or none, the document, CPATH as the encoder sees it)
    const std::vector<std::tuple<std::optional<std::string>, DocumentPlace::Snapshot, std::string>>
        cases = {
            {std::nullopt, none, "unset"},
            {"/opt/inc", none, "/opt/inc"},
            {std::nullopt, project, "/home/me/project"},
            {"/opt/inc:/usr/local/inc", project, "/home/me/project:/opt/inc:/usr/local/inc"},
            {"", project, "/home/me/project"},
        };
    // Both the value and whether CPATH was set at all are kept, so the loop's changes can be
    // undone afterwards.
    const char* before = std::getenv("CPATH");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    for (const auto& [inherited, place, seen] : cases) {
        SCOPED_TRACE(seen);
        if (inherited)
            ::setenv("CPATH", inherited->c_str(), 1);
        else
            ::unsetenv("CPATH");
        Outcome expected = with_warnings(Outcome::success(seen), "w");
        expected.notes.source_name = place.name;
        EXPECT_EQ(encode_source("int x;", state, place), expected);
    }
    if (saved)
        ::setenv("CPATH", saved->c_str(), 1);
    else
        ::unsetenv("CPATH");
}

// On failure the answer text still holds the encoder's standard error while the note names the
// document; the standard output "out" is dropped.
TEST_F(EncodeTest, AFailureNamesTheDocumentButKeepsItsStandardErrorInTheAnswer) {
    ws.write(kEncoderPath, "printf 'out'; printf 'e\\n' >&2; exit 1");
    Outcome expected = Outcome::error("Compilation failed: e\n");
    expected.notes.source_name = "main.c";
    EXPECT_EQ(encode_source("x", state, {"/p", "main.c"}), expected);
}

// Traces: "one\ntwo\nthree\n" with limit 9 cuts inside "three", so it goes back to the line end
// after "two\n" and appends the mark. With no line end in reach, "abcdef" at 4 keeps "abcd", then
// a newline and the mark. A three-byte character crossing the limit is dropped whole, leaving
// "ab". Text that fits, like 11 bytes at limit 11, comes back unchanged.
TEST(CappedWarnings, CutsAtALineEndOrACharacterAndSaysSo) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // (text, limit, kept)
    const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
        {"a: warning\n", 11, "a: warning\n"},
        {"one\ntwo\nthree\n", 9, "one\ntwo\n\u2026"},
        {"one\ntwo\nthree\n", 8, "one\ntwo\n\u2026"},
        {"one\ntwo\n", 7, "one\n\u2026"},
        {"abcdef", 4, "abcd\n\u2026"},
        {"ab" + euro + "cd", 4, "ab\n\u2026"},
    };
    for (const auto& [text, limit, kept] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(capped_warnings(text, limit), kept);
    }
}

TEST_F(EncodeTest, WarningsBeyondTheLimitAreCut) {
    // head stops at 100000 bytes, likely mid-line; the warnings must stay within the limit plus
    // the mark and end on a whole line before it. On failure only the last 40 bytes are printed.
    ws.write(kEncoderPath, "yes 'x.c:1:1: warning: w' | head -c 100000 >&2");
    const Outcome outcome = encode("x");
    ASSERT_TRUE(outcome.ok);
    EXPECT_LE(outcome.notes.warnings.size(), kWarningsLimit + kCutMark.size());
    EXPECT_TRUE(outcome.notes.warnings.ends_with("warning: w\n\u2026"))
        << outcome.notes.warnings.substr(outcome.notes.warnings.size() - 40);
}

// A symbolic link stands where the scratch file goes. The encode must fail naming a symbolic link,
// leave the link's target unchanged and never start the encoder.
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
    // Only root can give a file to another user; a scratch file owned by someone else must be
    // refused, left unchanged, and the encoder never run.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    ws.write(kEncoderPath, "touch ran");
    ws.write(fs::relative(scratch(), ws.root()).string(), "someone else's");
    ASSERT_EQ(::chown(scratch().c_str(), 65534, 65534), 0);
    const Outcome outcome = encode("overwrite attempt");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("not a regular file owned by you"), std::string::npos);
    EXPECT_EQ(testing::read_file(scratch()), "someone else's");
    EXPECT_FALSE(ws.exists("ran"));
}

TEST_F(EncodeTest, OnlyItsOwnerMayReadTheScratchFile) {
    ws.write(kEncoderPath, "exit 0");
    // With umask 0 a new file takes whatever mode the open requests, so 0600 shows the mode comes
    // from the code. The second call starts from a file with every bit set and expects it narrowed
    // back to 0600.
    const ScopedUmask widest(0);
    ASSERT_TRUE(encode("int secret;").ok);
    EXPECT_EQ(mode_of(scratch()), 0600u);
    fs::permissions(scratch(), fs::perms::all);  // as an earlier version may have left it
    ASSERT_TRUE(encode("int secret;").ok);
    EXPECT_EQ(mode_of(scratch()), 0600u);
}

// TMPDIR "/custom/" keeps its trailing slash yet yields one separator before the file name, so
// join_path avoids a doubled slash. Without TMPDIR the runtime directory is used, and without
// both, /tmp.
TEST(ScratchDirectory, PrefersTmpdirThenTheRuntimeDirectoryThenTmp) {
    Workspace ws;  // restores TMPDIR afterwards
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_runtime = runtime ? runtime : "";

    ::setenv("TMPDIR", "/custom/", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(core::join_path(core::scratch_directory(), kScratchFileName),
              "/custom/jex_gui_input.c");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(core::join_path(core::scratch_directory(), kScratchFileName),
              "/run/user/1000/jex_gui_input.c");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(core::join_path(core::scratch_directory(), kScratchFileName), "/tmp/jex_gui_input.c");

    // Only a runtime directory that was set before is put back; if it was unset, the unsetenv
    // above already restored that.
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

TEST_F(BenchTest, MissingCompilerRunsNothing) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho 'GPU_BENCH: 1 GFLOPS'\n");
    std::filesystem::copy_file(ws.path("bin/cc"), bench());  // an earlier build that must not run
    ws.isolate_path();
    fs::remove(ws.path("bin/cc"));
    EXPECT_EQ(run_gpu_benchmark(), Outcome::error("No such file or directory (os error 2)"));
    EXPECT_FALSE(ws.exists("cc.log")) << "the earlier executable ran";
}

TEST_F(BenchTest, WithoutASourceNeitherBuildsNorRunsALeftover) {
    // Left at the shared path by a run in some other folder.
    ws.write("leftover", "#!/bin/sh\ntouch leftover-ran\necho 'GPU_BENCH: 87.5 GFLOPS'\n", true);
    // With no source, neither a build nor the leftover at the shared path runs, and the answer is
    // the ENOENT text.
    fs::copy_file(ws.path("leftover"), bench());
    EXPECT_EQ(run_gpu_benchmark(), Outcome::error("No such file or directory (os error 2)"));
    EXPECT_FALSE(ws.exists("leftover-ran"));
    EXPECT_FALSE(ws.exists("cc.log"));
}

TEST_F(BenchTest, FailedBuildWithoutEarlierExecutableAnswersTheRunError) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho 'GPU_BENCH: 1 GFLOPS'\n");
    // The failing compiler logs its call but leaves no executable, so the run step's ENOENT
    // becomes the answer.
    ws.add_program("cc", kFailingCc);
    EXPECT_EQ(run_gpu_benchmark(), Outcome::error("No such file or directory (os error 2)"));
    EXPECT_FALSE(ws.read("cc.log").empty());
}

TEST_F(BenchTest, FailedBuildRunsTheEarlierExecutable) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho 'GPU_BENCH: 42.0 GFLOPS'\n");
    // The first call builds successfully. The second build fails, yet the executable from the
    // first still runs. The two lines in cc.log are the two build attempts.
    ASSERT_TRUE(run_gpu_benchmark().ok);
    ws.write(std::string(kBenchSource), "int main(void) { syntax error }\n");
    ws.add_program("cc", kFailingCc);
    EXPECT_EQ(run_gpu_benchmark(), Outcome::success("GPU_BENCH: 42.0 GFLOPS\n"));
    const std::string builds = ws.read("cc.log");
    EXPECT_EQ(std::count(builds.begin(), builds.end(), '\n'), 2) << builds;
}

TEST_F(BenchTest, RealCompilerUnderAGroupWritableMaskWorksCallAfterCall) {
    fs::remove(ws.path("bin/cc"));  // the system's compiler, found further along PATH
    ws.write(
        std::string(kBenchSource),
        "#include <stdio.h>\nint main(void) { puts(\"GPU_BENCH: 12.5 GFLOPS\"); return 0; }\n");
    // The system compiler would leave its output group-writable under this mask. Each of two calls
    // must still leave 0755, and the second must accept the file the first left behind.
    const ScopedUmask private_group(002);  // the compiler then creates its output 0775
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(run_gpu_benchmark(), Outcome::success("GPU_BENCH: 12.5 GFLOPS\n"))
            << "call " << call;
        EXPECT_EQ(mode_of(bench()), 0755u) << "call " << call;
    }
}

TEST_F(BenchTest, GroupWritableExecutableOfOursIsNarrowedThenRuns) {
    // After a failed build, a group-writable executable already at the path is narrowed to 0755
    // and then run.
    ws.write(std::string(kBenchSource), "int main(void) { syntax error }\n");
    ws.add_program("cc", kFailingCc);
    ws.write("earlier", "#!/bin/sh\necho 'GPU_BENCH: 3 GFLOPS'\n");
    fs::copy_file(ws.path("earlier"), bench());
    fs::permissions(bench(), fs::perms::all & ~fs::perms::others_write);  // 0775
    EXPECT_EQ(run_gpu_benchmark(), Outcome::success("GPU_BENCH: 3 GFLOPS\n"));
    EXPECT_EQ(mode_of(bench()), 0755u);
}

TEST_F(BenchTest, RefusesAnExecutableItDidNotBuild) {
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho mine\n");
    ws.write("planted", "#!/bin/sh\ntouch planted-ran\necho planted\n", true);

    // A link already at the benchmark path stops everything before the build. The answer names a
    // symbolic link, cc.log is never created, and the link's target is untouched.
    fs::create_symlink(ws.path("planted"), bench());
    Outcome outcome = run_gpu_benchmark();
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("symbolic link"), std::string::npos) << outcome.text;
    EXPECT_FALSE(ws.exists("cc.log")) << "nothing may be built over a planted link";
    EXPECT_EQ(ws.read("planted"), "#!/bin/sh\ntouch planted-ran\necho planted\n");
    fs::remove(bench());

    // A link that turns up during the build is not run either.
    ws.add_program("cc",
                   "#!/bin/sh\necho \"$*\" >> cc.log\nln -s \"$PWD/planted\" /tmp/gpu_bench\n");
    // This time cc.log exists, so the build was reached; the refusal still comes, which means the
    // path is checked again before running.
    outcome = run_gpu_benchmark();
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find("symbolic link"), std::string::npos) << outcome.text;
    EXPECT_TRUE(ws.exists("cc.log"));
    fs::remove(bench());

    // Only root can hand the file to another owner; such a file at the path is refused before any
    // build, so cc.log stays absent.
    if (::geteuid() == 0) {
        fs::remove(ws.path("cc.log"));
        fs::copy_file(ws.path("planted"), bench());
        ASSERT_EQ(::chown(bench().c_str(), 65534, 65534), 0);
        outcome = run_gpu_benchmark();
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.text.find("not a regular file owned by you"), std::string::npos);
        EXPECT_FALSE(ws.exists("cc.log"));
    }
    // covers every part above: the planted script never ran.
    EXPECT_FALSE(ws.exists("planted-ran"));
}

// The benchmark's run step and the orchestrator answer what they printed whatever their exit;
// only a failure that printed nothing answers its reason as an error.
struct ToolCase {
    const char* name;
    const char* script;  // shell script standing in for the benchmark or the orchestrator
    Outcome expected;
};
void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

// A run that printed anything answers that output even on exit 1. A silent failure answers its
// standard error with trailing line feeds trimmed, as in "Traceback\nValueError: bad". If that
// error output is empty or only line feeds, the answer is the status description. Invalid bytes in
// the error output are replaced.
const ToolCase kToolCases[] = {
    {"printed_then_failed", "printf 'node-1 ONLINE\\nnode-2 online\\n'; echo trace >&2; exit 1",
     Outcome::success("node-1 ONLINE\nnode-2 online\n")},
    {"silent_success", "echo note >&2", Outcome::success("")},
    {"silent_failure_gives_its_error_output",
     "printf 'Traceback\\nValueError: bad\\n\\n' >&2; exit 1",
     Outcome::error("Traceback\nValueError: bad")},
    {"silent_failure_without_error_output", "exit 3", Outcome::error("exited with code 3")},
    {"error_output_of_line_feeds_only", "printf '\\n\\n' >&2; exit 1",
     Outcome::error("exited with code 1")},
    {"ended_by_signal", "kill -KILL $$", Outcome::error("ended by signal 9")},
    {"error_output_decoded", "printf 'bad \\377\\n' >&2; exit 1",
     Outcome::error("bad \xEF\xBF\xBD")},
};

class BenchRunOutcomeTest : public BenchTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(BenchRunOutcomeTest, AnswersOutputUnlessItFailedSilently) {
    ws.write(std::string(kBenchSource), std::string("#!/bin/sh\n") + GetParam().script + "\n");
    EXPECT_EQ(run_gpu_benchmark(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Benchmark, BenchRunOutcomeTest, ::testing::ValuesIn(kToolCases),
                         [](const auto& test) { return test.param.name; });

class ClusterTest : public ::testing::Test {
  protected:
    void SetUp() override { ws.add_program("python3", kFakePython); }
    Workspace ws;
};

class ClusterOutcomeTest : public ClusterTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ClusterOutcomeTest, AnswersOutputUnlessItFailedSilently) {
    ws.write(std::string(kOrchestratorScript),
             std::string("[ \"$1\" = status ] || exit 9\n") + GetParam().script + "\n");
    EXPECT_EQ(get_cluster_status(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Orchestrator, ClusterOutcomeTest, ::testing::ValuesIn(kToolCases),
                         [](const auto& test) { return test.param.name; });

TEST_F(ClusterTest, MissingScriptAnswersTheInterpretersComplaint) {
    // With the workspace's python3 removed, the real interpreter complains about the missing
    // script on standard error. The answer carries that text, naming the script, with no trailing
    // newline.
    fs::remove(ws.path("bin/python3"));  // the system's interpreter, found further along PATH
    const Outcome outcome = get_cluster_status();
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.text.find(std::string(kOrchestratorScript)), std::string::npos)
        << outcome.text;
    EXPECT_NE(outcome.text.find("No such file or directory"), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.back(), '\n');
}

TEST_F(ClusterTest, MissingInterpreterAnswersTheSystemError) {
    // With PATH isolated, no interpreter is found at all, so the answer is the system error text
    // itself.
    ws.isolate_path();
    fs::remove(ws.path("bin/python3"));
    EXPECT_EQ(get_cluster_status(), Outcome::error("No such file or directory (os error 2)"));
}

// Started with SIGCHLD ignored, the system reaps every child itself and no exit status is left
// to read: each command must then fail, even for tools that would have succeeded. (The bench
// fixture clears the benchmark's fixed path before and after.)
using AllCommandsTest = BenchTest;

TEST_F(AllCommandsTest, NoneTakesAnEndItCannotLearnForASuccess) {
    ws.add_program("python3", kFakePython);
    ws.write(kEncoderPath, "printf '{}'");
    ws.write(std::string(kOrchestratorScript), "echo 'node-1 ONLINE'");
    ws.write(std::string(kBenchSource), "#!/bin/sh\necho 'GPU_BENCH: 1 GFLOPS'\n");
    JexState state;

    // SIGCHLD is restored before the checks, so a failed expectation cannot leave it ignored for
    // later tests.
    auto previous = std::signal(SIGCHLD, SIG_IGN);
    const Outcome encoded = encode_source("int x;", state);
    const Outcome cluster = get_cluster_status();
    const Outcome bench = run_gpu_benchmark();
    std::signal(SIGCHLD, previous);

    // encode prefixes the lost-status text with "JEX execution failed: ", while the cluster and
    // benchmark commands answer it bare.
    const std::string lost = system_error_text(ECHILD);
    EXPECT_EQ(encoded, Outcome::error("JEX execution failed: " + lost));
    EXPECT_EQ(cluster, Outcome::error(lost));
    EXPECT_EQ(bench, Outcome::error(lost));
}

}  // namespace
}  // namespace jex_studio
