// Original-media verification of a 2 GiB meeting: throughput (bytes_per_second)
// and the process's peak resident memory (peakRSS_MiB).
//
//   build/bench/OriginalMediaVerifierBench [--benchmark_filter=…]
//
// The meeting is written once per run in a temporary folder (set
// MIRVAK_BENCH_FOLDER to place it elsewhere) and removed at the end: the
// same 2 GiB as 256 files of 8 MiB, 16 of 128 MiB and 2 of 1 GiB, so that
// the memory figure can be compared across file sizes; it should not grow
// with them, since every file is hashed through one 1 MiB buffer. The
// "cold" cases ask the kernel to drop the files' cached pages before each
// run, so they read from the disk and should run at about its speed; the
// "warm" cases read from the page cache and show the cost of hashing.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/OriginalMediaVerifier.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTotalBytes = std::int64_t{2} << 30;
constexpr std::size_t kChunk = std::size_t{1} << 20;

// The largest resident set of this process so far, in MiB.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

struct Fixture {
    fs::path folder;
    fs::path root;
    fs::path directory;
    Meeting meeting{"Benchmark", 0, {Source{"application_audio", "Meeting audio", "audio"}}};

    Fixture(const fs::path& base, std::int64_t fileBytes) {
        folder = base / ("mirvak-verifier-bench-" + std::to_string(::getpid()) + "-" + std::to_string(fileBytes));
        root = folder / "Library";
        meeting.state = SessionState::finalized;
        directory = Archive(root).create(meeting);
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> chunk(kChunk / sizeof(std::uint64_t));
        const std::int64_t files = kTotalBytes / fileBytes;
        for (std::int64_t index = 0; index < files; ++index) {
            Segment segment;
            segment.id = "segment-" + std::to_string(index);
            segment.sourceID = "application_audio";
            segment.file = segment.id + ".mov";
            segment.start = static_cast<double>(index) * 60;
            segment.duration = 60;
            segment.bytes = fileBytes;
            Sha256 digest;
            std::ofstream out(directory / segment.file, std::ios::binary);
            for (std::int64_t written = 0; written < fileBytes; written += static_cast<std::int64_t>(kChunk)) {
                for (auto& word : chunk) {
                    word = random();
                }
                const std::string_view bytes(reinterpret_cast<const char*>(chunk.data()), kChunk);
                digest.update(bytes);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            out.close();
            segment.sha256 = digest.finalHex();
            meeting.segments.push_back(segment);
        }
        Archive::save(meeting, directory);
        ::sync();
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void dropCachedPages() const {
        for (const Segment& segment : meeting.segments) {
            const int fd = ::open((directory / segment.file).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
    }
};

// One meeting per file size for the whole run.
Fixture& fixture(std::int64_t fileBytes) {
    static std::map<std::int64_t, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[fileBytes];
    if (!slot) {
        const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
        slot = std::make_unique<Fixture>(base ? fs::path(base) : fs::temp_directory_path(), fileBytes);
    }
    return *slot;
}

void verify(benchmark::State& state, bool cold) {
    const std::int64_t fileBytes = state.range(0) << 20;
    Fixture& meeting = fixture(fileBytes);
    OriginalMediaVerifier verifier;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            meeting.dropCachedPages();
            state.ResumeTiming();
        }
        const auto report = verifier.run(meeting.directory, meeting.root, meeting.meeting.id(),
                                         meeting.meeting.startedAt, {});
        if (!report.allVerified()) {
            state.SkipWithError("the meeting did not verify");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kTotalBytes);
    state.counters["peakRSS_MiB"] = peakResidentMiB();
    state.counters["files"] = static_cast<double>(meeting.meeting.segments.size());
}

void BM_VerifyCold(benchmark::State& state) {
    verify(state, true);
}
void BM_VerifyWarm(benchmark::State& state) {
    verify(state, false);
}

BENCHMARK(BM_VerifyCold)->ArgName("fileMiB")->Arg(8)->Arg(128)->Arg(1024)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_VerifyWarm)->ArgName("fileMiB")->Arg(8)->Arg(128)->Arg(1024)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace mirvak
