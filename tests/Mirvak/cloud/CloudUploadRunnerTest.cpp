/*
 * Drives a CloudUploadQueue through whole uploads and checks what it publishes and what it leaves
 * on disk. A test writes a queue file or enqueues a meeting, subscribing starts the drain, and the
 * runner prepares a package and hands it to an uploader that is either scripted or the
 * synced-folder one behind an interceptor. Results are read from the logged snapshots and from the
 * queue file. Retry times follow a clock that the tests move by hand, so a test must know that the
 * runner is asleep before it advances the clock.
 */
#include "Mirvak/cloud/CloudUploadQueue.h"

#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "tests/Mirvak/cloud/CloudQueueFixture.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::failureOf;
using test::jobIn;
using test::jobIs;
using test::Latch;
using test::readFile;
using test::UploadScript;
using test::writeFile;

const std::string approveDestination = "Approve this destination before retrying the upload.";
const std::string invalidProgress = "The cloud provider returned invalid progress.";
const std::string unsaved = "The cloud queue could not be saved. Uploads have stopped.";
// The text for an error that is not a CloudUploadError, such as the PosixError row below; a
// CloudUploadError brings its own description.
const std::string generic =
    "The backup could not complete. Check the destination, then retry. Your local recording is unchanged.";

constexpr auto synced = CloudStorageDestination::iCloudDrive;
constexpr auto drive = CloudStorageDestination::googleDrive;

// A fixed seed gives the same bytes on each run. Random bytes hardly compress, so a package made
// from them stays about as large as its input.
std::string noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& byte : bytes) {
        // Keeps the low eight bits of each 32-bit number.
        byte = static_cast<char>(random());
    }
    return bytes;
}

// Puts a folder with a file in it where the queue file was: renaming a
// file over it fails for everyone, root included.
void blockQueueFile(const fs::path& file) {
    // The file has to go first, because its path becomes the directory that holds the blocker.
    // From then on is_regular_file is false for that path, which one test below uses to block the
    // file just once.
    fs::remove(file);
    writeFile(file / "blocker", "x");
}

// Adds ways to set up a queue to the shared fixture. The order matters: writeQueue comes before
// start, which opens the queue on that file, and scripts are pushed before the upload that is to
// use them is enqueued.
class CloudUploadRunnerTest : public test::CloudQueueFixture {
public:
    // A pending job of a new library meeting, as the queue makes one.
    CloudUploadJob pendingJob(CloudStorageDestination where = synced) {
        // The meeting is added to the library, but the job is merely returned; it reaches the
        // queue through writeQueue. Each call makes a new meeting, so several jobs in one file do
        // not share one.
        auto [folder, meeting] = addMeeting();
        CloudUploadJob job;
        job.id = Uuid::random().text();
        job.meetingID = meeting.id();
        job.meetingTitle = "Planning";
        job.source = folder;
        job.destination = where;
        // The two kinds of destination are approved by different members: a synced job must carry
        // the approved folder's bookmark, a Google job the approved account. These values match
        // the ones writeQueue stores.
        if (where == synced) {
            job.folderBookmark = bookmark();
        } else {
            job.accountID = "account-a";
        }
        // Taken from the test clock, so times derived from it compare exactly.
        job.createdAt = clock->now();
        return job;
    }
    // A queue file holding `jobs`, with the synced folder and the Google
    // connection "account-a" both approved.
    void writeQueue(std::vector<CloudUploadJob> jobs) {
        CloudUploadState state;
        state.jobs = std::move(jobs);
        state.folderBookmark = bookmark();
        state.folderName = "Synced";
        state.folderConsent = true;
        state.googleConsentAccountID = "account-a";
        writeFile(stateFile(), state.encode());
    }
    // The queue on its file; subscribing starts the drain.
    void start(std::optional<CloudUploadQueue::Providers> providers = std::nullopt) {
        // The queue must exist before the log can subscribe to it. Whatever the test wants in the
        // queue file has to be there by now.
        makeQueue(std::move(providers));
        log.subscribe(*queue);
    }
    // A finalized meeting whose segment is `size` bytes of noise.
    std::pair<fs::path, Meeting> addLargeMeeting(std::size_t size) {
        auto made = addMeeting();
        // Replaces the small segment that addMeeting made, so that copying the package goes on
        // long enough to report progress on the way.
        writeFile(made.first / "segment.mov", noise(size, 5));
        return made;
    }
    // The real synced-folder uploader, its reports passed through `onReport`.
    void startWithFolderUploader(test::InterceptingUploader::OnReport onReport) {
        // The interceptor stands between the uploader and the runner: the runner sees a report
        // once onReport forwards it. That lets a test break or hold things at an exact point of
        // the copy.
        auto real = std::make_shared<SyncedFolderUploader>(library.root());
        start(CloudUploadQueue::Providers{
            {synced, std::make_shared<test::InterceptingUploader>(real, std::move(onReport))}});
        // Done through the running queue, so that it approves the folder before a meeting is
        // enqueued.
        chooseFolder();
    }
    // Both names must match the ones SyncedFolderUploader builds. If they drift apart, the checks
    // that a file is absent would pass without testing anything.
    fs::path partialFile(const std::string& jobID) const { return syncedFolder() / (".mirvak-" + jobID + ".partial"); }
    // The job id is part of the name, so two backups of one meeting get different files.
    fs::path finalFile(const std::string& meetingID, const std::string& jobID) const {
        return syncedFolder() / ("Mirvak-" + meetingID + "-" + jobID + ".zip");
    }
};

TEST_F(CloudUploadRunnerTest, AnUploadRecordsItsReceiptAndLetsGoOfItsPackage) {
    start();
    auto [folder, meeting] = addMeeting();
    const std::string id = enqueue(folder, meeting, drive, "account-a", true);
    // Waits for the package to be gone as well as for the phase, so the checks below cannot run on
    // a snapshot that is uploaded but still holds its package.
    ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, id);
        return job && job->phase == CloudUploadPhase::uploaded && !job->package;
    }));
    ASSERT_EQ(driveUploader->calls().size(), 1U);
    const test::ScriptedUploader::Call call = driveUploader->calls()[0];
    // The job is marked as uploading and its attempt counted before the uploader is called, so the
    // copy the uploader gets already shows both.
    EXPECT_EQ(call.job.phase, CloudUploadPhase::uploading);
    EXPECT_EQ(call.job.package, call.package);
    EXPECT_EQ(call.job.attempts, 1);

    // Read back from the file, which shows that the result was saved and not just published.
    const CloudUploadJob done = *jobIn(onDisk(), id);
    EXPECT_EQ(done.attempts, 1);
    EXPECT_EQ(done.receipt, (CloudUploadReceipt{"drive-file", std::nullopt}));
    EXPECT_EQ(done.checkpoint.uploadedBytes, call.package.bytes);
    EXPECT_FALSE(done.problem);
    EXPECT_FALSE(fs::exists(packageFolder(id)));
}

// Due means that there is no retryAt or that it is not later than now. Among due jobs the place in
// the list decides, not createdAt.
TEST_F(CloudUploadRunnerTest, TakesTheFirstDueJobInListOrder) {
    CloudUploadJob waiting = pendingJob();
    waiting.retryAt = Date{clock->now().secondsSince1970 + 30};
    CloudUploadJob dueNow = pendingJob();
    dueNow.retryAt = clock->now();
    CloudUploadJob older = pendingJob();
    // Created an hour before the others but last in the list: a runner that sorted by age would
    // take it first.
    older.createdAt = Date{clock->now().secondsSince1970 - 3600};
    writeQueue({waiting, dueNow, older});
    start();

    ASSERT_TRUE(log.waitFor(jobIs(older.id, CloudUploadPhase::uploaded)));
    // The runner goes to sleep after it has published the last upload, so its sleep request may be
    // read only once it is known to be sleeping.
    ASSERT_TRUE(clock->waitForSleeper());
    std::vector<std::string> order;
    for (const auto& call : folderUploader->calls()) {
        order.push_back(call.job.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{dueNow.id, older.id})) << "list order, a retry due now included";
    EXPECT_EQ(jobIn(log.latest()->state, waiting.id)->phase, CloudUploadPhase::pending);
    EXPECT_EQ(clock->requestedSleeps().back(), 1.0) << "a far retry is waited for a second at a time";

    // Moves the clock exactly to retryAt, which counts as due.
    clock->advance(30);
    ASSERT_TRUE(log.waitFor(jobIs(waiting.id, CloudUploadPhase::uploaded)));
    EXPECT_EQ(folderUploader->calls().back().job.id, waiting.id);
}

// The wait has a lower bound of 0.05 s: with 0.01 s left the runner still asks for 0.05, so it
// does not spin through tiny sleeps. The test above shows the upper bound of one second.
TEST_F(CloudUploadRunnerTest, ARetryAMomentAwayIsStillWaitedForAtLeastAJiffy) {
    CloudUploadJob soon = pendingJob();
    soon.retryAt = Date{clock->now().secondsSince1970 + 0.01};
    writeQueue({soon});
    start();
    ASSERT_TRUE(clock->waitForSleeper());
    EXPECT_EQ(clock->requestedSleeps(), std::vector<double>{0.05});
    clock->advance(0.05);
    EXPECT_TRUE(log.waitFor(jobIs(soon.id, CloudUploadPhase::uploaded)));
}

// How each failure of an upload leaves its job. Columns: name, the error,
// whether it is retried after 5, 30 and 120 s, the problem text.
TEST_F(CloudUploadRunnerTest, TemporaryFailuresAreRetriedThreeTimesOthersFailAtOnce) {
    struct Row {
        const char* name;
        std::exception_ptr error;
        // True means four attempts in all, the first one and three retries; false means that the
        // first failure is final.
        bool retried;
        std::string problem;
    };
    const std::vector<Row> rows = {
        {"Network", std::make_exception_ptr(CloudUploadError::network()), true,
         "The connection was interrupted. Your local recording is unchanged."},
        {"Unavailable503", std::make_exception_ptr(CloudUploadError::transient(503)), true,
         "Google Drive is temporarily unavailable (HTTP 503). Your local recording is unchanged."},
        {"Reconnect", std::make_exception_ptr(CloudUploadError::reconnect()), false,
         "Reconnect Google Drive in Settings, then retry. Your local recording is unchanged."},
        {"Refused", std::make_exception_ptr(CloudUploadError::invalid("Refused.")), false, "Refused."},
        {"FileSystem", std::make_exception_ptr(PosixError(EIO, "/somewhere", "Read the package")), false, generic},
    };
    // The rows share one queue and one clock, which is why calls are counted as a difference and
    // jobs are looked up by id.
    start();
    const std::vector<double> delays = {5, 30, 120};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One failing script for each expected attempt: four for a retried error, one otherwise.
        for (int script = 0; script < (row.retried ? 4 : 1); ++script) {
            UploadScript failing;
            failing.failure = row.error;
            driveUploader->push(failing);
        }
        const std::size_t callsBefore = driveUploader->calls().size();
        auto [folder, meeting] = addMeeting();
        const std::string id = enqueue(folder, meeting, drive, "account-a", true);
        // Has no end condition of its own: it leaves through the break once the job is expected to
        // have failed for good, or through a failed ASSERT.
        for (std::int64_t attempt = 1;; ++attempt) {
            // The attempt number keeps a snapshot of the previous failure from matching, and
            // asking for retryAt tells a job waiting for a retry from one newly queued.
            ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
                const CloudUploadJob* job = jobIn(snapshot.state, id);
                return job && job->attempts == attempt &&
                       (job->phase == CloudUploadPhase::failed ||
                        (job->phase == CloudUploadPhase::pending && job->retryAt));
            })) << "attempt "
                << attempt;
            const CloudUploadJob job = *jobIn(onDisk(), id);
            EXPECT_EQ(job.problem, row.problem);
            if (!row.retried || attempt == 4) {
                EXPECT_EQ(job.phase, CloudUploadPhase::failed);
                break;
            }
            // Attempt 1 waits delays[0], 5 s; attempt 2 waits 30 s and attempt 3 waits 120 s.
            // Attempt 4 has left the loop above, so the index stays within the list.
            const double delay = delays[static_cast<std::size_t>(attempt - 1)];
            ASSERT_EQ(job.phase, CloudUploadPhase::pending);
            // Compared exactly, which works because the clock stands still until it is advanced
            // below.
            EXPECT_EQ(job.retryAt->secondsSince1970, clock->now().secondsSince1970 + delay);
            EXPECT_EQ(job.statusText(), "Waiting to retry");
            // The runner reads the clock for its sleep after it published
            // the retry: moving the clock before that would leave it asleep
            // for its shortest wait on a clock that no longer moves.
            ASSERT_TRUE(clock->waitForSleeper());
            clock->advance(delay);
        }
        EXPECT_EQ(driveUploader->calls().size() - callsBefore, row.retried ? 4U : 1U);
    }
}

// Both jobs are turned down before any work: no attempt is counted, no package made and no
// uploader called. The first points to a folder other than the approved one, the second has an
// approved account but no uploader for its destination.
TEST_F(CloudUploadRunnerTest, AJobWithoutConsentOrUploaderFailsWithoutAnAttempt) {
    CloudUploadJob otherFolder = pendingJob();
    // The folder is created so that the job fails for lack of approval and not because the folder
    // is missing.
    fs::create_directories(library.folder.path() / "Elsewhere");
    otherFolder.folderBookmark = CloudFolderBookmark::make(library.folder.path() / "Elsewhere");
    CloudUploadJob noUploader = pendingJob(drive);
    writeQueue({otherFolder, noUploader});
    start(CloudUploadQueue::Providers{{synced, folderUploader}});

    for (const std::string& id : {otherFolder.id, noUploader.id}) {
        ASSERT_TRUE(log.waitFor(jobIs(id, CloudUploadPhase::failed)));
        const CloudUploadJob job = *jobIn(onDisk(), id);
        EXPECT_EQ(job.problem, approveDestination);
        EXPECT_EQ(job.attempts, 0);
        EXPECT_FALSE(job.package);
    }
    EXPECT_EQ(prepared.load(), 0);
    EXPECT_TRUE(folderUploader->calls().empty());
}

// Progress an uploader may report. Columns: name, the reports made of the
// package's size, the text the job fails with (empty: it is uploaded).
TEST_F(CloudUploadRunnerTest, ProgressMustStayWithinThePackage) {
    using Reports = std::function<std::vector<CloudUploadCheckpoint>(std::int64_t)>;
    struct Row {
        const char* name;
        // A function of the size, because the package's size is not known until the runner has
        // prepared it.
        Reports reports;
        std::string failure;
    };
    // The allowed range runs from 0 to the package's size, both included. Reports may go down, as
    // when an upload has to start again: a package of 1000 bytes gives 500, 250 and 0 in the last
    // row.
    const std::vector<Row> rows = {
        {"Negative", [](std::int64_t) { return std::vector<CloudUploadCheckpoint>{{std::nullopt, -1}}; },
         invalidProgress},
        {"BeyondThePackage",
         [](std::int64_t size) { return std::vector<CloudUploadCheckpoint>{{std::nullopt, size + 1}}; },
         invalidProgress},
        {"ThePackageSize", [](std::int64_t size) { return std::vector<CloudUploadCheckpoint>{{"s", size}}; }, ""},
        {"Decreasing",
         [](std::int64_t size) {
             return std::vector<CloudUploadCheckpoint>{{"s", size / 2}, {"s", size / 4}, {std::nullopt, 0}};
         },
         ""},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UploadScript script;
        script.reportsFor = row.reports;
        // A second between reports, so that each one is written.
        script.afterReport = [this](std::size_t) { clock->advance(1.0); };
        driveUploader->push(script);
        auto [folder, meeting] = addMeeting();
        // Taken before enqueueing, so that the scan below covers this upload's snapshots in full
        // and skips those of earlier rows.
        const std::size_t before = log.count();
        const std::string id = enqueue(folder, meeting, drive, "account-a", true);
        const CloudUploadPhase end = row.failure.empty() ? CloudUploadPhase::uploaded : CloudUploadPhase::failed;
        ASSERT_TRUE(log.waitFor(jobIs(id, end)));
        const CloudUploadJob job = *jobIn(onDisk(), id);
        if (!row.failure.empty()) {
            EXPECT_EQ(job.problem, row.failure);
            EXPECT_EQ(job.checkpoint, CloudUploadCheckpoint{}) << "nothing refused is stored";
            continue;
        }
        // Every report was in a snapshot, as it was made.
        const auto snapshots = log.all();
        // Builds the expected list from the size the uploader was really given.
        const std::vector<CloudUploadCheckpoint> expected = row.reports(driveUploader->calls().back().package.bytes);
        std::vector<CloudUploadCheckpoint> seen;
        for (std::size_t index = before; index < snapshots.size(); ++index) {
            const CloudUploadJob* at = jobIn(snapshots[index]->state, id);
            // Consecutive snapshots with the same checkpoint count once, since a snapshot can be
            // published for another reason. The empty checkpoint is passed over because the job
            // has it before the first report.
            if (at && at->phase == CloudUploadPhase::uploading && (seen.empty() || seen.back() != at->checkpoint) &&
                at->checkpoint != CloudUploadCheckpoint{}) {
                seen.push_back(at->checkpoint);
            }
        }
        if (expected.back() == CloudUploadCheckpoint{}) {
            seen.push_back({}); // the zero report looks like no report
        }
        EXPECT_EQ(seen, expected);
    }
}

// Saving each report would rewrite the queue file far too often. Reports are held back while the
// remote id stays the same, but a new id goes out at once and the last report is saved when the
// attempt ends.
TEST_F(CloudUploadRunnerTest, AReportWithTheSameRemoteIDIsWrittenAtMostOncePerSecond) {
    start();
    UploadScript many;
    many.reportsFor = [](std::int64_t size) {
        std::vector<CloudUploadCheckpoint> reports;
        for (std::int64_t index = 1; index <= 500; ++index) {
            // Multiplying before dividing makes the last report exactly the package's size, as
            // size * 500 / 500 has no remainder to lose.
            reports.push_back({"session", size * index / 500});
        }
        return reports;
    };
    // The 500 reports together take 0.2 s on the test clock, well within a single second.
    many.afterReport = [this](std::size_t) { clock->advance(0.2 / 500); };
    many.failure = std::make_exception_ptr(CloudUploadError::invalid("Stopped."));
    driveUploader->push(many);
    UploadScript changing;
    // The clock does not move between these reports, so only the change of id can bring them out
    // one by one.
    changing.reports = {{"one", 1}, {"two", 2}, {"three", 3}};
    driveUploader->push(changing);

    auto [folder, meeting] = addMeeting();
    const std::size_t before = log.count();
    const std::string id = enqueue(folder, meeting, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(id, CloudUploadPhase::failed)));
    int checkpointWrites = 0;
    const auto snapshots = log.all();
    for (std::size_t index = before; index < snapshots.size(); ++index) {
        const CloudUploadJob* job = jobIn(snapshots[index]->state, id);
        // Adds one for a snapshot of the running upload that has some progress.
        checkpointWrites += job && job->phase == CloudUploadPhase::uploading && job->checkpoint.uploadedBytes > 0;
    }
    // Leaves room for two: the first report, whose remote id is new, and the last one, saved at
    // the end.
    EXPECT_LE(checkpointWrites, 2);
    const CloudUploadJob failed = *jobIn(onDisk(), id);
    EXPECT_EQ(failed.checkpoint.uploadedBytes, driveUploader->calls().back().package.bytes)
        << "the last report is on disk once the attempt ended";

    // A new remote identifier is written at once, each time.
    const std::size_t beforeRetry = log.count();
    queue->retry(id).get();
    ASSERT_TRUE(log.waitFor(jobIs(id, CloudUploadPhase::uploaded)));
    std::vector<std::string> remoteIDs;
    const auto later = log.all();
    for (std::size_t index = beforeRetry; index < later.size(); ++index) {
        const CloudUploadJob* job = jobIn(later[index]->state, id);
        if (job && job->phase == CloudUploadPhase::uploading && job->checkpoint.remoteID &&
            (remoteIDs.empty() || remoteIDs.back() != *job->checkpoint.remoteID)) {
            remoteIDs.push_back(*job->checkpoint.remoteID);
        }
    }
    // The list opens with "session" because the retry starts from the checkpoint the failed
    // attempt had saved, and the job shows that id until the new uploader reports its own.
    EXPECT_EQ(remoteIDs, (std::vector<std::string>{"session", "one", "two", "three"}));
}

TEST_F(CloudUploadRunnerTest, ARecheckedPackageIsReusedAndAChangedOneFails) {
    start();
    // Two refusals for three runs: the third must fail before it reaches the uploader, so it gets
    // no script.
    for (int call = 0; call < 2; ++call) {
        UploadScript refused;
        refused.failure = std::make_exception_ptr(CloudUploadError::invalid("Refused."));
        driveUploader->push(refused);
    }
    auto [folder, meeting] = addMeeting();
    const std::string id = enqueue(folder, meeting, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(id, CloudUploadPhase::failed)));
    const std::optional<CloudPreparedPackage> package = jobIn(onDisk(), id)->package;
    ASSERT_TRUE(package) << "a failure keeps the package for the next attempt";

    queue->retry(id).get();
    // The job was failed before the retry too, so the condition also asks for the uploader's
    // second call.
    ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, id);
        return job && job->phase == CloudUploadPhase::failed && driveUploader->calls().size() == 2;
    }));
    EXPECT_EQ(driveUploader->calls()[1].package, *package);
    // Counts preparations over both attempts: the retry checked the stored package and used it
    // again.
    EXPECT_EQ(prepared.load(), 1) << "made once";

    // The package changed on disk: the check fails the job, which keeps it.
    writeFile(package->url, readFile(package->url) + "x");
    queue->retry(id).get();
    ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, id);
        return job && job->phase == CloudUploadPhase::failed && job->attempts == 1;
    }));
    const CloudUploadJob job = *jobIn(onDisk(), id);
    EXPECT_EQ(job.problem, "The prepared copy is unavailable or changed. Cancel this job and upload a new snapshot.");
    EXPECT_EQ(job.package, package);
    // Still two: the package is checked before the upload, so a changed copy does not reach the
    // provider.
    EXPECT_EQ(driveUploader->calls().size(), 2U);
}

// Replacing a drain does not end an upload that is already running, so two attempts at one job can
// overlap. Whatever the old one brings back after the stop must not reach the state, or its
// receipt would stand for the new attempt's.
TEST_F(CloudUploadRunnerTest, AStoppedDrainWritesNothingMore) {
    start();
    UploadScript stale;
    stale.started = std::make_shared<Latch>();
    stale.hold = std::make_shared<Latch>();
    // The old upload carries on despite the stop request, as one does whose last step can no
    // longer be interrupted.
    stale.holdIgnoresStop = true;
    stale.fileID = "stale";
    driveUploader->push(stale);
    UploadScript fresh;
    fresh.started = std::make_shared<Latch>();
    fresh.hold = std::make_shared<Latch>();
    fresh.fileID = "fresh";
    driveUploader->push(fresh);

    auto [folder, meeting] = addMeeting();
    const std::string id = enqueue(folder, meeting, drive, "account-a", true);
    ASSERT_TRUE(stale.started->wait());
    // Cancelling some other job stops the drain and starts a new one.
    queue->cancel(Uuid::random().text()).get();
    // The cancellation is complete here although the old upload is still held, so the count marks
    // the point from which only the new drain may publish.
    const std::size_t before = log.count();
    stale.hold->open(); // the old upload completes after all
    ASSERT_TRUE(fresh.started->wait());
    // Attempt 2 belongs to the new drain; the stopped upload was attempt 1 and stays counted.
    ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, id);
        return job && job->phase == CloudUploadPhase::uploading && job->attempts == 2;
    }));
    // The new upload is still held, so a receipt in a snapshot up to now could have come only from
    // the stopped one.
    for (const auto& snapshot : log.all()) {
        const CloudUploadJob* job = jobIn(snapshot->state, id);
        EXPECT_FALSE(job && job->receipt) << "the stopped drain's receipt was dropped";
    }
    EXPECT_GE(log.count(), before + 2);

    fresh.hold->open();
    ASSERT_TRUE(log.waitFor(jobIs(id, CloudUploadPhase::uploaded)));
    EXPECT_EQ(jobIn(onDisk(), id)->receipt->fileID, "fresh");
}

// Once the file is in the folder the upload is a fact, whether or not the queue can record it. The
// snapshot keeps the uploaded phase and the receipt and names the save problem beside them,
// instead of turning the job into a failure.
TEST_F(CloudUploadRunnerTest, AReceiptStaysWhenTheQueueCanNoLongerBeSaved) {
    startWithFolderUploader([this](const CloudUploadCheckpoint& report, const CloudPreparedPackage& package,
                                   const CloudUploading::Progress& forward, const std::stop_token&) {
        // Forwarded before the file is blocked: the other way round, the write of this report
        // could fail and end the attempt before the copy is finished.
        forward(report);
        if (report.uploadedBytes == package.bytes) {
            blockQueueFile(stateFile());
        }
    });
    auto [folder, meeting] = addLargeMeeting(3 << 20);
    const std::string id = enqueue(folder, meeting, synced, std::nullopt, true);
    ASSERT_TRUE(log.waitFor([](const CloudUploadSnapshot& snapshot) { return snapshot.problem.has_value(); }));
    const auto last = log.latest();
    EXPECT_EQ(last->problem, unsaved);
    const CloudUploadJob* job = jobIn(last->state, id);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->phase, CloudUploadPhase::uploaded);
    ASSERT_TRUE(job->receipt);
    EXPECT_EQ(job->receipt->localURL, finalFile(meeting.id(), id));
    // Looks through the whole log, so even a failed phase shown for a moment would be noticed.
    for (const auto& snapshot : log.all()) {
        for (const CloudUploadJob& any : snapshot->state.jobs) {
            EXPECT_NE(any.phase, CloudUploadPhase::failed);
        }
    }
    EXPECT_TRUE(fs::exists(finalFile(meeting.id(), id)));
    // After a failed save the queue refuses further changes with the same text, for jobs and for
    // settings alike.
    EXPECT_EQ(failureOf(queue->retry(id)), unsaved);
    EXPECT_EQ(failureOf(queue->setFolder(bookmark(), "Synced")), unsaved);
}

TEST_F(CloudUploadRunnerTest, AFailedWriteDuringAnAttemptStopsEveryUpload) {
    startWithFolderUploader([this](const CloudUploadCheckpoint& report, const CloudPreparedPackage&,
                                   const CloudUploading::Progress& forward, const std::stop_token&) {
        // Blocks the queue file before the first report goes on, and only then: afterwards the
        // path is a directory and the condition is false.
        if (fs::is_regular_file(stateFile())) {
            blockQueueFile(stateFile());
        }
        forward(report);
    });
    auto [folder, meeting] = addLargeMeeting(3 << 20);
    const std::string id = enqueue(folder, meeting, synced, std::nullopt, true);
    // The report's write fails, and so does the write of that failure. No
    // snapshot tells of it; the operations that fail do. A retry of an
    // unknown job changes nothing while the problem is not there yet.
    const std::string unknown = Uuid::random().text();
    // Polls, because there is no snapshot to wait for.
    EXPECT_TRUE(test::eventually([&] { return failureOf(queue->retry(unknown)) == unsaved; }));
    auto [other, otherMeeting] = addMeeting();
    EXPECT_EQ(failureOf(queue->enqueue(other, otherMeeting.id(), "Planning", synced, std::nullopt, false)), unsaved);
    EXPECT_EQ(failureOf(queue->retry(id)), unsaved);
    // The state that could not be saved was not published, so subscribers still see the last one
    // that was.
    EXPECT_EQ(jobIn(log.latest()->state, id)->phase, CloudUploadPhase::uploading) << "nothing was published since";
    EXPECT_TRUE(fs::exists(partialFile(id))) << "left for a later attempt";
    // The copy stopped before its end, so nothing stands under the final name that could pass for
    // a complete backup.
    EXPECT_FALSE(fs::exists(finalFile(meeting.id(), id)));
}

// A cancellation is complete when its future is ready: the upload has stopped and its files are
// gone, so the checks after get() need no waiting.
TEST_F(CloudUploadRunnerTest, CancellingDuringACopyRemovesThePackageAndThePartialFile) {
    // Shared, because the callback runs inside the upload and keeps its own hold on the latch.
    auto copying = std::make_shared<Latch>();
    startWithFolderUploader([copying](const CloudUploadCheckpoint& report, const CloudPreparedPackage&,
                                      const CloudUploading::Progress& forward, const std::stop_token& stop) {
        // Forwarded before the latch opens, so by the time the test goes on the copy is under way
        // and the partial file is there.
        forward(report);
        copying->open();
        Latch never;
        // Nothing opens this latch, so the wait ends through the stop token alone and keeps the
        // copy unfinished until then.
        never.wait(stop); // until the cancellation
    });
    auto [folder, meeting] = addLargeMeeting(3 << 20);
    const std::string id = enqueue(folder, meeting, synced, std::nullopt, true);
    ASSERT_TRUE(copying->wait());
    // Shows that both were there before the cancellation; without this the checks for their
    // absence would prove nothing.
    ASSERT_TRUE(fs::exists(partialFile(id)));
    ASSERT_TRUE(fs::exists(packageFolder(id)));

    queue->cancel(id).get();
    EXPECT_EQ(jobIn(onDisk(), id)->phase, CloudUploadPhase::cancelled);
    EXPECT_FALSE(fs::exists(packageFolder(id)));
    EXPECT_FALSE(fs::exists(partialFile(id)));
    EXPECT_FALSE(fs::exists(finalFile(meeting.id(), id)));
}

} // namespace
} // namespace mirvak
