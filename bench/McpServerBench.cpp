// The MCP server at library scale: 10,000 finished meetings with one
// 100-utterance revision each, 20 collections, calendar invitees, access on.
//
//   build/bench/McpServerBench [--benchmark_filter=…]
//
// The library is generated once per run in a temporary folder (set
// MIRVAK_BENCH_FOLDER to place it elsewhere) and removed at the end.
// Figures of interest: the first and the warm library listing (`entries`),
// warm list_meetings with each filter, search_meetings for a common word,
// two rare words and a word in no meeting (narrowed by the catalog, which
// the library gets as the application would build it), one page of a two-hour transcript, action items of a month
// extracted on the fly, a round trip to the real mirvak-mcp over pipes, and
// the peak resident memory of this process and of the tool.
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/surfaces/MCPServer.h"
#include "MirvakCore/surfaces/MCPSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include <sys/resource.h>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;
constexpr int kUtterancesPerMeeting = 100;
constexpr int kCollections = 20;
constexpr int kWords = 3'000;

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void reportMemoryAndLoad(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) {
        state.counters["load1"] = load[0];
    }
}

// "w<rank>" words drawn as often as natural text uses them (Zipf): "w0" is
// in nearly every meeting, "w2999" in a handful.
std::string word(std::mt19937& random) {
    static const std::discrete_distribution<int> ranks = [] {
        std::vector<double> weights;
        for (int rank = 1; rank <= kWords; ++rank) {
            weights.push_back(1.0 / rank);
        }
        return std::discrete_distribution<int>(weights.begin(), weights.end());
    }();
    std::discrete_distribution<int> copy = ranks;
    return "w" + std::to_string(copy(random));
}

std::filesystem::path makeBenchFolder() {
    const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
    std::string pattern = (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                          "mirvak-mcp-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

struct Library {
    std::filesystem::path folder;
    std::filesystem::path root;
    std::string longMeetingID;

    Library() {
        folder = makeBenchFolder();
        root = folder / "library";
        Archive archive(root);
        const auto start = Clock::now();
        std::atomic<int> next{0};
        std::vector<std::string> ids(kMeetings);
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < std::min(6u, std::max(1u, std::thread::hardware_concurrency())); ++w) {
            workers.emplace_back([&] {
                for (int index = next++; index < kMeetings; index = next++) {
                    std::mt19937 random(static_cast<unsigned>(index));
                    Meeting meeting("Meeting " + std::to_string(index) + " " + word(random), 0,
                                    {Source{"mic", "Microphone", "microphone"}, Source{"app", "Zoom", "application"}},
                                    "mic");
                    meeting.startedAt = Date{1'700'000'000.0 + index * 3600.0};
                    meeting.state = SessionState::finalized;
                    CalendarEvent event;
                    event.title = meeting.title();
                    event.attendees = {CalendarAttendee{"Person " + std::to_string(index % 97),
                                                        "p" + std::to_string(index % 97) + "@example.com", false}};
                    meeting.calendarEvent = event;
                    ids[static_cast<std::size_t>(index)] = meeting.id();
                    const std::filesystem::path meetingFolder = archive.create(meeting);
                    std::vector<TranscriptUtterance> utterances;
                    const int count = index == 0 ? 1440 : kUtterancesPerMeeting; // two hours for the first
                    for (int u = 0; u < count; ++u) {
                        std::string text = u % 50 == 0 ? "I will send the report by Friday" : "";
                        for (int w = 0, length = 6 + static_cast<int>(random() % 10); w < length; ++w) {
                            text += (text.empty() ? "" : " ") + word(random);
                        }
                        utterances.push_back({"u" + std::to_string(u), u * 5.0, u * 5.0 + 4.5, text,
                                              std::string("Speaker ") + std::to_string(u % 3), std::nullopt});
                    }
                    TranscriptArtifacts::save(TranscriptDocument("r" + std::to_string(index), meeting.id(),
                                                                 u_source(index), "base.en", "en",
                                                                 std::move(utterances)),
                                              meetingFolder);
                }
            });
        }
        workers.clear();
        longMeetingID = ids[0];
        ArchiveCollections collections;
        for (int c = 0; c < kCollections; ++c) {
            MeetingCollection collection{"C" + std::to_string(c), "Collection " + std::to_string(c), {}};
            for (int index = c; index < kMeetings; index += kCollections * 2) {
                collection.meetingIDs.insert(ids[static_cast<std::size_t>(index)]);
            }
            collections.collections.push_back(std::move(collection));
        }
        collections.save(root);
        MCPSettings(true, {}).save(root);
        std::cerr << "library of " << kMeetings << " meetings written in " << secondsSince(start) << " s\n";
        // The catalog as the application keeps it beside the library.
        const auto catalogued = Clock::now();
        Catalog(Archive::supportRoot(root) / "catalog.sqlite").rebuild(archive);
        std::cerr << "catalog built in " << secondsSince(catalogued) << " s\n";
    }

    static std::string u_source(int index) { return index % 2 == 0 ? "app" : "mic"; }

    ~Library() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Library& library() {
    static Library instance;
    return instance;
}

std::unique_ptr<MCPServer> makeServer() {
    return std::make_unique<MCPServer>(library().root, "bench", std::nullopt,
                                       [] { return std::make_shared<HashedSentenceEmbedder>(); });
}

// One server kept warm across the benchmarks that measure warm calls.
MCPServer& warmServer() {
    static std::unique_ptr<MCPServer> server = [] {
        auto made = makeServer();
        made->callTool("list_meetings", Json::object());
        return made;
    }();
    return *server;
}

void timed(benchmark::State& state, const std::function<void()>& body) {
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        const double elapsed = secondsSince(start);
        state.SetIterationTime(elapsed);
        milliseconds.push_back(elapsed * 1000);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p90_ms"] = milliseconds[milliseconds.size() * 9 / 10];
    reportMemoryAndLoad(state);
}

void expectSuccess(const Json& result) {
    if (result.contains("isError")) {
        throw std::runtime_error(result.dump());
    }
}

void BM_FirstEntries(benchmark::State& state) {
    library();
    timed(state, [] {
        MCPArchiveReader reader(library().root);
        benchmark::DoNotOptimize(reader.entries(MCPSettings(true, {})).size());
    });
}
BENCHMARK(BM_FirstEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WarmEntries(benchmark::State& state) {
    MCPArchiveReader& reader = warmServer().reader();
    timed(state, [&] { benchmark::DoNotOptimize(reader.entries(MCPSettings(true, {})).size()); });
}
BENCHMARK(BM_WarmEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ToolsList(benchmark::State& state) {
    MCPServer& server = warmServer();
    timed(state, [&] {
        benchmark::DoNotOptimize(server.handle(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"));
    });
}
BENCHMARK(BM_ToolsList)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Argument: 0 no filter, 1 title, 2 collection, 3 participant.
void BM_ListMeetingsWarm(benchmark::State& state) {
    MCPServer& server = warmServer();
    const std::vector<Json> arguments{Json::object(),
                                      {{"title", "w1"}},
                                      {{"collection", "collection 7"}},
                                      {{"participant", "person 12"}}};
    const Json& chosen = arguments[static_cast<std::size_t>(state.range(0))];
    expectSuccess(server.callTool("list_meetings", chosen)); // the participant filter reads every meeting once
    timed(state, [&] { expectSuccess(server.callTool("list_meetings", chosen)); });
}
BENCHMARK(BM_ListMeetingsWarm)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Argument: 0 a common word (the list fills early), 1 two rare words, 2 a
// word in no meeting (without the catalog's index, both scan the whole
// library). The first call of a fresh server reads the meetings it scans;
// the timed calls are warm.
void BM_SearchKeyword(benchmark::State& state) {
    const std::vector<std::string> queries{"w0", "w2999 w2998", "zebra"};
    const Json arguments{{"query", queries[static_cast<std::size_t>(state.range(0))]}};
    auto fresh = makeServer();
    const auto start = Clock::now();
    expectSuccess(fresh->callTool("search_meetings", arguments));
    state.counters["first_ms"] = secondsSince(start) * 1000;
    timed(state, [&] { expectSuccess(fresh->callTool("search_meetings", arguments)); });
}
BENCHMARK(BM_SearchKeyword)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TranscriptOfTwoHours(benchmark::State& state) {
    MCPServer& server = warmServer();
    const Json arguments{{"meeting_id", library().longMeetingID}, {"max_characters", 400000}};
    expectSuccess(server.callTool("get_transcript", arguments));
    timed(state, [&] { expectSuccess(server.callTool("get_transcript", arguments)); });
}
BENCHMARK(BM_TranscriptOfTwoHours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// A month of meetings (one an hour: 720) without saved lists.
void BM_ActionItemsOfAMonth(benchmark::State& state) {
    MCPServer& server = warmServer();
    const Json arguments{{"from", Date{1'700'000'000.0}.iso8601()},
                         {"to", Date{1'700'000'000.0 + 30 * 86400.0}.iso8601()},
                         {"status", "all"},
                         {"limit", 1000}};
    timed(state, [&] { expectSuccess(server.callTool("get_action_items", arguments)); });
}
BENCHMARK(BM_ActionItemsOfAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A request and its response through the real mirvak-mcp over pipes, as a
// client's SDK exchanges them, warm. Argument: 0 list_meetings, 1
// search_meetings for a word in no meeting (its first call reported too).
void BM_RoundTripToTheTool(benchmark::State& state) {
    library();
    ChildProcess::Options options;
    options.executable = std::filesystem::path(MIRVAK_BENCH_EXECUTABLE).parent_path() / "mirvak-mcp";
    options.arguments = {"--archive", library().root.string()};
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess tool(options);
    const std::string request =
        state.range(0) == 0
            ? R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_meetings","arguments":{}}})"
              "\n"
            : R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_meetings",)"
              R"("arguments":{"query":"zebra"}}})"
              "\n";
    const auto start = Clock::now();
    tool.writeToStandardInput(request);
    tool.readLine();
    state.counters["first_ms"] = secondsSince(start) * 1000;
    timed(state, [&] {
        tool.writeToStandardInput(request);
        benchmark::DoNotOptimize(tool.readLine());
    });
    std::ifstream status("/proc/" + std::to_string(tool.pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            state.counters["tool_peak_rss_mb"] = std::stod(line.substr(6)) / 1024.0;
        }
    }
    tool.closeStandardInput();
    tool.readAll();
    tool.wait();
}
BENCHMARK(BM_RoundTripToTheTool)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The same call through the MCP client SDK in Node.js, as an AI client
// makes it: the driver reports the median and p90 of 100 warm calls.
void BM_SdkRoundTrip(benchmark::State& state) {
    library();
    const std::filesystem::path script = library().folder / "sdk-script.json";
    std::ofstream(script) << R"([{"op":"callTool","name":"list_meetings"},)"
                          << R"({"op":"timeCalls","name":"list_meetings","count":100}])";
    // The tool finds the library through --archive only when started by
    // hand, so the SDK starts a small wrapper that names it.
    const std::filesystem::path wrapper = library().folder / "mirvak-mcp-library";
    std::ofstream(wrapper) << "#!/bin/sh\nexec '"
                           << (std::filesystem::path(MIRVAK_BENCH_EXECUTABLE).parent_path() / "mirvak-mcp").string()
                           << "' --archive '" << library().root.string() << "'\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    for (auto _ : state) {
        ChildProcess::Options options;
        options.executable = "node";
        options.arguments = {std::string(MIRVAK_MCP_CLIENT_DIR) + "/driver.mjs", wrapper.string(), script.string()};
        const ChildProcess::Output output = ChildProcess::run(options);
        std::istringstream lines(output.standardOutput);
        double median = 0;
        for (std::string line; std::getline(lines, line);) {
            const Json value = Json::parse(line);
            if (value.contains("median_ms")) {
                median = value["median_ms"].get<double>();
                state.counters["median_ms"] = median;
                state.counters["p90_ms"] = value["p90_ms"].get<double>();
            }
        }
        state.SetIterationTime(median / 1000);
    }
    reportMemoryAndLoad(state);
}
BENCHMARK(BM_SdkRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace mirvak
