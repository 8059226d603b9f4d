// The first search of a fresh mirvak-mcp over a library the application
// has never catalogued (no catalog beside it): the generated Explore
// library of MIRVAK_EXPLORE_MEETINGS meetings (10,000 unless set), through
// the real tool over pipes, as an AI client's first call meets it.
//
//   build/bench/McpFirstSearchBench [--benchmark_filter=…]
//
// Arguments: 0 a word in no meeting, 1 two words that the Portuguese
// meetings hold in different lines (so in no one line), 2 a word of the
// Portuguese meetings, which fills the list from the first of them.
// Figures: `first_ms` (start of the tool to the first answer: listing the
// library and the search), `warm_ms` (the same search again), the answer's
// result count and the tool's peak resident memory. The goal is a first
// answer under 2 s at 10,000 meetings. MIRVAK_BENCH_MCP_TOOL runs another
// build's tool over the same library, for a before and after.
#include "bench/support/BenchLibrary.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ProcessFigures.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/surfaces/MCPSettings.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A library of its own, so that no recorder bench ever catalogues it.
bench::BenchLibrary& uncataloguedLibrary() {
    static const int count = bench::exploreMeetingCount();
    static bench::BenchLibrary library(
        bench::BenchLibrary::Layout{"mcp-uncatalogued-" + std::to_string(count), "mcp-uncatalogued", true,
                                    "complete-" + std::to_string(count)},
        [](const std::filesystem::path& root) {
            // Side by side: the meetings are independent of each other.
            std::atomic<int> next{0};
            {
                std::vector<std::jthread> writers;
                for (unsigned writer = 0; writer < std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
                     ++writer) {
                    writers.emplace_back([&] {
                        for (int index = next++; index < count; index = next++) {
                            bench::writeExploreMeeting(bench::exploreMeetingFolder(root, index), index);
                        }
                    });
                }
            }
            MCPSettings(true, {}).save(root);
        });
    if (std::filesystem::exists(Archive::supportRoot(library.root()) / "catalog.sqlite")) {
        throw std::runtime_error("the bench library has a catalog");
    }
    return library;
}

std::filesystem::path tool() {
    if (const char* other = std::getenv("MIRVAK_BENCH_MCP_TOOL")) {
        return other;
    }
    return std::filesystem::path(MIRVAK_BENCH_EXECUTABLE).parent_path() / "mirvak-mcp"; // beside the application
}

void BM_FirstSearchOfAnUncataloguedLibrary(benchmark::State& state) {
    const std::vector<std::string> queries{"zebra", "\"maria silva\" lisboa", "orçamento"};
    const std::string query = queries[static_cast<std::size_t>(state.range(0))];
    const std::filesystem::path root = uncataloguedLibrary().root();
    const std::string request =
        Json{{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "tools/call"},
             {"params", {{"name", "search_meetings"}, {"arguments", {{"query", query}, {"mode", "keyword"}}}}}}
            .dump() +
        "\n";
    for (auto _ : state) {
        ChildProcess::Options options;
        options.executable = tool();
        options.arguments = {"--archive", root.string()};
        options.standardInput = ChildProcess::Stream::pipe;
        const auto start = Clock::now();
        ChildProcess child(options);
        child.writeToStandardInput(request);
        const std::string first = child.readLine().value_or("");
        const double firstMilliseconds = millisecondsSince(start);
        const auto warm = Clock::now();
        child.writeToStandardInput(request);
        child.readLine();
        state.counters["warm_ms"] = millisecondsSince(warm);
        state.SetIterationTime(firstMilliseconds / 1000);
        state.counters["first_ms"] = firstMilliseconds;
        const Json answer = Json::parse(first);
        if (!answer.contains("result") || answer["result"].contains("isError")) {
            throw std::runtime_error(first.substr(0, 500));
        }
        state.counters["results"] = static_cast<double>(answer["result"]["structuredContent"]["results"].size());
        std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                state.counters["tool_peak_rss_mb"] = std::stod(line.substr(6)) / 1024.0;
            }
        }
        child.closeStandardInput();
        child.readAll();
        child.wait();
    }
    state.counters["load1"] = bench::loadAverage();
}
BENCHMARK(BM_FirstSearchOfAnUncataloguedLibrary)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace mirvak
