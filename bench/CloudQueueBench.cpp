// The cloud upload queue's writes and its automatic pass.
//
// - Persist: one write of a queue holding 20,000 jobs and 20,000 meeting
//   keys (encoding, atomic replacement with fsync, the snapshot); reported,
//   with the file's size as counter "bytes".
// - BytesPerGiBUploaded: a real 1 GiB copy into a synced folder through the
//   queue, whose file holds 20,000 other jobs. Counters: "writes" (every
//   publication is one write of the whole file), "seconds" of the upload,
//   "bytesPerGiB" written to the queue file, and "budgetPerGiB" = (seconds
//   + 4) × the file's size: the goal is bytesPerGiB below it (one write per
//   second of upload plus the writes of the attempt's start and end).
// - AutomaticPass: a pass over 10,000 finalized entries whose keys exist;
//   goal under 10 ms. Counter "writes" (goal: 0).
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudUploadQueue.h"
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Uuid.h"
#include "bench/support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Sizes both the jobs and the automatic keys, as bigState adds one of each per turn.
constexpr int kJobs = 20'000;
constexpr int kEntries = 10'000;

// A state as a library with many finished backups would have it.
CloudUploadState bigState(const fs::path& synced) {
    CloudUploadState state;
    state.folderBookmark = CloudFolderBookmark::make(synced);
    state.folderName = "Synced";
    state.folderConsent = true;
    state.googleConsentAccountID = "account";
    for (int index = 0; index < kJobs; ++index) {
        CloudUploadJob job;
        job.id = Uuid::random().text();
        job.meetingID = Uuid::random().text();
        job.meetingTitle = "Weekly planning meeting " + std::to_string(index);
        job.source = synced.parent_path() / "Mirvak" / "2024" / "03" / "05" / ("20240305-101507_" + job.meetingID);
        // Even indexes go to the synced folder and odd ones to Google Drive, so 20,000 jobs split
        // into 10,000 of each.
        job.destination = index % 2 ? CloudStorageDestination::googleDrive : CloudStorageDestination::iCloudDrive;
        // Each job gets the fields of its own destination: a bookmark and a file path for the
        // folder, an account and a remote id for Drive. Exactly one of the receipt's two optionals
        // is filled.
        if (job.destination == CloudStorageDestination::iCloudDrive) {
            job.folderBookmark = state.folderBookmark;
            job.receipt = CloudUploadReceipt{std::nullopt, synced / ("Mirvak-" + job.meetingID + "-" + job.id + ".zip")};
        } else {
            job.accountID = "account";
            job.receipt = CloudUploadReceipt{"1AbCdEfGhIjKlMnOpQrStUvWxYz" + std::to_string(index), std::nullopt};
            job.checkpoint.remoteID = "https://www.googleapis.com/upload/drive/v3/files?upload_id=" + job.id;
        }
        // The half second in the step puts fractional times into the encoded file: job 1 is
        // created at 1,700,000,060.5 and the last, 19,999, at 1,701,209,939.5.
        job.createdAt = Date{1'700'000'000.0 + index * 60.5};
        // Every stored job is already uploaded, so the one BytesPerGiBUploaded enqueues is the
        // only unfinished job in its queue.
        job.phase = CloudUploadPhase::uploaded;
        job.checkpoint.uploadedBytes = 123'456'789;
        job.attempts = 1;
        state.jobs.push_back(std::move(job));
        // The meeting id is read from the stored element because job was moved from one line
        // earlier. The prefix is iCloudDrive for Drive jobs too, which gives one key per job.
        state.automaticMeetingKeys.insert("iCloudDrive:" + state.jobs.back().meetingID);
    }
    return state;
}

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so a caller may measure
    // the file or hand it to a queue at once.
    std::ofstream(file, std::ios::binary) << text;
}

void Persist(benchmark::State& state) {
    // Declared first and therefore destroyed last, after the builder and the queue whose paths lie
    // inside it.
    bench::ScratchFolder folder("mirvak-cloud-persist");
    fs::create_directories(folder.path() / "Synced");
    const fs::path file = folder.path() / "CloudUploads" / "queue.json";
    writeText(file, bigState(folder.path() / "Synced").encode());
    auto builder = std::make_shared<CloudPackageBuilder>(folder.path() / "Mirvak", folder.path() / "Packages");
    CloudUploadQueue queue(file, builder, {});
    queue.setAutomatic(CloudStorageDestination::googleDrive, false, {}).get(); // loads
    for (auto _ : state) {
        // Waiting on the future keeps the whole call within the measured iteration and lets no two
        // calls overlap.
        queue.setAutomatic(CloudStorageDestination::googleDrive, false, {}).get();
    }
    // Measured after the loop, so this is the file as the queue left it, not the text written
    // above.
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(Persist)->Unit(benchmark::kMillisecond)->Iterations(20);

// Fills the string with pseudorandom words from a fixed seed, so each run copies the same bytes. A
// size that is no multiple of 8 keeps zeros at its end: with 20, two words are written and 4 bytes
// stay zero.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::mt19937_64 random(7);
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t word = random();
        bytes.replace(at, 8, reinterpret_cast<const char*>(&word), 8);
    }
    return bytes;
}

void BytesPerGiBUploaded(benchmark::State& state) {
    bench::ScratchFolder folder("mirvak-cloud-upload");
    const fs::path root = folder.path() / "Mirvak";
    const fs::path synced = folder.path() / "Synced";
    fs::create_directories(synced);
    const Archive archive(root);
    Meeting meeting("Large", 1000, {});
    // Set before create, so that the meeting handed to the archive is already finalized.
    meeting.state = SessionState::finalized;
    const fs::path meetingFolder = archive.create(meeting);
    {
        // The enclosing block closes the segment, flushing its buffer, before a queue starts to
        // copy it.
        std::ofstream segment(meetingFolder / "segment.mov", std::ios::binary);
        const std::string chunk = noise(64 << 20);
        // 16 parts of 64 MiB make the 1 GiB, with only one part held in memory.
        for (int part = 0; part < 16; ++part) {
            segment << chunk;
        }
    }
    const fs::path file = folder.path() / "CloudUploads" / "queue.json";
    writeText(file, bigState(synced).encode());
    // Taken before the new job joins the file; the counters below use it as the cost of one write.
    const auto fileBytes = static_cast<double>(fs::file_size(file));

    for (auto _ : state) {
        auto builder = std::make_shared<CloudPackageBuilder>(root, folder.path() / "CloudUploads" / "Packages");
        CloudUploadQueue queue(file, builder,
                               {{CloudStorageDestination::iCloudDrive, std::make_shared<SyncedFolderUploader>(root)}});
        std::mutex mutex;
        std::condition_variable changed;
        int uploadingWrites = 0;
        bool done = false;
        std::chrono::steady_clock::time_point firstUploading{};
        std::chrono::steady_clock::time_point finished{};
        std::shared_ptr<CloudUploadSubscription> subscription;
        std::string jobID;
        // Drains the subscription and follows the enqueued job. It is passed to the queue and also
        // called directly below, so the counters, the times, jobID and subscription are touched
        // under the mutex.
        auto wake = [&] {
            std::lock_guard lock(mutex);
            // subscribe may call back before its result has been stored here; there is nothing to
            // take from yet.
            if (!subscription) {
                return;
            }
            while (auto snapshot = subscription->take()) {
                // A newly enqueued job is expected at the end of the list; the id check below
                // discards a snapshot that ends in another one.
                const CloudUploadJob& last = snapshot->state.jobs.back();
                if (last.id != jobID) {
                    continue;
                }
                if (last.phase == CloudUploadPhase::uploading) {
                    // The first uploading snapshot starts the clock and counts as a write as well.
                    if (uploadingWrites++ == 0) {
                        firstUploading = std::chrono::steady_clock::now();
                    }
                } else if (last.phase == CloudUploadPhase::uploaded && !done) {
                    // Set once, so a later snapshot of the uploaded job can't move the finish
                    // time.
                    done = true;
                    finished = std::chrono::steady_clock::now();
                    changed.notify_all();
                }
            }
        };
        queue.setAutomatic(CloudStorageDestination::googleDrive, false, {}).get(); // loads
        {
            // The wait for subscribe comes before the lock: wake takes the same mutex, and a
            // callback during the wait would block if it were held here.
            auto made = queue.subscribe(wake).get();
            std::lock_guard lock(mutex);
            subscription = made;
            (void)subscription->take();
        }
        queue.enqueue(meetingFolder, meeting.id(), "Large", CloudStorageDestination::iCloudDrive, std::nullopt, false)
            .get();
        {
            // The new job's id is read back from the queue file, where it is the last job. Only
            // the assignment needs the lock, since wake compares against jobID.
            std::ifstream input(file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
            std::lock_guard lock(mutex);
            jobID = CloudUploadState::decode(text).jobs.back().id;
        }
        wake(); // whatever arrived before the id was known is of no interest
        std::unique_lock lock(mutex);
        // The predicate covers an upload that finished before this wait began, as well as spurious
        // wakeups.
        changed.wait(lock, [&] { return done; });
        // Runs from the first uploading snapshot to the first uploaded one; whatever the queue
        // does before that is left out.
        const double seconds = std::chrono::duration<double>(finished - firstUploading).count();
        state.counters["writes"] = uploadingWrites;
        state.counters["seconds"] = seconds;
        state.counters["bytesPerGiB"] = uploadingWrites * fileBytes;
        // With 12 uploading snapshots in 10 seconds, bytesPerGiB is 12 file sizes and the budget
        // 14, so the goal is met.
        state.counters["budgetPerGiB"] = (seconds + 4) * fileBytes;
        // Released before shutdown, because a callback during it needs the mutex and would
        // otherwise wait on this thread.
        lock.unlock();
        queue.shutdown().get();
        // Clears the uploaded copy, so that a further iteration would start with an empty synced
        // folder.
        for (const auto& entry : fs::directory_iterator(synced)) {
            fs::remove(entry.path());
        }
    }
}
BENCHMARK(BytesPerGiBUploaded)->Unit(benchmark::kSecond)->Iterations(1);

void AutomaticPass(benchmark::State& state) {
    bench::ScratchFolder folder("mirvak-cloud-automatic");
    fs::create_directories(folder.path() / "Synced");
    CloudUploadState stored;
    stored.folderBookmark = CloudFolderBookmark::make(folder.path() / "Synced");
    stored.folderConsent = true;
    stored.automaticDestinations = {CloudStorageDestination::iCloudDrive};
    std::vector<ArchiveEntry> entries;
    for (int index = 0; index < kEntries; ++index) {
        Meeting meeting("Meeting " + std::to_string(index), 1000, {});
        meeting.state = SessionState::finalized;
        // Key and entry come from the same meeting, so each entry handed to the pass finds its key
        // stored and no job is due.
        stored.automaticMeetingKeys.insert("iCloudDrive:" + meeting.id());
        entries.emplace_back(folder.path() / "Mirvak" / meeting.id(), meeting);
    }
    const fs::path file = folder.path() / "CloudUploads" / "queue.json";
    writeText(file, stored.encode());
    auto builder = std::make_shared<CloudPackageBuilder>(folder.path() / "Mirvak", folder.path() / "Packages");
    CloudUploadQueue queue(file, builder, {});
    queue.setAutomatic(CloudStorageDestination::googleDrive, false, {}).get(); // loads
    // Taken after the loading call, so a write made by that call isn't counted against the pass.
    const auto written = fs::last_write_time(file);
    int writes = 0;
    for (auto _ : state) {
        // The caller hands its list over; copying it is not the pass.
        state.PauseTiming();
        // The call below moves the list away, so each iteration needs a fresh one.
        std::vector<ArchiveEntry> handed = entries;
        state.ResumeTiming();
        queue.enqueueAutomatic(std::move(handed), std::nullopt).get();
        writes += fs::last_write_time(file) != written;
    }
    state.counters["writes"] = writes;
}
BENCHMARK(AutomaticPass)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
