// Google Drive uploads of a large package against the tests' fake Drive
// over HTTPS on 127.0.0.1 (its certificate signed by the test authority),
// through the real account, transport and uploader, 4 MiB chunks.
//
// The package is 1 GiB of incompressible bytes (MIRVAK_BENCH_DRIVE_MIB sets
// another size), written once per process.
//
// - Upload: the whole package in one session. The fake Drive runs in a
//   process of its own, so the figures are the uploader's alone. Counters
//   "MBps" (goal: at least 100), "readMBps" (reading the package file in
//   4 MiB pieces in the same run, for comparison) and "peakMiBAboveRest"
//   (goal: under 32 MiB above the process before the upload: one chunk in
//   memory).
// - ResumeAfterDrop: the connection drops after the fifth chunk went out
//   whole but before its answer; the next attempt asks the session and goes
//   on. "resentChunks" is what reached Drive beyond the package, in chunks
//   (goal: at most 1, the unconfirmed one).
#include "Mirvak/cloud/CloudKeyringStore.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudCurlTransport.h"
#include "Mirvak/cloud/CloudUploadClock.h"
#include "Mirvak/cloud/CloudUploadJob.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "Mirvak/cloud/GoogleDriveUploader.h"
#include "tests/support/MemorySecretStore.h"
#include "MirvakCore/platform/Uuid.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ScratchFolder.h"
#include "tests/support/FakeDrive.h"
#include "tests/support/TestAuthority.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kChunk = GoogleDriveUploader::chunkSize;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The resident set's high-water mark since the last `resetPeak`, in MiB.
double peakSinceResetMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return bench::peakRssMegabytes();
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Package {
    bench::ScratchFolder scratch{"mirvak-drive-bench"};
    CloudPreparedPackage prepared;

    Package() {
        const std::string meetingID = Uuid::random().text();
        const fs::path file = scratch.path() / ("Mirvak-" + meetingID + ".zip");
        const std::size_t bytes = bench::environmentNumber("MIRVAK_BENCH_DRIVE_MIB", 1024) << 20;
        std::ofstream output(file, std::ios::binary);
        std::mt19937_64 random(5);
        std::vector<std::uint64_t> words((1 << 20) / sizeof(std::uint64_t));
        for (std::size_t written = 0; written < bytes; written += 1 << 20) {
            for (auto& word : words) {
                word = random();
            }
            output.write(reinterpret_cast<const char*>(words.data()), 1 << 20);
        }
        output.close();
        prepared = {file, static_cast<std::int64_t>(bytes), CloudPackageBuilder::sha256Hex(file)};
    }

    static Package& shared() {
        static Package package;
        return package;
    }
};

// The rate of reading the package file in chunk-sized pieces, in MB/s.
double readRate(const fs::path& file) {
    std::vector<char> buffer(kChunk);
    const int input = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const auto start = Clock::now();
    std::int64_t total = 0;
    for (ssize_t count; (count = ::read(input, buffer.data(), buffer.size())) > 0;) {
        total += count;
    }
    ::close(input);
    return static_cast<double>(total) / 1e6 / secondsSince(start);
}

// The fake Drive in a child process; it ends with this one.
class DriveProcess {
public:
    DriveProcess() {
        // The authority is made before the fork, so both sides share it.
        (void)test::TestAuthority::shared();
        int pipe[2];
        if (::pipe(pipe) != 0) {
            throw std::runtime_error("no pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(pipe[0]);
            test::FakeDrive drive;
            const int port = drive.port();
            (void)!::write(pipe[1], &port, sizeof port);
            ::close(pipe[1]);
            ::pause();
            ::_exit(0);
        }
        ::close(pipe[1]);
        if (::read(pipe[0], &port_, sizeof port_) != sizeof port_) {
            throw std::runtime_error("the fake Drive did not start");
        }
        ::close(pipe[0]);
    }
    ~DriveProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::vector<std::string> connectEntries() const {
        std::vector<std::string> entries;
        for (const char* host : {"www.googleapis.com", "oauth2.googleapis.com"}) {
            entries.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(port_));
        }
        return entries;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A signed-in account over a memory keyring, and its uploader.
struct SignedIn {
    explicit SignedIn(std::vector<std::string> connectTo) {
        CloudCurlTransport::Options options;
        options.certificateAuthorities = test::TestAuthority::shared().certificate().string();
        options.connectTo = std::move(connectTo);
        account = std::make_shared<GoogleDriveAccount>(secrets, std::make_shared<CloudCurlTransport>(options),
                                                       CloudUploadClock::system());
        account->importClient(R"({"installed":{"client_id":"1-bench.apps.googleusercontent.com"}})");
        connection = account->completeSignIn("code", "verifier", "http://127.0.0.1:1/oauth/callback");
        uploader = GoogleDriveUploader(account, secrets);
    }

    CloudUploadJob job() const {
        CloudUploadJob job;
        job.id = Uuid::random().text();
        job.meetingID = Uuid::random().text();
        job.destination = CloudStorageDestination::googleDrive;
        job.accountID = connection;
        return job;
    }

    std::shared_ptr<CloudKeyringStore> secrets = std::make_shared<CloudKeyringStore>(
        std::make_shared<MemorySecretStore>(), CloudKeyringStore::defaultService);
    std::shared_ptr<GoogleDriveAccount> account;
    std::string connection;
    GoogleDriveUploader uploader{nullptr, nullptr};
};

void Upload(benchmark::State& state) {
    const Package& package = Package::shared();
    DriveProcess drive;
    SignedIn signedIn(drive.connectEntries());
    // A first small session sets up TLS and the transport's buffers.
    {
        CloudUploadJob warm = signedIn.job();
        const fs::path small = package.scratch.path() / ("Mirvak-" + warm.meetingID + ".zip");
        std::ofstream(small, std::ios::binary) << std::string(1000, 'w');
        signedIn.uploader.upload({small, 1000, CloudPackageBuilder::sha256Hex(small)}, warm, [](auto&) {}, {});
        fs::remove(small);
    }
    const double readMBps = readRate(package.prepared.url);
    double seconds = 0;
    double peakAbove = 0;
    for (auto _ : state) {
        CloudUploadJob job = signedIn.job();
        const double rest = bench::residentMegabytes();
        resetPeak();
        const auto start = Clock::now();
        const CloudUploadReceipt receipt = signedIn.uploader.upload(
            package.prepared, job, [&](const CloudUploadCheckpoint& checkpoint) { job.checkpoint = checkpoint; },
            {});
        seconds += secondsSince(start);
        peakAbove = std::max(peakAbove, peakSinceResetMegabytes() - rest);
        benchmark::DoNotOptimize(receipt);
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["MBps"] = static_cast<double>(package.prepared.bytes) * static_cast<double>(state.iterations()) /
                             1e6 / seconds;
    state.counters["readMBps"] = readMBps;
    state.counters["peakMiBAboveRest"] = peakAbove;
}
BENCHMARK(Upload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void ResumeAfterDrop(benchmark::State& state) {
    const Package& package = Package::shared();
    test::FakeDrive drive;
    SignedIn signedIn(drive.connectEntries());
    double resentChunks = 0;
    for (auto _ : state) {
        const std::int64_t before = drive.chunkBytesReceived();
        for (int chunk = 0; chunk < 4; ++chunk) {
            drive.inject(test::FakeDrive::Kind::chunk, {});
        }
        drive.inject(test::FakeDrive::Kind::chunk, test::FakeDrive::Fault::dropping());
        CloudUploadJob job = signedIn.job();
        auto progress = [&](const CloudUploadCheckpoint& checkpoint) { job.checkpoint = checkpoint; };
        try {
            signedIn.uploader.upload(package.prepared, job, progress, {});
            state.SkipWithError("the dropped connection went unnoticed");
            return;
        } catch (const std::exception&) {
        }
        signedIn.uploader.upload(package.prepared, job, progress, {});
        const std::int64_t sent = drive.chunkBytesReceived() - before;
        resentChunks = std::max(resentChunks, static_cast<double>(sent - package.prepared.bytes) / kChunk);
    }
    state.counters["resentChunks"] = resentChunks;
}
BENCHMARK(ResumeAfterDrop)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace mirvak
