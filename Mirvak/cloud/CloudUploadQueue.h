#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudStorageDestination.h"
#include "Mirvak/cloud/CloudUploadClock.h"
#include "Mirvak/cloud/CloudUploadState.h"
#include "Mirvak/cloud/CloudUploadSubscription.h"
#include "Mirvak/cloud/CloudUploading.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/FolderLock.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/WorkerPool.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace mirvak {

// The persistent upload queue of cloud backup: every upload job, the
// user's consent per destination, the automatic-backup switches and the
// meetings automatic backup has handled, all kept in one file
// (`CloudUploads/queue.json`), and the drain that prepares and uploads
// the jobs one at a time.
//
// Threading. The state lives on the queue's `SerialExecutor`; every
// operation returns a future at once and may be called from any thread but
// the queue's own (the GUI thread continues with `continueOnGuiThread`).
// An operation that has to wait (for the package builder's meeting check,
// or for a stopped drain to end) is split at that wait: its executor jobs
// run before and after it, and the wait itself runs on a small pool of the
// queue's own, so other operations run meanwhile and every step after a
// wait reads the state afresh.
//
// The drain. Each drain is a `std::jthread` whose stop token is its
// cancellation and which carries the generation it was started under. It
// calls the builder and the uploaders itself and touches the state only
// through short executor jobs, each of which first checks that its
// generation is still the queue's (only the job that clears a finished
// upload's package does not). Stopping a drain never waits: it replaces
// the generation, requests stop and returns the jobs in `preparing` and
// `uploading` to `pending`; the thread winds down on its own. A new drain
// first joins the previous thread, so two drains never write to one
// destination, and what must wait for the old drain to end (a cancelled
// job's package and partial file, the final write at shutdown) waits for
// it off the executor.
//
// Writes. Every change is written at once, the whole state atomically
// (0600, in a folder made 0700), and published to the subscribers, except
// one: a progress report that keeps the upload's remote identifier goes
// into the state at once but is written and published at most once per
// `checkpointWriteInterval`; the next write of any other kind carries it.
// Nothing resumes from the stored byte count (the folder copy resumes from
// its partial file, Drive from its session), so a report left unwritten
// costs nothing.
//
// Processes. The application is single-instance, but tools that share
// this code write the same file. Every executor job that reads or changes
// the state first takes an advisory lock on the queue's folder (flock, held
// to the end of the job; the folder is made 0700 first by any job that may
// write, and a job that only reads a folder that does not exist yet takes
// none) and reads the file again when another process has written it since
// (a changed identity, size or time); so each read-modify-write is whole,
// and a write of another process is published here at this process's next
// job. Every write of the file happens under that lock, so a temporary
// file of the queue found while holding it was left by a writer that was
// killed: the first load removes them. Only one drain in all the processes
// works at a time: before it takes up a job it claims "drain.lock" in the
// queue's folder (flock, without waiting) and keeps it until it ends; a
// drain that cannot claim it looks again a second later, and so does one
// that finds nothing to do but jobs under way in another process: it sees
// their progress and their end, and takes them up once the claim is free.
// Jobs found
// `preparing` or `uploading` by the process that claims it (or that loads
// the file while nobody holds it) are from a drain that ended without
// saying so and are pending again.
//
// Failures are `CloudUploadError` with the text the user reads unless
// noted; file-system errors of a write pass through. A queue file that
// cannot be read safely at the first operation, or a write of the drain
// that fails, sets the storage problem: from then on every operation but
// `shutdown` fails with its text, no drain starts and nothing is written.
//
// Destroying the queue stops its drain and waits for it; destroy it from
// none of the queue's own threads (a wake function, an uploader).
class CloudUploadQueue {
public:
    using Providers = std::map<CloudStorageDestination, std::shared_ptr<CloudUploading>>;

    // Progress reports that keep their remote identifier are written at
    // most this often (seconds on the monotonic clock).
    static constexpr double checkpointWriteInterval = 1.0;

    // `stateFile` is the queue file; nothing is read or written before the
    // first operation. `retryDelays` are the waits, in seconds, after the
    // first, second, … transient or network failure of a job; one more
    // failure than there are delays fails the job.
    CloudUploadQueue(std::filesystem::path stateFile, std::shared_ptr<const CloudPackageBuilder> builder,
                     Providers providers, std::vector<double> retryDelays = {5, 30, 120},
                     std::shared_ptr<CloudUploadClock> clock = CloudUploadClock::system());
    ~CloudUploadQueue();
    CloudUploadQueue(const CloudUploadQueue&) = delete;
    CloudUploadQueue& operator=(const CloudUploadQueue&) = delete;

    // Loads the queue file, registers a subscriber holding the current
    // snapshot and starts the drain. See `CloudUploadSubscription`.
    std::future<std::shared_ptr<CloudUploadSubscription>> subscribe(std::function<void()> wake);

    // The user chose a synced folder (`bookmark` from `CloudFolderBookmark`,
    // `name` its last component): the drain stops; every active job of the
    // synced folder is cancelled with "The backup folder changed. Upload a
    // new copy to the selected folder."; automatic backup to it is off and
    // its consent withdrawn; the state is written and the drain restarts.
    // Once the stopped drain has ended, the cancelled jobs' partial files
    // are removed. Choosing the same folder again does the same.
    std::future<void> setFolder(std::string bookmark, std::string name);

    // Google Drive was disconnected: as `setFolder` for Google Drive jobs
    // ("Google Drive was disconnected. Connect and upload a new copy."),
    // its automatic backup and its consented connection.
    std::future<void> disconnectGoogleDrive();

    // A request to back up the meeting `meetingID` in `source` (a meeting
    // folder of the library) under `title` (already trimmed by the
    // caller). In order: the identifier must be a UUID ("The meeting
    // identity is invalid."); the builder's meeting check, run off the
    // executor (its error as it comes); `stop` not requested
    // (`CancellationError`); then, on the state as it stands afterwards,
    // the destination's rules: the synced folder needs a chosen folder
    // ("Choose a synced folder in Settings first.") and consent, which
    // `approve` gives ("Approve the first synced folder upload before
    // copying any meeting."); Google Drive needs a connection `accountID`
    // (`reconnect`) and consent for that very connection, which `approve`
    // gives ("Approve the first Google Drive upload before sending any
    // meeting."). A job already active for the same meeting, destination
    // and connection makes the request succeed without a new job (a
    // consent it gave is still written). Otherwise a `pending` job is
    // appended, the state written and the drain started.
    std::future<void> enqueue(std::filesystem::path source, std::string meetingID, std::string title,
                              CloudStorageDestination destination, std::optional<std::string> accountID,
                              bool approve, std::stop_token stop = {});

    // Switches automatic backup of `destination`. On needs an approved
    // manual upload first ("Approve a manual upload to this destination
    // before enabling automatic backup.") and marks every meeting of
    // `existingMeetingIDs` as handled, so that only meetings finished later
    // are backed up automatically. Off keeps the handled meetings.
    std::future<void> setAutomatic(CloudStorageDestination destination, bool enabled,
                                   std::vector<std::string> existingMeetingIDs);

    // The automatic pass: every finalized entry, in order, goes to every
    // automatic destination it was not handled for, as an unapproved
    // `enqueue` (Google Drive under `accountID`), and is marked handled
    // once enqueued, or at once when a job of it already exists there. A
    // pair that fails is not marked, so the next pass tries it again, and
    // the pass goes on with the others; the first failure is then the
    // result. A cancellation (`stop`) ends the pass at once.
    std::future<void> enqueueAutomatic(std::vector<ArchiveEntry> entries, std::optional<std::string> accountID,
                                       std::stop_token stop = {});

    // A failed job whose destination is still the consented one is pending
    // again from its first attempt, keeping its package and checkpoint;
    // anything else: "Reconnect the destination and upload a new copy
    // before retrying.".
    std::future<void> retry(std::string jobID);

    // Cancels a job that is not uploaded (a failed or cancelled one again):
    // the drain stops, the job is written `cancelled`, and once the stopped
    // drain has ended its package folder and partial file are removed and
    // the drain restarts. An unknown or uploaded job: nothing changes and
    // the drain restarts. When the write fails, its error is the result,
    // the leftovers stay and the drain stays stopped.
    std::future<void> cancel(std::string jobID);

    // Stops the drain, waits for it to end and writes the state (active
    // jobs as `pending`), unless a storage problem stands. Never fails.
    std::future<void> shutdown();

private:
    // What the drain does next, decided on the executor.
    struct Step {
        enum class Kind {
            again,   // look for the next job at once
            sleep,   // wait `seconds`, then look again
            attempt, // work on `job`
            end,     // the drain is over
            retire,  // its generation was replaced: end without a word
        };
        Kind kind = Kind::end;
        double seconds = 0;
        std::size_t index = 0; // of `job` in the list, which only grows at its end
        CloudUploadJob job;
        std::shared_ptr<CloudUploading> uploader;
    };
    // Where an automatic pass stands between its executor jobs.
    struct AutomaticCursor {
        std::size_t nextEntry = 0;
        std::size_t entry = 0;
        std::vector<CloudStorageDestination> destinationsLeft; // of `entry`
        std::string key;                                       // a buffer
    };
    struct AutomaticFind {
        std::optional<std::size_t> entry;
        CloudStorageDestination destination = CloudStorageDestination::iCloudDrive;
        std::exception_ptr failure;
    };
    struct Stopped {
        std::shared_future<void> drainEnded;
        std::vector<CloudUploadJob> leftovers; // jobs whose partial files and packages go
    };

    // Runs `work` as one job of the executor; the state's lock, if the job
    // took it, goes at its end.
    template <class F>
    auto submit(F work) {
        return executor_.submit([this, work = std::move(work)]() mutable {
            struct Release {
                CloudUploadQueue& queue;
                ~Release() { queue.stateLock_.reset(); }
            } release{*this};
            return work();
        });
    }
    // Runs `work` on the executor and waits for it; off the executor only.
    template <class F>
    auto onExecutor(F&& work) {
        return submit(std::forward<F>(work)).get();
    }
    // Runs `work` on the pool and hands its result out.
    template <class R, class F>
    std::future<R> offExecutor(F work);

    // --- On the executor ---
    // Takes the state's lock for the rest of the executor job and brings
    // the state up to date: the first load, or a read of what another
    // process wrote since. `creating` makes the folder first; without it a
    // missing folder is the initial state, read without a lock.
    void loadIfNeeded(bool creating = true);
    void lockState(bool creating);
    // The file, when it is not the version last read or written here. At
    // the first load anything but a readable queue file is refused; later
    // only a regular file is read, so that a failed write is told as one.
    void readStateFile(bool first);
    void removeKilledWritersTemporaries();
    // Claims the one drain of all processes, without waiting; whatever was
    // active then is pending again. False when another process holds it.
    bool claimDrain();
    void resetActiveJobs();
    void persist();
    void publish();
    std::shared_future<void> stopDrain();
    void startDrainIfNeeded();
    bool matchesCurrentDestination(const CloudUploadJob& job) const;
    std::shared_ptr<CloudUploading> uploaderFor(CloudStorageDestination destination) const;
    void acceptRequest(const std::filesystem::path& source, const std::string& meetingID, const std::string& title,
                       CloudStorageDestination destination, const std::optional<std::string>& accountID,
                       bool approve);
    AutomaticFind findAutomatic(const std::vector<ArchiveEntry>& entries, AutomaticCursor& cursor);
    Stopped cancelDestination(CloudStorageDestination destination, const char* problem);

    // The drain's executor jobs.
    Step nextStep(const Uuid& generation, const std::stop_token& stop);
    Step::Kind handleFailure(const Uuid& generation, const std::string& jobID, const std::exception_ptr& error);
    void ensureCurrent(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                       const std::string& jobID) const;
    CloudUploadJob recordPackage(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                                 const std::string& jobID, const CloudPreparedPackage& package);
    void recordCheckpoint(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                          const std::string& jobID, const CloudUploadCheckpoint& checkpoint);
    bool recordReceipt(const Uuid& generation, const std::stop_token& stop, std::size_t index,
                       const std::string& jobID, const CloudUploadReceipt& receipt);
    bool clearPackage(const Uuid& generation, std::size_t index, const std::string& jobID);
    bool persistAfterReceipt(const Uuid& generation);
    Step::Kind endDrain(const Uuid& generation);

    // --- Off the executor ---
    void enqueueSteps(const std::filesystem::path& source, const std::string& meetingID, const std::string& title,
                      CloudStorageDestination destination, const std::optional<std::string>& accountID,
                      bool approve, const std::stop_token& stop);
    void discardLeftovers(const Stopped& stopped, bool packagesToo);
    // The drain thread's body and one attempt of it.
    void runDrain(const Uuid& generation, std::stop_token stop);
    Step::Kind runAttempt(const Uuid& generation, const std::stop_token& stop, const Step& step);

    // Fixed at construction.
    const std::filesystem::path stateFile_;
    const std::shared_ptr<const CloudPackageBuilder> builder_;
    const Providers providers_;
    const std::vector<double> retryDelays_;
    const std::shared_ptr<CloudUploadClock> clock_;

    // What identifies one version of the queue file: a write of another
    // process changes it.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
    };
    static bool sameStamp(const FileStamp& a, const FileStamp& b);
    static FileStamp stampOf(const struct stat& status);

    // The executor's.
    CloudUploadState state_;
    bool loaded_ = false;
    std::optional<FolderLock> stateLock_; // held during one executor job
    std::optional<FileStamp> stamp_;      // of the file as last read or written here
    FileDescriptor stampedFile_;          // that file, held open: its inode is never reused meanwhile
    FileDescriptor drainClaim_;           // held while this process's drain works
    std::optional<std::string> storageProblem_;
    std::optional<std::stop_source> drain_; // the running drain's cancellation
    Uuid generation_;
    std::vector<std::weak_ptr<CloudUploadSubscription>> subscribers_;
    std::jthread newestDrain_;                  // the last drain started; it joins the one before
    std::shared_future<void> newestDrainEnded_; // ready once it (and so every earlier one) has ended
    std::optional<double> lastCheckpointWrite_; // of the attempt under way, monotonic seconds
    bool closing_ = false;                      // the queue is being destroyed: no new drain

    // Declared last: the pool goes first, then the executor, while the
    // state they work on still exists.
    SerialExecutor executor_;
    WorkerPool waits_{4};
};

} // namespace mirvak
