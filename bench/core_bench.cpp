// Page-file serving (path resolution plus decompression) and the host's own cost per command,
// measured against running the same child directly.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/child_process.h"
#include "core/dispatcher.h"
#include "core/jex_state.h"
#include "core/page_files.h"

namespace {

using namespace jex_studio;

void serve(benchmark::State& state, const char* path) {
    const auto& assets = embedded_page_assets();
    for (auto _ : state) {
        auto response = serve_page_request(assets, path);
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK_CAPTURE(serve, main_js, "/main.js");
BENCHMARK_CAPTURE(serve, index_html, "/");
BENCHMARK_CAPTURE(serve, styles_css, "/styles.css?v=1");
BENCHMARK_CAPTURE(serve, fallback, "/no/such/page");

// A workspace whose "python3" does nothing at all (it is /bin/true), so that the child costs as
// little as possible and the host's own work stands out. Both arms run the same program.
struct NoopEncoder {
    NoopEncoder() {
        namespace fs = std::filesystem;
        root = fs::temp_directory_path() / ("jex-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "Desktop/JEX");
        fs::create_directories(root / "bin");
        std::ofstream(root / "Desktop/JEX/jex") << "pass\n";
        fs::create_symlink("/bin/true", root / "bin/python3");
        fs::current_path(root);
        ::setenv("TMPDIR", root.c_str(), 1);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", ((root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(),
                 1);
        states.manage(std::make_shared<JexState>());
    }
    ~NoopEncoder() { std::filesystem::remove_all(root); }
    std::filesystem::path root;
    StateRegistry states;
};

NoopEncoder& workspace() {
    static NoopEncoder ws;
    return ws;
}

void python_direct(benchmark::State& state) {
    auto& ws = workspace();
    const std::string scratch = (ws.root / "jex_gui_input.c").string();
    for (auto _ : state) {
        auto result = run_child("python3", {"Desktop/JEX/jex", "encode", scratch, "--json"});
        benchmark::DoNotOptimize(result);
    }
}

void transpile_via_host(benchmark::State& state) {
    auto& ws = workspace();
    const CommandArgs args = nlohmann::json{{"input", "int main(void) { return 0; }"}};
    for (auto _ : state) {
        auto outcome = dispatch("transpile_code", args, ws.states);
        if (!outcome || !outcome->ok)
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(outcome);
    }
}

BENCHMARK(python_direct)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly();
BENCHMARK(transpile_via_host)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
