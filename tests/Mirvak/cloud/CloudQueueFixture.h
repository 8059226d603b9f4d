#pragma once

#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudUploadClock.h"
#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/CloudUploadQueue.h"
#include "Mirvak/cloud/CloudUploadSubscription.h"
#include "Mirvak/cloud/CloudUploading.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/cloud/CloudLibraryFixture.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// Every wait of these tests is for an event, bounded only so that a broken
// case fails instead of hanging; no bound is a claim about speed.
inline constexpr std::chrono::seconds eventBound{30};

// A clock the test moves by hand. `advance` moves the wall and the
// monotonic clock together and wakes every sleeper whose time has come.
class ManualCloudClock final : public CloudUploadClock {
public:
    Date now() const override {
        std::lock_guard lock(mutex_);
        return wall_;
    }
    double monotonicSeconds() const override {
        std::lock_guard lock(mutex_);
        return monotonic_;
    }
    bool sleep(double seconds, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        requested_.push_back(seconds);
        const double deadline = monotonic_ + seconds;
        ++sleepers_;
        changed_.notify_all();
        const bool due = changed_.wait(lock, stop, [&] { return monotonic_ >= deadline; });
        --sleepers_;
        return due;
    }

    void advance(double seconds) {
        {
            std::lock_guard lock(mutex_);
            wall_.secondsSince1970 += seconds;
            monotonic_ += seconds;
        }
        changed_.notify_all();
    }
    // Waits until some thread sleeps on this clock.
    bool waitForSleeper() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, eventBound, [&] { return sleepers_ > 0; });
    }
    // The length of every sleep asked for so far.
    std::vector<double> requestedSleeps() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Date wall_ = Date::fromReferenceSeconds(730000000.0);
    double monotonic_ = 1000;
    int sleepers_ = 0;
    std::vector<double> requested_;
};

// A one-shot event an uploader can wait on while also answering to a stop.
class Latch {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // True once open; false when `stop` came first (or the bound passed).
    bool wait(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, stop, eventBound, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
};

// What one call of the scripted uploader does, in order: opens `started`;
// waits for `hold` (a stop ends the wait: the call then fails with
// `CancellationError`, unless `holdIgnoresStop`); sends `reports` (or what
// `reportsFor` makes of the package's size), calling `afterReport` with
// the index of each one sent; then fails with `failure` or returns a
// receipt with the file id `fileID`.
struct UploadScript {
    std::shared_ptr<Latch> started;
    std::shared_ptr<Latch> hold;
    bool holdIgnoresStop = false;
    std::vector<CloudUploadCheckpoint> reports;
    std::function<std::vector<CloudUploadCheckpoint>(std::int64_t bytes)> reportsFor;
    std::function<void(std::size_t)> afterReport;
    std::exception_ptr failure;
    std::string fileID = "drive-file";
};

// An uploader that follows scripts, one per call; once they are used up
// every call succeeds at once. It keeps what each call was given.
class ScriptedUploader final : public CloudUploading {
public:
    struct Call {
        CloudPreparedPackage package;
        CloudUploadJob job;
    };

    void push(UploadScript script) {
        std::lock_guard lock(mutex_);
        scripts_.push_back(std::move(script));
    }

    CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                              const Progress& progress, std::stop_token stop) override {
        UploadScript script;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({package, job});
            if (!scripts_.empty()) {
                script = std::move(scripts_.front());
                scripts_.pop_front();
            }
        }
        if (script.started) {
            script.started->open();
        }
        if (script.hold) {
            const bool opened = script.hold->wait(script.holdIgnoresStop ? std::stop_token() : stop);
            if (!opened && stop.stop_requested()) {
                throw CancellationError();
            }
        }
        if (script.reportsFor) {
            script.reports = script.reportsFor(package.bytes);
        }
        for (std::size_t index = 0; index < script.reports.size(); ++index) {
            progress(script.reports[index]);
            if (script.afterReport) {
                script.afterReport(index);
            }
        }
        if (script.failure) {
            std::rethrow_exception(script.failure);
        }
        return {script.fileID, std::nullopt};
    }

    void discardPartial(const CloudUploadJob& job) noexcept override {
        std::lock_guard lock(mutex_);
        discarded_.push_back(job.id);
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> discarded() const {
        std::lock_guard lock(mutex_);
        return discarded_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<UploadScript> scripts_;
    std::vector<Call> calls_;
    std::vector<std::string> discarded_;
};

// Another uploader with every progress report passed through `onReport`,
// which forwards it (or not) itself.
class InterceptingUploader final : public CloudUploading {
public:
    using OnReport = std::function<void(const CloudUploadCheckpoint&, const CloudPreparedPackage&,
                                        const Progress& forward, const std::stop_token&)>;

    InterceptingUploader(std::shared_ptr<CloudUploading> inner, OnReport onReport)
        : inner_(std::move(inner)), onReport_(std::move(onReport)) {}

    CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                              const Progress& progress, std::stop_token stop) override {
        return inner_->upload(
            package, job, [&](const CloudUploadCheckpoint& report) { onReport_(report, package, progress, stop); },
            stop);
    }
    void discardPartial(const CloudUploadJob& job) noexcept override { inner_->discardPartial(job); }

private:
    std::shared_ptr<CloudUploading> inner_;
    OnReport onReport_;
};

// Every snapshot a queue publishes, in order: the wake takes each one as it
// lands, on the queue's executor.
class SnapshotLog {
public:
    using Predicate = std::function<bool(const CloudUploadSnapshot&)>;

    void subscribe(CloudUploadQueue& queue) {
        auto subscription = queue.subscribe([this] { takeOne(); }).get();
        {
            std::lock_guard lock(mutex_);
            subscription_ = std::move(subscription);
        }
        takeOne();
    }
    void unsubscribe() {
        std::lock_guard lock(mutex_);
        subscription_.reset();
    }

    std::vector<std::shared_ptr<const CloudUploadSnapshot>> all() const {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }
    std::shared_ptr<const CloudUploadSnapshot> latest() const {
        std::lock_guard lock(mutex_);
        return snapshots_.empty() ? nullptr : snapshots_.back();
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return snapshots_.size();
    }
    // Waits until the latest snapshot satisfies `holds`.
    bool waitFor(const Predicate& holds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, eventBound,
                                 [&] { return !snapshots_.empty() && holds(*snapshots_.back()); });
    }

private:
    void takeOne() {
        std::shared_ptr<CloudUploadSubscription> subscription;
        {
            std::lock_guard lock(mutex_);
            subscription = subscription_;
        }
        if (!subscription) {
            return; // the first wake can come before `subscribe` returned; its snapshot waits in the slot
        }
        if (auto snapshot = subscription->take()) {
            {
                std::lock_guard lock(mutex_);
                snapshots_.push_back(std::move(snapshot));
            }
            changed_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<CloudUploadSubscription> subscription_;
    std::vector<std::shared_ptr<const CloudUploadSnapshot>> snapshots_;
};

// The job of `id` in a state, or null.
inline const CloudUploadJob* jobIn(const CloudUploadState& state, const std::string& id) {
    for (const CloudUploadJob& job : state.jobs) {
        if (job.id == id) {
            return &job;
        }
    }
    return nullptr;
}

inline std::function<bool(const CloudUploadSnapshot&)> jobIs(std::string id, CloudUploadPhase phase) {
    return [id = std::move(id), phase](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, id);
        return job && job->phase == phase;
    };
}

// The text a failed future carries: a `mirvak::Error`'s description,
// "cancelled", or "(no failure)".
template <class T>
std::string failureOf(std::future<T> future) {
    try {
        future.get();
    } catch (const CancellationError&) {
        return "cancelled";
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

// A library with meetings, a synced folder beside it, the queue file where
// the application keeps it for such a library, a hand-moved clock and a
// scripted uploader for each destination.
class CloudQueueFixture : public ::testing::Test {
public:
    CloudQueueFixture() { std::filesystem::create_directories(syncedFolder()); }
    ~CloudQueueFixture() override {
        log.unsubscribe();
        queue.reset();
    }

    std::filesystem::path syncedFolder() const { return library.folder.path() / "Synced"; }
    std::filesystem::path stateFile() const {
        return Archive::supportRoot(library.root()) / "CloudUploads" / "queue.json";
    }
    std::filesystem::path packageFolder(const std::string& jobID) const { return library.cache() / jobID; }

    CloudUploadQueue& makeQueue(std::optional<CloudUploadQueue::Providers> providers = std::nullopt) {
        if (!providers) {
            providers = CloudUploadQueue::Providers{{CloudStorageDestination::iCloudDrive, folderUploader},
                                                    {CloudStorageDestination::googleDrive, driveUploader}};
        }
        // The previous queue's drain ends before the new one reads the file.
        queue.reset();
        queue = std::make_unique<CloudUploadQueue>(stateFile(), builder, std::move(*providers),
                                                   std::vector<double>{5, 30, 120}, clock);
        return *queue;
    }

    // A meeting of the library with a small segment and a transcript.
    std::pair<std::filesystem::path, Meeting> addMeeting(SessionState state = SessionState::finalized) {
        return library.addMeeting(state);
    }

    // The synced folder chosen (not yet approved).
    void chooseFolder() {
        queue->setFolder(CloudFolderBookmark::make(syncedFolder()), "Synced").get();
    }
    std::string bookmark() const { return CloudFolderBookmark::make(syncedFolder()); }

    // Enqueues and returns the new job's id (the job added last).
    std::string enqueue(const std::filesystem::path& folder, const Meeting& meeting,
                        CloudStorageDestination destination, std::optional<std::string> account, bool approve) {
        queue->enqueue(folder, meeting.id(), meeting.title(), destination, std::move(account), approve).get();
        return lastJobID();
    }
    std::string lastJobID() const {
        const CloudUploadState state = CloudUploadState::decode(readFile(stateFile()));
        return state.jobs.empty() ? std::string() : state.jobs.back().id;
    }
    CloudUploadState onDisk() const { return CloudUploadState::decode(readFile(stateFile())); }

    CloudLibrary library;
    std::shared_ptr<ManualCloudClock> clock = std::make_shared<ManualCloudClock>();
    std::shared_ptr<ScriptedUploader> folderUploader = std::make_shared<ScriptedUploader>();
    std::shared_ptr<ScriptedUploader> driveUploader = std::make_shared<ScriptedUploader>();
    std::atomic<int> prepared{0};
    std::shared_ptr<CloudPackageBuilder> builder = std::make_shared<CloudPackageBuilder>(
        library.root(), library.cache(), CloudPackageBuilder::Hooks{[this] { ++prepared; }, {}});
    std::unique_ptr<CloudUploadQueue> queue;
    SnapshotLog log;
};

} // namespace mirvak::test
