// A long meeting through cloud backup's package builder and folder uploader.
//
// The meeting is generated once per process: by default a 3-hour recording
// of 360 video segments of 30 s, 4.5 GiB of incompressible bytes in all, with
// its transcripts, so the package needs ZIP64. MIRVAK_BENCH_CLOUD_SEGMENTS
// sets another number of 12.8 MiB segments where the disk cannot hold the
// copies the benchmark makes (about five times the meeting).
//
// - Prepare: the staging copy, the ZIP and its hash. Counters "peakMiB"
//   (goal: under 64 MiB above the process before the call, so nothing is
//   held whole), "copySeconds" of a plain copy of the same folder in the
//   same run, and "timesCopy" (goal: at most 3). The package is checked:
//   every entry lies under "Meeting/" with the size of its source.
// - FolderUpload: the package into a synced folder on the same disk.
//   "rateOfCopy" is the upload's rate over the plain copy's (goal: at least
//   0.5, though each MiB is synchronised to storage).
// - ResumedUpload: the same upload over a partial file holding the first
//   half of the package. "readPerPackage" counts the bytes the process read,
//   in packages: the half compared twice (partial and package), the other
//   half copied, then the final digest over the whole file, 2.5 in all.
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudUploadJob.h"
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Uuid.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 1 << 20;
// 4.5 GiB over 360 segments.
constexpr std::uintmax_t kSegmentBytes = (std::uintmax_t{9} << 29) / 360;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes this process has read through read(2) and its kind so far.
std::uintmax_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

void writeNoise(const fs::path& file, std::uintmax_t bytes, std::mt19937_64& random) {
    std::ofstream output(file, std::ios::binary);
    std::vector<std::uint64_t> words(kChunk / sizeof(std::uint64_t));
    for (std::uintmax_t written = 0; written < bytes;) {
        for (auto& word : words) {
            word = random();
        }
        const auto size = static_cast<std::streamsize>(std::min<std::uintmax_t>(kChunk, bytes - written));
        output.write(reinterpret_cast<const char*>(words.data()), size);
        written += static_cast<std::uintmax_t>(size);
    }
    if (!output) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// A plain copy of every regular file below `from` into `to`, 1 MiB at a time.
void plainCopy(const fs::path& from, const fs::path& to) {
    std::vector<char> buffer(kChunk);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        const int input = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        const int output = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (ssize_t count; (count = ::read(input, buffer.data(), buffer.size())) > 0;) {
            if (::write(output, buffer.data(), static_cast<std::size_t>(count)) != count) {
                throw std::runtime_error("cannot copy to " + target.string());
            }
        }
        ::close(input);
        ::close(output);
    }
}

// The generated library with its one long meeting, and a plain copy's time.
struct LongMeeting {
    bench::ScratchFolder scratch{"mirvak-cloud-backup"};
    fs::path root = scratch.path() / "Mirvak";
    fs::path folder;
    std::string meetingID;
    std::map<std::string, std::uintmax_t> sizes; // path below the meeting → bytes
    std::uintmax_t totalBytes = 0;
    double copySeconds = 0;

    LongMeeting() {
        const Archive archive(root);
        Meeting meeting("Quarterly planning", 1000, {});
        meeting.state = SessionState::finalized;
        folder = archive.create(meeting);
        meetingID = meeting.id();
        std::mt19937_64 random(7);
        const std::size_t segments = bench::environmentNumber("MIRVAK_BENCH_CLOUD_SEGMENTS", 360);
        fs::create_directories(folder / "segments");
        for (std::size_t index = 0; index < segments; ++index) {
            writeNoise(folder / "segments" / ("segment-" + std::to_string(index) + ".mov"), kSegmentBytes, random);
        }
        fs::create_directories(folder / "transcripts");
        {
            std::ofstream transcript(folder / "transcripts" / "transcript.json");
            transcript << "{\"words\":[";
            for (int word = 0; word < 30'000; ++word) {
                transcript << (word ? "," : "") << "{\"text\":\"planning\",\"start\":" << word * 0.36 << "}";
            }
            transcript << "]}";
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                sizes[fs::relative(entry.path(), folder).string()] = entry.file_size();
                totalBytes += entry.file_size();
            }
        }
        // Once so the page cache is in the same state for the copy as for
        // the builder, then timed.
        const fs::path copy = scratch.path() / "PlainCopy";
        plainCopy(folder, copy);
        fs::remove_all(copy);
        const auto start = Clock::now();
        plainCopy(folder, copy);
        ::sync();
        copySeconds = secondsSince(start);
        fs::remove_all(copy);
    }
};

LongMeeting& longMeeting() {
    static LongMeeting meeting;
    return meeting;
}

// Every entry of the package lies under "Meeting/" with its source's size.
void checkPackage(const fs::path& package, const LongMeeting& meeting, benchmark::State& state) {
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        state.SkipWithError("the package does not open as a ZIP");
        return;
    }
    std::size_t files = 0;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t status;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &status);
        const std::string name = status.name;
        if (name.rfind("Meeting/", 0) != 0) {
            state.SkipWithError(("an entry outside Meeting/: " + name).c_str());
            break;
        }
        if (name.back() == '/') {
            continue;
        }
        const auto source = meeting.sizes.find(name.substr(8));
        if (source == meeting.sizes.end() || source->second != status.size) {
            state.SkipWithError(("an entry of the wrong size or unknown: " + name).c_str());
            break;
        }
        ++files;
    }
    zip_discard(archive);
    if (files != meeting.sizes.size()) {
        state.SkipWithError("the package misses files of the meeting");
    }
}

void Prepare(benchmark::State& state) {
    LongMeeting& meeting = longMeeting();
    const CloudPackageBuilder builder(meeting.root, meeting.scratch.path() / "Packages");
    const std::string job = Uuid::random().text();
    for (auto _ : state) {
        const double restMiB = bench::residentMegabytes();
        const auto start = Clock::now();
        const CloudPreparedPackage package = builder.prepare(meeting.folder, meeting.meetingID, job);
        const double seconds = secondsSince(start);
        state.counters["peakMiB"] = bench::peakRssMegabytes() - restMiB;
        state.counters["seconds"] = seconds;
        state.counters["copySeconds"] = meeting.copySeconds;
        state.counters["timesCopy"] = seconds / meeting.copySeconds;
        state.counters["GiB"] = static_cast<double>(package.bytes) / (1 << 30);
        checkPackage(package.url, meeting, state);
        builder.removePackage(job);
    }
}
BENCHMARK(Prepare)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The synced folder's job for `package`, with its folder chosen.
CloudUploadJob folderJob(const LongMeeting& meeting, const fs::path& synced) {
    CloudUploadJob job;
    job.id = Uuid::random().text();
    job.meetingID = meeting.meetingID;
    job.meetingTitle = "Quarterly planning";
    job.source = meeting.folder;
    job.destination = CloudStorageDestination::iCloudDrive;
    job.folderBookmark = CloudFolderBookmark::make(synced);
    return job;
}

void FolderUpload(benchmark::State& state) {
    LongMeeting& meeting = longMeeting();
    const CloudPackageBuilder builder(meeting.root, meeting.scratch.path() / "Packages");
    const std::string packageJob = Uuid::random().text();
    const CloudPreparedPackage package = builder.prepare(meeting.folder, meeting.meetingID, packageJob);
    const fs::path synced = meeting.scratch.path() / "Synced";
    fs::create_directories(synced);
    SyncedFolderUploader uploader(meeting.root);
    for (auto _ : state) {
        const CloudUploadJob job = folderJob(meeting, synced);
        const auto start = Clock::now();
        uploader.upload(package, job, [](const CloudUploadCheckpoint&) {}, {});
        const double seconds = secondsSince(start);
        const double copyRate = static_cast<double>(meeting.totalBytes) / meeting.copySeconds;
        state.counters["seconds"] = seconds;
        state.counters["rateOfCopy"] = static_cast<double>(package.bytes) / seconds / copyRate;
        fs::remove_all(synced);
        fs::create_directories(synced);
    }
    builder.removePackage(packageJob);
}
BENCHMARK(FolderUpload)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void ResumedUpload(benchmark::State& state) {
    LongMeeting& meeting = longMeeting();
    const CloudPackageBuilder builder(meeting.root, meeting.scratch.path() / "Packages");
    const std::string packageJob = Uuid::random().text();
    const CloudPreparedPackage package = builder.prepare(meeting.folder, meeting.meetingID, packageJob);
    const fs::path synced = meeting.scratch.path() / "Synced";
    SyncedFolderUploader uploader(meeting.root);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(synced);
        fs::create_directories(synced);
        const CloudUploadJob job = folderJob(meeting, synced);
        {
            // The first half, as an attempt killed midway leaves it.
            const fs::path partial = synced / (".mirvak-" + job.id + ".partial");
            std::ifstream input(package.url, std::ios::binary);
            std::ofstream output(partial, std::ios::binary);
            std::vector<char> buffer(kChunk);
            for (std::int64_t copied = 0; copied < package.bytes / 2;) {
                const auto size = static_cast<std::streamsize>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), package.bytes / 2 - copied));
                input.read(buffer.data(), size);
                output.write(buffer.data(), size);
                copied += size;
            }
            fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write);
        }
        const std::uintmax_t readBefore = bytesRead();
        state.ResumeTiming();
        const auto start = Clock::now();
        std::int64_t firstReport = -1;
        uploader.upload(
            package, job,
            [&](const CloudUploadCheckpoint& checkpoint) {
                if (firstReport < 0) {
                    firstReport = checkpoint.uploadedBytes;
                }
            },
            {});
        state.counters["seconds"] = secondsSince(start);
        state.counters["readPerPackage"] =
            static_cast<double>(bytesRead() - readBefore) / static_cast<double>(package.bytes);
        state.counters["firstReportOfPackage"] =
            static_cast<double>(firstReport) / static_cast<double>(package.bytes);
    }
    fs::remove_all(synced);
    builder.removePackage(packageJob);
}
BENCHMARK(ResumedUpload)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace mirvak
