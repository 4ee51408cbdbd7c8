#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/child_process.h"
#include "workspace.h"

namespace jex_studio {
namespace {

using testing::Workspace;

ChildOutput output_of(const ChildResult& result) {
    const auto* output = std::get_if<ChildOutput>(&result);
    EXPECT_NE(output, nullptr) << "the child did not start";
    return output ? *output : ChildOutput{};
}

TEST(ChildProcess, KeepsBothStreamsAndTheExitCode) {
    const auto result = run_child("sh", {"-c", "printf 'out\\n'; printf 'err' >&2; exit 3"});
    const ChildOutput out = output_of(result);
    EXPECT_EQ(out.out, "out\n");
    EXPECT_EQ(out.err, "err");
    EXPECT_EQ(out.status.describe(), "exited with code 3");
    EXPECT_FALSE(out.status.succeeded());
}

TEST(ChildProcess, ReportsAnEndBySignal) {
    const ChildOutput out = output_of(run_child("sh", {"-c", "printf partial >&2; kill -KILL $$"}));
    EXPECT_EQ(out.status.describe(), "ended by signal 9");
    EXPECT_EQ(out.err, "partial");
}

TEST(ChildProcess, MissingProgramGivesItsErrorNumber) {
    Workspace ws;
    ws.isolate_path();
    const auto result = run_child("python3", {"--version"});
    ASSERT_TRUE(std::holds_alternative<RunFailure>(result));
    EXPECT_EQ(std::get<RunFailure>(result).error_number, ENOENT);

    ws.write("not-executable", "#!/bin/sh\n");
    const auto by_path = run_child(ws.path("not-executable"), {});
    ASSERT_TRUE(std::holds_alternative<RunFailure>(by_path));
    EXPECT_EQ(std::get<RunFailure>(by_path).error_number, EACCES);
}

TEST(ChildProcess, FindsBareNamesThroughPathAndInheritsEnvironmentAndDirectory) {
    Workspace ws;
    ws.add_program("probe", "#!/bin/sh\nprintf '%s|%s|%s' \"$JEX_PROBE\" \"$(pwd)\" \"$*\"\n");
    ::setenv("JEX_PROBE", "inherited", 1);
    const ChildOutput out = output_of(run_child("probe", {"a b", "c"}));
    ::unsetenv("JEX_PROBE");
    EXPECT_EQ(out.out, "inherited|" + ws.root() + "|a b c");
}

TEST(ChildProcess, AChangedVariableReplacesTheInheritedOneAndTheRestIsInherited) {
    const char* before = std::getenv("CPATH");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("CPATH", "/inherited", 1);
    ::setenv("JEX_KEPT", "kept", 1);
    const std::string report = "printf '%s|%s|' \"$CPATH\" \"$JEX_KEPT\"; env | grep -c '^CPATH='";
    EXPECT_EQ(output_of(run_child("sh", {"-c", report}, {"CPATH=/doc:/inherited"})).out,
              "/doc:/inherited|kept|1\n");
    EXPECT_EQ(output_of(run_child("sh", {"-c", report}, {})).out, "/inherited|kept|1\n");
    ::unsetenv("CPATH");
    EXPECT_EQ(output_of(run_child("sh", {"-c", report}, {"CPATH=/doc"})).out, "/doc|kept|1\n");
    ::unsetenv("JEX_KEPT");
    if (saved)
        ::setenv("CPATH", saved->c_str(), 1);
}

TEST(ChildProcess, StandardInputIsTheNullDevice) {
    // cat would wait forever on an inherited terminal or pipe; the null device ends at once.
    const ChildOutput out = output_of(run_child("sh", {"-c", "cat; readlink /proc/self/fd/0"}));
    EXPECT_EQ(out.out, "/dev/null\n");
}

TEST(ChildProcess, NoHostDescriptorLeaks) {
    // Opened without close-on-exec on purpose: the runner must still keep it from the child.
    // Moved above 3, the number ls itself takes for the directory it lists.
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int leaky = ::fcntl(opened, F_DUPFD, 20);
    ::close(opened);
    ASSERT_GE(leaky, 20);
    const ChildOutput out = output_of(run_child("sh", {"-c", "ls /proc/self/fd"}));
    ::close(leaky);
    // ls itself opens one descriptor for the directory it lists.
    int count = 0;
    for (char c : out.out)
        count += c == '\n';
    EXPECT_LE(count, 4) << out.out;
    EXPECT_EQ(out.out.find(std::to_string(leaky) + "\n"), std::string::npos) << out.out;
}

TEST(ChildProcess, DrainsBothPipesAtOnce) {
    // 8 MiB to each stream, interleaved: a runner reading one pipe at a time would deadlock once
    // the other pipe's buffer (64 KiB) is full.
    const ChildOutput out = output_of(run_child(
        "sh",
        {"-c",
         "head -c 8388608 /dev/zero | tr '\\0' o & head -c 8388608 /dev/zero | tr '\\0' e >&2;"
         " wait"}));
    EXPECT_EQ(out.out.size(), 8u << 20);
    EXPECT_EQ(out.err.size(), 8u << 20);
    EXPECT_EQ(out.out.find_first_not_of('o'), std::string::npos);
    EXPECT_EQ(out.err.find_first_not_of('e'), std::string::npos);
}

TEST(ChildProcess, SignalsTheHostIgnoresAreRestored) {
    // GLib ignores SIGPIPE in the host; a child must not inherit that, or writing to a closed
    // pipe would no longer end it.
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    const ChildOutput out = output_of(run_child("sh", {"-c", "grep SigIgn /proc/self/status"}));
    std::signal(SIGPIPE, previous);
    const auto colon = out.out.find(':');
    ASSERT_NE(colon, std::string::npos) << out.out;
    const unsigned long long ignored = std::stoull(out.out.substr(colon + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out.out;
}

TEST(ChildProcess, AnEndThatCannotBeLearnedIsAFailureNeverASuccess) {
    // With SIGCHLD ignored the system reaps children itself, so no wait status is left to read.
    auto previous = std::signal(SIGCHLD, SIG_IGN);
    const auto succeeding = run_child("sh", {"-c", "printf out; exit 0"});
    const auto failing = run_child("sh", {"-c", "exit 3"});
    std::signal(SIGCHLD, previous);
    for (const auto* result : {&succeeding, &failing}) {
        ASSERT_TRUE(std::holds_alternative<RunFailure>(*result));
        EXPECT_EQ(std::get<RunFailure>(*result).error_number, ECHILD);
    }
}

}  // namespace
}  // namespace jex_studio
