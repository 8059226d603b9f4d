#include "Mirvak/cloud/CloudUploadQueue.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

const char* const unreadableQueue =
    "The saved cloud queue could not be read safely. No uploads will run. Keep the queue file and contact support.";
const char* const invalidMeeting = "The meeting identity is invalid.";
const char* const chooseFolder = "Choose a synced folder in Settings first.";
const char* const approveFolder = "Approve the first synced folder upload before copying any meeting.";
const char* const approveGoogle = "Approve the first Google Drive upload before sending any meeting.";
const char* const approveManual = "Approve a manual upload to this destination before enabling automatic backup.";
const char* const cannotRetry = "Reconnect the destination and upload a new copy before retrying.";
const char* const folderChanged = "The backup folder changed. Upload a new copy to the selected folder.";
const char* const googleDisconnected = "Google Drive was disconnected. Connect and upload a new copy.";

std::shared_future<void> readyFuture() {
    std::promise<void> promise;
    promise.set_value();
    return promise.get_future().share();
}

// Makes every missing folder of `folder` with mode 0700 (as the umask lets
// it); folders that exist are left as they are.
void makeFolders(const fs::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            throw PosixError(ENOTDIR, folder.string(), "Create the cloud queue folder");
        }
        return;
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        makeFolders(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw PosixError(errno, folder.string(), "Create the cloud queue folder");
    }
}

std::string automaticKey(CloudStorageDestination destination, const std::string& meetingID) {
    return toString(destination) + ":" + meetingID;
}

} // namespace

CloudUploadQueue::CloudUploadQueue(fs::path stateFile, std::shared_ptr<const CloudPackageBuilder> builder,
                                   Providers providers, std::vector<double> retryDelays,
                                   std::shared_ptr<CloudUploadClock> clock)
    : stateFile_(std::move(stateFile)),
      builder_(std::move(builder)),
      providers_(std::move(providers)),
      retryDelays_(std::move(retryDelays)),
      clock_(std::move(clock)),
      generation_(Uuid::random()),
      newestDrainEnded_(readyFuture()) {}

CloudUploadQueue::~CloudUploadQueue() {
    // No drain starts any more; the running one is told to stop and joined
    // (it joins its predecessors itself). Then the pool answers whatever
    // waits in it, with the executor still there.
    std::jthread newest;
    try {
        newest = onExecutor([this] {
            closing_ = true;
            stopDrain();
            return std::move(newestDrain_);
        });
    } catch (...) {
        // The executor refused: nothing left to stop.
    }
    if (newest.joinable()) {
        newest.join();
    }
    waits_.shutDown();
}

template <class R, class F>
std::future<R> CloudUploadQueue::offExecutor(F work) {
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> future = promise->get_future();
    waits_.submit([promise, work = std::move(work)](std::stop_token) mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

// --- Loading, writing, publishing --------------------------------------------

bool CloudUploadQueue::sameStamp(const FileStamp& a, const FileStamp& b) {
    const auto same = [](const timespec& x, const timespec& y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
           same(a.changed, b.changed);
}

CloudUploadQueue::FileStamp CloudUploadQueue::stampOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

void CloudUploadQueue::lockState(bool creating) {
    if (stateLock_) {
        return;
    }
    const fs::path folder = stateFile_.parent_path();
    if (creating) {
        makeFolders(folder);
    }
    try {
        stateLock_.emplace(folder);
    } catch (const PosixError& error) {
        if (creating || (error.code() != ENOENT && error.code() != ENOTDIR)) {
            throw;
        }
        // No folder, so no file: the initial state, with nothing to lock.
    }
}

void CloudUploadQueue::loadIfNeeded(bool creating) {
    if (loaded_ && storageProblem_) {
        throw CloudUploadError::invalid(*storageProblem_);
    }
    lockState(creating);
    if (loaded_) {
        readStateFile(false); // what another process wrote meanwhile, if anything
        return;
    }
    // Once only, whatever comes of it: a file that could not be read is not
    // tried again in this process.
    loaded_ = true;
    if (stateLock_) {
        removeKilledWritersTemporaries();
    }
    readStateFile(true);
    if (!stamp_) {
        return; // no file yet: the initial state, nothing written
    }
    // Jobs left active by a drain that is no more: unless another process
    // drains now, no upload can be under way while the file is being read.
    try {
        if (claimDrain()) {
            drainClaim_.reset();
            persist();
        }
    } catch (...) {
        drainClaim_.reset();
        storageProblem_ = unreadableQueue;
        throw CloudUploadError::invalid(unreadableQueue);
    }
}

void CloudUploadQueue::readStateFile(bool first) {
    struct stat status {};
    if (::lstat(stateFile_.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        // None yet (or removed by hand): what this process holds stands, and
        // its next write makes the file again.
        return;
    }
    if (stamp_ && sameStamp(*stamp_, stampOf(status))) {
        return;
    }
    if (!first && !S_ISREG(status.st_mode)) {
        // No writer of the queue puts anything but a whole file there: what
        // this process holds stands, and its next write says what failed.
        return;
    }
    try {
        std::optional<FileDescriptor> file =
            openRegularFile(AT_FDCWD, stateFile_, O_RDONLY | O_CLOEXEC, stateFile_.string(), "Read the cloud queue");
        if (!file) {
            throw PosixError(EINVAL, stateFile_.string(), "Read the cloud queue");
        }
        struct stat opened {};
        if (::fstat(file->get(), &opened) != 0) {
            throw PosixError(errno, stateFile_.string(), "Read the cloud queue");
        }
        const std::string text = readDocumentFromDescriptor(file->get(), documentLimits::document,
                                                            stateFile_.string(), "Read the cloud queue");
        state_ = CloudUploadState::decode(text);
        stamp_ = stampOf(opened);
        stampedFile_ = std::move(*file);
    } catch (...) {
        storageProblem_ = unreadableQueue;
        throw CloudUploadError::invalid(unreadableQueue);
    }
    if (!subscribers_.empty()) {
        publish();
    }
}

void CloudUploadQueue::removeKilledWritersTemporaries() {
    // Every write of the queue file happens under the state's lock, which
    // this job holds: a temporary file in the folder now belongs to no live
    // writer. The folder holds no other file written through a temporary.
    const FileDescriptor folder(::open(stateFile_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return;
    }
    std::vector<std::string> names;
    try {
        names = folderEntryNames(folder.get(), stateFile_.parent_path().string(), "List the cloud queue folder");
    } catch (const PosixError&) {
        return; // nothing to remove that can be seen
    }
    for (const std::string& name : names) {
        struct stat status {};
        if (isAtomicTemporaryName(name) && ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            // A failure leaves the file for the next start.
            (void)::unlinkat(folder.get(), name.c_str(), 0);
        }
    }
}

bool CloudUploadQueue::claimDrain() {
    if (drainClaim_) {
        return true;
    }
    const fs::path file = stateFile_.parent_path() / "drain.lock";
    FileDescriptor claim(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!claim) {
        throw PosixError(errno, file.string(), "Claim the cloud queue");
    }
    while (::flock(claim.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return false;
        }
        if (errno != EINTR) {
            throw PosixError(errno, file.string(), "Claim the cloud queue");
        }
    }
    drainClaim_ = std::move(claim);
    resetActiveJobs();
    return true;
}

void CloudUploadQueue::resetActiveJobs() {
    for (CloudUploadJob& job : state_.jobs) {
        if (job.phase == CloudUploadPhase::preparing || job.phase == CloudUploadPhase::uploading) {
            job.phase = CloudUploadPhase::pending;
        }
    }
}

void CloudUploadQueue::persist() {
    // A job that found no folder holds no lock yet.
    lockState(true);
    writeFileAtomically(stateFile_, state_.encode(), 0600);
    if (::chmod(stateFile_.c_str(), 0600) != 0) {
        throw PosixError(errno, stateFile_.string(), "Protect the cloud queue");
    }
    // What was just written, held open so that its stamp stays its own.
    std::optional<FileDescriptor> written =
        openRegularFile(AT_FDCWD, stateFile_, O_RDONLY | O_CLOEXEC, stateFile_.string(), "Read the cloud queue");
    struct stat status {};
    if (written && ::fstat(written->get(), &status) == 0) {
        stamp_ = stampOf(status);
        stampedFile_ = std::move(*written);
    }
    publish();
}

void CloudUploadQueue::publish() {
    std::erase_if(subscribers_, [](const std::weak_ptr<CloudUploadSubscription>& subscriber) {
        return subscriber.expired();
    });
    if (subscribers_.empty()) {
        return;
    }
    // One copy of the state, shared by every subscriber.
    const auto snapshot = std::make_shared<const CloudUploadSnapshot>(CloudUploadSnapshot{state_, storageProblem_});
    for (const std::weak_ptr<CloudUploadSubscription>& weak : subscribers_) {
        if (const std::shared_ptr<CloudUploadSubscription> subscriber = weak.lock()) {
            try {
                subscriber->deliver(snapshot);
            } catch (...) {
                // The state is written; a subscriber's failing wake is its
                // own affair and no failure of the write.
            }
        }
    }
}

// --- The drain's start and stop ------------------------------------------------

std::shared_future<void> CloudUploadQueue::stopDrain() {
    generation_ = Uuid::random();
    if (drain_) {
        drain_->request_stop();
        drain_.reset();
    }
    // Only this process's drain has active jobs of its own; those of
    // another process's drain are its business.
    if (drainClaim_) {
        resetActiveJobs();
    }
    return newestDrainEnded_;
}

void CloudUploadQueue::startDrainIfNeeded() {
    if (drain_ || storageProblem_ || closing_) {
        return;
    }
    auto ended = std::make_shared<std::promise<void>>();
    newestDrainEnded_ = ended->get_future().share();
    std::jthread previous = std::move(newestDrain_);
    newestDrain_ = std::jthread(
        [this, generation = generation_, previous = std::move(previous), ended](std::stop_token stop) mutable {
            // Never two drains at a destination at once.
            if (previous.joinable()) {
                previous.join();
            }
            runDrain(generation, std::move(stop));
            ended->set_value();
        });
    drain_ = newestDrain_.get_stop_source();
}

bool CloudUploadQueue::matchesCurrentDestination(const CloudUploadJob& job) const {
    switch (job.destination) {
    case CloudStorageDestination::iCloudDrive:
        return state_.folderConsent && job.folderBookmark == state_.folderBookmark;
    case CloudStorageDestination::googleDrive:
        return job.accountID && state_.googleConsentAccountID && *job.accountID == *state_.googleConsentAccountID;
    }
    return false;
}

std::shared_ptr<CloudUploading> CloudUploadQueue::uploaderFor(CloudStorageDestination destination) const {
    const auto found = providers_.find(destination);
    return found == providers_.end() ? nullptr : found->second;
}

// --- Subscribing ----------------------------------------------------------------

std::future<std::shared_ptr<CloudUploadSubscription>> CloudUploadQueue::subscribe(std::function<void()> wake) {
    return submit([this, wake = std::move(wake)]() mutable {
        loadIfNeeded(false);
        // The first snapshot waits in the slot without a wake: the
        // subscriber takes it once it holds the subscription.
        auto subscription = std::make_shared<CloudUploadSubscription>(
            std::move(wake), std::make_shared<const CloudUploadSnapshot>(CloudUploadSnapshot{state_, storageProblem_}));
        subscribers_.push_back(subscription);
        startDrainIfNeeded();
        return subscription;
    });
}

// --- Requests -------------------------------------------------------------------

std::future<void> CloudUploadQueue::enqueue(fs::path source, std::string meetingID, std::string title,
                                            CloudStorageDestination destination,
                                            std::optional<std::string> accountID, bool approve,
                                            std::stop_token stop) {
    return offExecutor<void>([this, source = std::move(source), meetingID = std::move(meetingID),
                              title = std::move(title), destination, accountID = std::move(accountID), approve,
                              stop = std::move(stop)] {
        enqueueSteps(source, meetingID, title, destination, accountID, approve, stop);
    });
}

void CloudUploadQueue::enqueueSteps(const fs::path& source, const std::string& meetingID, const std::string& title,
                                    CloudStorageDestination destination,
                                    const std::optional<std::string>& accountID, bool approve,
                                    const std::stop_token& stop) {
    onExecutor([&] {
        loadIfNeeded();
        if (!Uuid::parse(meetingID)) {
            throw CloudUploadError::invalid(invalidMeeting);
        }
    });
    // The check reads the meeting folder; other operations go on meanwhile.
    builder_->validate(source, meetingID);
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    onExecutor([&] {
        loadIfNeeded();
        acceptRequest(source, meetingID, title, destination, accountID, approve);
    });
}

void CloudUploadQueue::acceptRequest(const fs::path& source, const std::string& meetingID, const std::string& title,
                                     CloudStorageDestination destination,
                                     const std::optional<std::string>& accountID, bool approve) {
    bool consentChanged = false;
    switch (destination) {
    case CloudStorageDestination::iCloudDrive:
        if (!state_.folderBookmark) {
            throw CloudUploadError::invalid(chooseFolder);
        }
        if (approve) {
            consentChanged = !state_.folderConsent;
            state_.folderConsent = true;
        } else if (!state_.folderConsent) {
            throw CloudUploadError::invalid(approveFolder);
        }
        break;
    case CloudStorageDestination::googleDrive:
        if (!accountID) {
            throw CloudUploadError::reconnect();
        }
        if (approve) {
            consentChanged = state_.googleConsentAccountID != accountID;
            state_.googleConsentAccountID = accountID;
        } else if (state_.googleConsentAccountID != accountID) {
            throw CloudUploadError::invalid(approveGoogle);
        }
        break;
    }

    const bool duplicate = std::any_of(state_.jobs.begin(), state_.jobs.end(), [&](const CloudUploadJob& job) {
        return job.meetingID == meetingID && job.destination == destination && isActive(job.phase) &&
               job.accountID == accountID;
    });
    if (duplicate) {
        // The approval is the user's answer all the same: kept on disk, so
        // that the next request does not ask again.
        if (consentChanged) {
            persist();
        }
        return;
    }

    CloudUploadJob job;
    job.id = Uuid::random().text();
    job.meetingID = meetingID;
    job.meetingTitle = title;
    job.source = source;
    job.destination = destination;
    if (destination == CloudStorageDestination::iCloudDrive) {
        job.folderBookmark = state_.folderBookmark;
    }
    job.accountID = accountID;
    job.createdAt = clock_->now();
    state_.jobs.push_back(std::move(job));
    persist();
    startDrainIfNeeded();
}

std::future<void> CloudUploadQueue::setAutomatic(CloudStorageDestination destination, bool enabled,
                                                 std::vector<std::string> existingMeetingIDs) {
    return submit([this, destination, enabled, existingMeetingIDs = std::move(existingMeetingIDs)] {
        loadIfNeeded();
        if (!enabled) {
            state_.automaticDestinations.erase(destination);
            persist();
            return;
        }
        const bool consented = destination == CloudStorageDestination::iCloudDrive
                                   ? state_.folderConsent && state_.folderBookmark.has_value()
                                   : state_.googleConsentAccountID.has_value();
        if (!consented) {
            throw CloudUploadError::invalid(approveManual);
        }
        state_.automaticDestinations.insert(destination);
        for (const std::string& meetingID : existingMeetingIDs) {
            state_.automaticMeetingKeys.insert(automaticKey(destination, meetingID));
        }
        persist();
    });
}

std::future<void> CloudUploadQueue::enqueueAutomatic(std::vector<ArchiveEntry> entries,
                                                     std::optional<std::string> accountID, std::stop_token stop) {
    return offExecutor<void>([this, entries = std::move(entries), accountID = std::move(accountID),
                              stop = std::move(stop)] {
        onExecutor([this] { loadIfNeeded(); });
        std::exception_ptr firstFailure;
        AutomaticCursor cursor;
        for (;;) {
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            const AutomaticFind found = onExecutor([&] {
                loadIfNeeded();
                return findAutomatic(entries, cursor);
            });
            if (found.failure && !firstFailure) {
                firstFailure = found.failure;
            }
            if (!found.entry) {
                if (found.failure) {
                    continue; // a key could not be written; the scan goes on where it stopped
                }
                break;
            }
            const ArchiveEntry& entry = entries[*found.entry];
            const std::string& meetingID = entry.meeting.id();
            try {
                enqueueSteps(entry.directory, meetingID, entry.displayTitle(), found.destination,
                             found.destination == CloudStorageDestination::googleDrive ? accountID : std::nullopt,
                             false, stop);
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // This pair gets no key and is met again by the next pass;
                // the meetings after it are not held back.
                if (!firstFailure) {
                    firstFailure = std::current_exception();
                }
                continue;
            }
            try {
                onExecutor([&] {
                    loadIfNeeded();
                    state_.automaticMeetingKeys.insert(automaticKey(found.destination, meetingID));
                    persist();
                });
            } catch (...) {
                if (!firstFailure) {
                    firstFailure = std::current_exception();
                }
            }
        }
        if (firstFailure) {
            std::rethrow_exception(firstFailure);
        }
    });
}

CloudUploadQueue::AutomaticFind CloudUploadQueue::findAutomatic(const std::vector<ArchiveEntry>& entries,
                                                                AutomaticCursor& cursor) {
    for (;;) {
        if (cursor.destinationsLeft.empty()) {
            // The next finalized entry, with the automatic destinations as
            // they stand now.
            while (cursor.nextEntry < entries.size() &&
                   entries[cursor.nextEntry].meeting.state != SessionState::finalized) {
                ++cursor.nextEntry;
            }
            if (cursor.nextEntry >= entries.size()) {
                return {};
            }
            cursor.entry = cursor.nextEntry++;
            cursor.destinationsLeft.assign(state_.automaticDestinations.rbegin(),
                                           state_.automaticDestinations.rend());
            continue;
        }
        const CloudStorageDestination destination = cursor.destinationsLeft.back();
        cursor.destinationsLeft.pop_back();
        const std::string& meetingID = entries[cursor.entry].meeting.id();
        // The key is built in one buffer: a pass over a library whose
        // meetings were all handled is just these look-ups.
        cursor.key.assign(toString(destination)).append(":").append(meetingID);
        const std::string& key = cursor.key;
        if (state_.automaticMeetingKeys.contains(key)) {
            continue;
        }
        const bool hasJob = std::any_of(state_.jobs.begin(), state_.jobs.end(), [&](const CloudUploadJob& job) {
            return job.meetingID == meetingID && job.destination == destination;
        });
        if (!hasJob) {
            return {cursor.entry, destination, nullptr};
        }
        // Backed up once already (or cancelled on purpose): never again
        // automatically.
        state_.automaticMeetingKeys.insert(key);
        try {
            persist();
        } catch (...) {
            return {std::nullopt, destination, std::current_exception()};
        }
    }
}

std::future<void> CloudUploadQueue::retry(std::string jobID) {
    return submit([this, jobID = std::move(jobID)] {
        loadIfNeeded();
        const auto found = std::find_if(state_.jobs.begin(), state_.jobs.end(),
                                        [&](const CloudUploadJob& job) { return job.id == jobID; });
        if (found == state_.jobs.end() || found->phase != CloudUploadPhase::failed ||
            !matchesCurrentDestination(*found)) {
            throw CloudUploadError::invalid(cannotRetry);
        }
        found->phase = CloudUploadPhase::pending;
        found->attempts = 0;
        found->retryAt.reset();
        found->problem.reset();
        persist();
        startDrainIfNeeded();
    });
}

// --- Stopping operations ----------------------------------------------------------

CloudUploadQueue::Stopped CloudUploadQueue::cancelDestination(CloudStorageDestination destination,
                                                              const char* problem) {
    loadIfNeeded();
    Stopped stopped{stopDrain(), {}};
    for (CloudUploadJob& job : state_.jobs) {
        if (job.destination == destination && isActive(job.phase)) {
            job.phase = CloudUploadPhase::cancelled;
            job.problem = problem;
            stopped.leftovers.push_back(job);
        }
    }
    state_.automaticDestinations.erase(destination);
    return stopped;
}

void CloudUploadQueue::discardLeftovers(const Stopped& stopped, bool packagesToo) {
    if (stopped.leftovers.empty()) {
        return;
    }
    // The stopped drain may still be writing to them until it has ended.
    stopped.drainEnded.wait();
    for (const CloudUploadJob& job : stopped.leftovers) {
        if (packagesToo) {
            builder_->removePackage(job.id);
        }
        if (const std::shared_ptr<CloudUploading> uploader = uploaderFor(job.destination)) {
            uploader->discardPartial(job);
        }
    }
}

std::future<void> CloudUploadQueue::setFolder(std::string bookmark, std::string name) {
    return offExecutor<void>([this, bookmark = std::move(bookmark), name = std::move(name)] {
        const Stopped stopped = onExecutor([&] {
            Stopped result = cancelDestination(CloudStorageDestination::iCloudDrive, folderChanged);
            state_.folderBookmark = bookmark;
            state_.folderName = name;
            state_.folderConsent = false;
            persist();
            startDrainIfNeeded();
            return result;
        });
        discardLeftovers(stopped, false);
    });
}

std::future<void> CloudUploadQueue::disconnectGoogleDrive() {
    return submit([this] {
        cancelDestination(CloudStorageDestination::googleDrive, googleDisconnected);
        state_.googleConsentAccountID.reset();
        persist();
        startDrainIfNeeded();
    });
}

std::future<void> CloudUploadQueue::cancel(std::string jobID) {
    return offExecutor<void>([this, jobID = std::move(jobID)] {
        const Stopped stopped = onExecutor([&] {
            loadIfNeeded();
            Stopped result{stopDrain(), {}};
            const auto found = std::find_if(state_.jobs.begin(), state_.jobs.end(),
                                            [&](const CloudUploadJob& job) { return job.id == jobID; });
            if (found == state_.jobs.end() || found->phase == CloudUploadPhase::uploaded) {
                startDrainIfNeeded();
                return result;
            }
            found->phase = CloudUploadPhase::cancelled;
            found->retryAt.reset();
            // When this fails the drain stays stopped and the leftovers stay.
            persist();
            result.leftovers.push_back(*found);
            return result;
        });
        if (stopped.leftovers.empty()) {
            return;
        }
        discardLeftovers(stopped, true);
        onExecutor([this] { startDrainIfNeeded(); });
    });
}

std::future<void> CloudUploadQueue::shutdown() {
    return offExecutor<void>([this] {
        std::shared_future<void> ended;
        try {
            ended = onExecutor([this] {
                try {
                    loadIfNeeded();
                } catch (...) {
                    // A queue that could not be loaded is stopped all the same.
                }
                return stopDrain();
            });
        } catch (...) {
            return;
        }
        ended.wait();
        try {
            onExecutor([this] {
                if (storageProblem_) {
                    return;
                }
                loadIfNeeded();
                // The drain has ended and let go of its claim; unless
                // another process's drain holds it now, nothing is active.
                if (claimDrain()) {
                    drainClaim_.reset();
                    persist();
                }
            });
        } catch (...) {
            // Nothing is left to tell at shutdown; the next start reads the
            // file as it was last written.
        }
    });
}

} // namespace mirvak
