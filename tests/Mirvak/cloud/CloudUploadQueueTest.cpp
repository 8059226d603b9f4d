/*
 * Drives a CloudUploadQueue through its futures and checks the result in two places: the state
 * file on disk and the snapshots gathered by a subscribed log. Scripted uploaders stand at the far
 * end, so a test can hold an upload on a latch, make it fail, and look at the queue while a job is
 * still running. A script is pushed before the request whose upload should meet it, and a test
 * waits for a phase in the log before it acts on that phase. A future that is ready means the
 * change can already be read from disk, while the drain that uploads jobs goes on by itself.
 */
#include "Mirvak/cloud/CloudUploadQueue.h"

#include "tests/Mirvak/cloud/CloudQueueFixture.h"
#include "tests/support/RemoveAfterWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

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

// The tests compare these texts whole, so a change of wording in the queue has to be made here
// too.
const std::string unreadableQueue =
    "The saved cloud queue could not be read safely. No uploads will run. Keep the queue file and contact support.";
const std::string folderChanged = "The backup folder changed. Upload a new copy to the selected folder.";
const std::string cannotRetry = "Reconnect the destination and upload a new copy before retrying.";
const std::string approveManual = "Approve a manual upload to this destination before enabling automatic backup.";

// The name of the destination also starts the automatic meeting keys checked below, as in
// "iCloudDrive:" followed by the meeting's ID.
constexpr auto synced = CloudStorageDestination::iCloudDrive;
constexpr auto drive = CloudStorageDestination::googleDrive;

// Gives the permission bits without the file type: a regular file's 0100600 masked with 07777 is
// 0600. A failed stat is recorded but does not end the test; the zeroed struct then yields 0,
// which matches none of the expected modes.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Counts jobs in whatever phase and for whatever account, so failed and cancelled ones are
// included. The cast is there because count_if returns a signed number and the tests compare with
// unsigned ones.
std::size_t jobsOf(const CloudUploadState& state, const std::string& meetingID, CloudStorageDestination where) {
    return static_cast<std::size_t>(std::count_if(state.jobs.begin(), state.jobs.end(), [&](const CloudUploadJob& job) {
        return job.meetingID == meetingID && job.destination == where;
    }));
}

// A queue file's text with the given jobs (JSON objects) and version.
std::string queueText(const std::vector<std::string>& jobs, int version = 1, const std::string& extra = "") {
    // One job "J" and version 2 begin as {"version":2,"jobs":[J and the remaining members follow
    // with empty or false values. With no jobs the array is simply empty.
    std::string text = "{\"version\":" + std::to_string(version) + ",\"jobs\":[";
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        // The comma goes before each job but the first, so two jobs give J1,J2 with nothing
        // trailing.
        text += (index ? "," : "") + jobs[index];
    }
    // The extra text lands right after the last member, so it must bring its own leading comma, as
    // ",\"unknown\":7" does.
    return text + "],\"folderConsent\":false,\"automaticDestinations\":[],\"automaticMeetingKeys\":[]" + extra + "}";
}

// Builds a Google Drive job for account-a with no attempts made. The arguments are pasted in
// unescaped, so they must not hold quotes or backslashes; that also lets a row pass an ID that is
// no UUID.
std::string jobText(const std::string& id, const std::string& meetingID, const std::string& phase = "pending") {
    return R"({"id":")" + id + R"(","meetingID":")" + meetingID +
           R"(","meetingTitle":"Planning","source":"file:///nowhere/","destination":"googleDrive",)"
           R"("accountID":"account-a","createdAt":1.5,"phase":")" +
           phase + R"(","checkpoint":{"uploadedBytes":0},"attempts":0})";
}

// Adds to the shared fixture a way to stop a job in its uploading phase, which would otherwise
// pass too quickly to be tested.
class CloudUploadQueueTest : public test::CloudQueueFixture {
public:
    // Holds the next upload of `uploader` until `release` opens (or the
    // drain is stopped); returns when that upload has begun.
    std::shared_ptr<Latch> holdNextUpload(test::ScriptedUploader& uploader, std::exception_ptr failure = nullptr) {
        // The latch is shared between the script and the caller. The script is merely queued here,
        // so a caller that needs the upload under way waits for the uploading phase in the log.
        // Callers that ignore the returned latch leave the upload held until the drain is stopped.
        auto release = std::make_shared<Latch>();
        UploadScript script;
        script.hold = release;
        script.failure = std::move(failure);
        uploader.push(script);
        return release;
    }
};

// Subscribing loads the queue and delivers a first snapshot, yet it must leave the disk alone; the
// folder and file appear with the first real change.
TEST_F(CloudUploadQueueTest, WithoutAFileStartsEmptyAndMakesFolderAndFileAtTheFirstChange) {
    makeQueue();
    log.subscribe(*queue);
    const auto first = log.latest();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state.version, 1);
    EXPECT_TRUE(first->state.jobs.empty());
    EXPECT_FALSE(first->state.folderConsent);
    EXPECT_FALSE(first->problem);
    EXPECT_FALSE(fs::exists(stateFile().parent_path())) << "reading writes nothing";

    chooseFolder();
    // Both modes shut out group and others: 0700 for the folder, 0600 for the file inside it.
    EXPECT_EQ(modeOf(stateFile().parent_path()), 0700U);
    EXPECT_EQ(modeOf(stateFile()), 0600U);
    EXPECT_EQ(onDisk().folderName, "Synced");
    EXPECT_EQ(log.latest()->state.folderName, "Synced");
}

// Files the queue refuses as a whole. Columns: name, the file's text.
TEST_F(CloudUploadQueueTest, ARefusedFileBlocksEveryOperationAndKeepsItsBytes) {
    // Real UUIDs, so that a row is refused for the one thing it gets wrong and not for its other
    // fields.
    const std::string a = Uuid::random().text();
    const std::string b = Uuid::random().text();
    const std::string meeting = Uuid::random().text();
    struct Row {
        const char* name;
        std::string text;
    };
    // The first four rows are well-formed JSON that breaks one rule each: the version, unique job
    // IDs, and the UUID form of the two identities. The last two are cut short or lack the members
    // besides the version.
    const std::vector<Row> rows = {
        {"VersionTwo", queueText({jobText(a, meeting)}, 2)},
        {"TwoJobsOfOneID", queueText({jobText(a, meeting), jobText(a, Uuid::random().text())})},
        {"JobIDNotAUUID", queueText({jobText("job-1", meeting)})},
        {"MeetingIDNotAUUID", queueText({jobText(b, "meeting-1")})},
        {"NotJSON", "{\"version\":1,"},
        {"OnlyTheVersion", "{\"version\":1}"},
    };
    auto [folder, manifest] = addMeeting();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file has to be in place before the queue first loads it, so each row writes it and
        // then makes a fresh queue.
        writeFile(stateFile(), row.text);
        makeQueue();

        std::vector<std::pair<const char*, std::string>> failures;
        // Each call's failure is collected as text first and compared afterwards, so one wrong
        // answer still leaves the other operations reported.
        failures.emplace_back("subscribe", failureOf(queue->subscribe([] {})));
        failures.emplace_back("setFolder", failureOf(queue->setFolder(bookmark(), "Synced")));
        failures.emplace_back("disconnect", failureOf(queue->disconnectGoogleDrive()));
        failures.emplace_back("enqueue", failureOf(queue->enqueue(folder, manifest.id(), "Planning", drive,
                                                                  "account-a", true)));
        // Even switching off, which needs no approval, is refused while the file cannot be read.
        failures.emplace_back("setAutomatic", failureOf(queue->setAutomatic(synced, false, {})));
        failures.emplace_back("enqueueAutomatic",
                              failureOf(queue->enqueueAutomatic({ArchiveEntry(folder, manifest)}, "account-a")));
        failures.emplace_back("retry", failureOf(queue->retry(a)));
        failures.emplace_back("cancel", failureOf(queue->cancel(a)));
        for (const auto& [operation, text] : failures) {
            EXPECT_EQ(text, unreadableQueue) << operation;
        }
        // Shutdown is the exception: it must succeed on a blocked queue, or the program could not
        // close cleanly.
        EXPECT_NO_THROW(queue->shutdown().get());
        // The queue is destroyed before the bytes are compared, so that anything written on the
        // way out would show up as a difference.
        queue.reset();
        EXPECT_EQ(readFile(stateFile()), row.text);
        EXPECT_TRUE(driveUploader->calls().empty()) << "no drain ran";
        EXPECT_FALSE(fs::exists(library.cache())) << "nothing was prepared";
    }
}

TEST_F(CloudUploadQueueTest, AJobUploadingAtLoadIsPendingAndTheFileIsRewritten) {
    const std::string id = Uuid::random().text();
    // The unknown member is a marker. The queue does not carry it over when it encodes its state,
    // so its absence later proves a rewrite.
    writeFile(stateFile(), queueText({jobText(id, Uuid::random().text(), "uploading")}, 1, ",\"unknown\":7"));
    makeQueue();
    // A refused retry loads the queue without starting a drain.
    EXPECT_EQ(failureOf(queue->retry(id)), cannotRetry);
    // The phase alone would not show this, since decoding the old file could also turn uploading
    // into pending in memory.
    const std::string text = readFile(stateFile());
    EXPECT_EQ(text.find("unknown"), std::string::npos) << "the file was written anew";
    ASSERT_EQ(onDisk().jobs.size(), 1U);
    EXPECT_EQ(onDisk().jobs[0].phase, CloudUploadPhase::pending);
}

// The limit applies to active jobs. A failed or cancelled job stays in the list but no longer
// stands in the way of a new one.
TEST_F(CloudUploadQueueTest, OneActiveJobPerMeetingDestinationAndConnection) {
    makeQueue();
    log.subscribe(*queue);
    chooseFolder();
    auto [folder, meeting] = addMeeting();

    // The upload waits on the latch and then fails, which keeps the first job active for as long
    // as the repeated request needs it to be.
    auto release = holdNextUpload(*folderUploader, std::make_exception_ptr(CloudUploadError::invalid("Refused.")));
    const std::string first = enqueue(folder, meeting, synced, std::nullopt, true);
    ASSERT_TRUE(log.waitFor(jobIs(first, CloudUploadPhase::uploading)));
    // Asked again while the first is active: success, and still one job.
    EXPECT_EQ(enqueue(folder, meeting, synced, std::nullopt, false), first);
    EXPECT_EQ(onDisk().jobs.size(), 1U);

    // Once it failed, a new request makes a new job.
    release->open();
    ASSERT_TRUE(log.waitFor(jobIs(first, CloudUploadPhase::failed)));
    // Held as well, so the second job cannot finish before the cancel reaches it.
    auto releaseSecond = holdNextUpload(*folderUploader);
    const std::string second = enqueue(folder, meeting, synced, std::nullopt, false);
    EXPECT_NE(second, first);
    ASSERT_TRUE(log.waitFor(jobIs(second, CloudUploadPhase::uploading)));

    // And once that one was cancelled, a third.
    queue->cancel(second).get();
    EXPECT_EQ(jobIn(onDisk(), second)->phase, CloudUploadPhase::cancelled);
    const std::string third = enqueue(folder, meeting, synced, std::nullopt, false);
    EXPECT_NE(third, second);
    // The three are the failed, the cancelled and the newest job; the last may be in whatever
    // phase the drain has reached.
    EXPECT_EQ(jobsOf(onDisk(), meeting.id(), synced), 3U);
}

TEST_F(CloudUploadQueueTest, EveryGoogleConnectionNeedsItsOwnApprovalAndGetsItsOwnJob) {
    makeQueue();
    log.subscribe(*queue);
    auto [folder, meeting] = addMeeting();
    // Keeps account-a's job active, so the second job below comes from the different account and
    // not from the first one having ended.
    holdNextUpload(*driveUploader);
    const std::string first = enqueue(folder, meeting, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(first, CloudUploadPhase::uploading)));

    // A sign-in later: connection B has not been approved.
    EXPECT_EQ(failureOf(queue->enqueue(folder, meeting.id(), "Planning", drive, "account-b", false)),
              "Approve the first Google Drive upload before sending any meeting.");
    const std::string second = enqueue(folder, meeting, drive, "account-b", true);
    EXPECT_NE(second, first);
    const CloudUploadState state = onDisk();
    EXPECT_EQ(jobsOf(state, meeting.id(), drive), 2U);
    EXPECT_EQ(jobIn(state, first)->accountID, "account-a");
    EXPECT_EQ(jobIn(state, second)->accountID, "account-b");
    // One account is remembered at a time, so approving account-b takes the place of account-a's
    // approval. The first job keeps its own account all the same.
    EXPECT_EQ(state.googleConsentAccountID, "account-b");
    EXPECT_FALSE(jobIn(state, second)->folderBookmark);
}

// Requests refused before anything changes. Columns: name, what the test
// sets up first, the request, the text it fails with.
TEST_F(CloudUploadQueueTest, RefusedRequestsChangeNothing) {
    makeQueue();
    auto [folder, meeting] = addMeeting();
    auto [recording, unfinished] = addMeeting(SessionState::recording);
    using Call = std::function<std::future<void>()>;
    struct Row {
        const char* name;
        std::function<void()> setUp;
        Call request;
        std::string failure;
    };
    // The lambdas look up the queue when they are called, so each request goes to the queue made
    // for its own row and not to the one alive while this table is built.
    const std::vector<Row> rows = {
        {"MeetingIdentityNotAUUID", {}, [&] { return queue->enqueue(folder, "meeting-1", "Planning", drive, "account-a", true); }, "The meeting identity is invalid."},
        {"MeetingStillRecording", {}, [&] { return queue->enqueue(recording, unfinished.id(), "Planning", drive, "account-a", true); }, "Only finalized meetings can be uploaded. Finish an active or paused recording first."},
        {"NoSyncedFolderChosen", {}, [&] { return queue->enqueue(folder, meeting.id(), "Planning", synced, std::nullopt, true); }, "Choose a synced folder in Settings first."},
        {"SyncedFolderNotApproved", [&] { chooseFolder(); },
         [&] { return queue->enqueue(folder, meeting.id(), "Planning", synced, std::nullopt, false); },
         "Approve the first synced folder upload before copying any meeting."},
        {"GoogleDriveNotConnected", {}, [&] { return queue->enqueue(folder, meeting.id(), "Planning", drive, std::nullopt, true); }, "Reconnect Google Drive in Settings, then retry. Your local recording is unchanged."},
        {"AutomaticSyncedFolderWithoutApproval", [&] { chooseFolder(); },
         [&] { return queue->setAutomatic(synced, true, {meeting.id()}); }, approveManual},
        {"AutomaticGoogleDriveWithoutApproval", {}, [&] { return queue->setAutomatic(drive, true, {meeting.id()}); }, approveManual},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's queue may still be claiming the drain's lock
        // in that folder; destroying it waits for its drain.
        test::removeAfterWriters(stateFile().parent_path(), {[this] { queue.reset(); }});
        // The folder has just been removed, so this queue starts without consent, folder or jobs
        // left over from an earlier row.
        makeQueue();
        if (row.setUp) {
            row.setUp();
        }
        // Rows without a setup begin with no file and must end with none. Rows that chose a folder
        // have a file, and its bytes must stay the same.
        const bool hadFile = fs::exists(stateFile());
        const std::string before = hadFile ? readFile(stateFile()) : "";
        EXPECT_EQ(failureOf(row.request()), row.failure);
        EXPECT_EQ(fs::exists(stateFile()), hadFile);
        if (hadFile) {
            EXPECT_EQ(readFile(stateFile()), before);
        }
    }
}

// A request that finds an active job adds nothing to the list, but the approval that came with it
// must not be lost on that early path.
TEST_F(CloudUploadQueueTest, AnApprovalGivenForAnActiveJobIsWrittenAndPublished) {
    makeQueue();
    log.subscribe(*queue);
    auto [folder, meeting] = addMeeting();
    // Holding the upload keeps account-a's job active until its approval is given a second time.
    holdNextUpload(*driveUploader);
    const std::string first = enqueue(folder, meeting, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(first, CloudUploadPhase::uploading)));
    auto [other, otherMeeting] = addMeeting();
    enqueue(other, otherMeeting, drive, "account-b", true);
    ASSERT_EQ(onDisk().googleConsentAccountID, "account-b");

    // Connection A approved again while its job is still active: no new
    // job, but the approval stands on disk and in the views.
    const std::size_t before = log.count();
    queue->enqueue(folder, meeting.id(), "Planning", drive, "account-a", true).get();
    EXPECT_EQ(jobsOf(onDisk(), meeting.id(), drive), 1U);
    EXPECT_EQ(onDisk().googleConsentAccountID, "account-a");
    ASSERT_TRUE(log.waitFor([](const CloudUploadSnapshot& snapshot) {
        return snapshot.state.googleConsentAccountID == "account-a";
    }));
    EXPECT_GT(log.count(), before);

    // The synced folder's consent, given for a job that waits for its retry.
    queue.reset();
    CloudUploadState state = onDisk();
    state.folderBookmark = bookmark();
    state.folderName = "Synced";
    state.folderConsent = false;
    // Copying a real job keeps the remaining fields valid. It has to be the one for the meeting
    // requested below, since the request must run into this waiting job.
    CloudUploadJob waiting = state.jobs.front();
    waiting.id = Uuid::random().text();
    waiting.destination = synced;
    waiting.accountID.reset();
    waiting.folderBookmark = bookmark();
    waiting.phase = CloudUploadPhase::pending;
    // Ten minutes ahead on the fixture's clock, so the drain leaves the job pending and it is
    // still active when the request arrives.
    waiting.retryAt = Date{clock->now().secondsSince1970 + 600};
    state.jobs = {waiting};
    writeFile(stateFile(), state.encode());
    makeQueue();
    queue->enqueue(folder, meeting.id(), "Planning", synced, std::nullopt, true).get();
    EXPECT_EQ(onDisk().jobs.size(), 1U);
    // Consent was false in the file just written, so true can come only from this request.
    EXPECT_TRUE(onDisk().folderConsent);
}

TEST_F(CloudUploadQueueTest, SwitchingAutomaticBackupOnMarksTheMeetingsThatExist) {
    makeQueue();
    log.subscribe(*queue);
    chooseFolder();
    auto [folder1, meeting1] = addMeeting();
    auto [folder2, meeting2] = addMeeting();
    // Automatic backup needs an approved manual upload first; this one supplies it.
    const std::string manual = enqueue(folder1, meeting1, synced, std::nullopt, true);
    ASSERT_TRUE(log.waitFor(jobIs(manual, CloudUploadPhase::uploaded)));

    queue->setAutomatic(synced, true, {meeting1.id(), meeting2.id()}).get();
    CloudUploadState state = onDisk();
    EXPECT_EQ(state.automaticDestinations, std::set<CloudStorageDestination>{synced});
    // A key is the destination's name, a colon and the meeting's ID. Both meetings get one,
    // although just the first has been uploaded.
    EXPECT_EQ(state.automaticMeetingKeys,
              (std::set<std::string>{"iCloudDrive:" + meeting1.id(), "iCloudDrive:" + meeting2.id()}));
    EXPECT_EQ(state.jobs.size(), 1U) << "switching on uploads nothing";

    // A meeting finished later is queued by the pass, once.
    auto [folder3, meeting3] = addMeeting();
    const std::vector<ArchiveEntry> entries = {ArchiveEntry(folder1, meeting1), ArchiveEntry(folder2, meeting2),
                                               ArchiveEntry(folder3, meeting3)};
    // Run twice on the same entries: the first pass queues the third meeting and records its key,
    // and the second must leave it at one job.
    queue->enqueueAutomatic(entries, std::nullopt).get();
    queue->enqueueAutomatic(entries, std::nullopt).get();
    state = onDisk();
    // The second meeting was never uploaded; its key alone keeps the pass from queueing it.
    EXPECT_EQ(jobsOf(state, meeting2.id(), synced), 0U);
    EXPECT_EQ(jobsOf(state, meeting3.id(), synced), 1U);
    EXPECT_TRUE(state.automaticMeetingKeys.contains("iCloudDrive:" + meeting3.id()));

    // Off keeps the keys.
    queue->setAutomatic(synced, false, {}).get();
    EXPECT_TRUE(onDisk().automaticDestinations.empty());
    // The two meetings marked at switch-on plus the one the pass added.
    EXPECT_EQ(onDisk().automaticMeetingKeys.size(), 3U);
}

TEST_F(CloudUploadQueueTest, TheAutomaticPassWaitsForFinishedMeetingsAndRespectsEarlierJobs) {
    makeQueue();
    log.subscribe(*queue);
    auto [approvedFolder, approved] = addMeeting();
    const std::string manual = enqueue(approvedFolder, approved, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(manual, CloudUploadPhase::uploaded)));
    // With an empty list no meeting is marked beforehand, so the ones added below are left for the
    // pass to judge.
    queue->setAutomatic(drive, true, {}).get();

    auto [recordingFolder, recording] = addMeeting(SessionState::recording);
    auto [pausedFolder, paused] = addMeeting(SessionState::paused);
    auto [cancelledFolder, cancelledMeeting] = addMeeting();
    // Without the hold the upload might finish first, and cancelling an uploaded job changes
    // nothing.
    holdNextUpload(*driveUploader);
    const std::string cancelled = enqueue(cancelledFolder, cancelledMeeting, drive, "account-a", false);
    queue->cancel(cancelled).get();

    queue
        ->enqueueAutomatic({ArchiveEntry(recordingFolder, recording), ArchiveEntry(pausedFolder, paused),
                            ArchiveEntry(cancelledFolder, cancelledMeeting)},
                           "account-a")
        .get();
    CloudUploadState state = onDisk();
    EXPECT_EQ(jobsOf(state, recording.id(), drive), 0U);
    EXPECT_EQ(jobsOf(state, paused.id(), drive), 0U);
    // A key marks a meeting as dealt with. Recorded now, it would keep the meeting out of later
    // passes even after the recording ends.
    EXPECT_FALSE(state.automaticMeetingKeys.contains("googleDrive:" + recording.id()));
    EXPECT_FALSE(state.automaticMeetingKeys.contains("googleDrive:" + paused.id()));
    EXPECT_EQ(jobsOf(state, cancelledMeeting.id(), drive), 1U) << "a cancelled job is the user's answer";
    EXPECT_TRUE(state.automaticMeetingKeys.contains("googleDrive:" + cancelledMeeting.id()));

    // Finished now: the next pass queues it.
    Meeting finished = Archive::read(pausedFolder);
    // The finished state goes both into the archive and into the entry given to the pass, so the
    // two agree.
    finished.state = SessionState::finalized;
    Archive::save(finished, pausedFolder);
    queue->enqueueAutomatic({ArchiveEntry(pausedFolder, finished)}, "account-a").get();
    EXPECT_EQ(jobsOf(onDisk(), paused.id(), drive), 1U);
}

// The pass carries on past a meeting it cannot queue and reports the failure at the end.
TEST_F(CloudUploadQueueTest, OneFailingMeetingDoesNotEndTheAutomaticPass) {
    makeQueue();
    log.subscribe(*queue);
    auto [approvedFolder, approved] = addMeeting();
    const std::string manual = enqueue(approvedFolder, approved, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(manual, CloudUploadPhase::uploaded)));
    queue->setAutomatic(drive, true, {}).get();

    auto [brokenFolder, broken] = addMeeting();
    auto [folder2, meeting2] = addMeeting();
    auto [folder3, meeting3] = addMeeting();
    // Cuts the manifest short on disk, while the entry handed to the pass still carries the intact
    // meeting.
    writeFile(brokenFolder / "manifest.json", "{\"id\":");
    // The broken meeting comes first, so jobs for the two behind it prove that the pass went on.
    const std::vector<ArchiveEntry> entries = {ArchiveEntry(brokenFolder, broken), ArchiveEntry(folder2, meeting2),
                                               ArchiveEntry(folder3, meeting3)};
    // The second pass fails on the broken meeting again, and the other two must still have one job
    // each.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_NE(failureOf(queue->enqueueAutomatic(entries, "account-a")), "(no failure)")
            << "the first failure is the pass's result";
        const CloudUploadState state = onDisk();
        EXPECT_EQ(jobsOf(state, broken.id(), drive), 0U);
        EXPECT_FALSE(state.automaticMeetingKeys.contains("googleDrive:" + broken.id())) << "tried again next time";
        EXPECT_EQ(jobsOf(state, meeting2.id(), drive), 1U);
        EXPECT_EQ(jobsOf(state, meeting3.id(), drive), 1U);
        EXPECT_TRUE(state.automaticMeetingKeys.contains("googleDrive:" + meeting2.id()));
        EXPECT_TRUE(state.automaticMeetingKeys.contains("googleDrive:" + meeting3.id()));
    }
}

// Consent, automatic backup and waiting folder jobs all belong to the old folder, so they end with
// it. A Drive job has nothing to do with the folder and merely starts over.
TEST_F(CloudUploadQueueTest, ANewFolderCancelsTheFolderJobsAndRestartsTheOthers) {
    makeQueue();
    log.subscribe(*queue);
    chooseFolder();
    auto [folder, meeting] = addMeeting();
    const std::string approval = enqueue(folder, meeting, synced, std::nullopt, true);
    ASSERT_TRUE(log.waitFor(jobIs(approval, CloudUploadPhase::uploaded)));
    // Switched on here so that the empty set of automatic destinations after the change shows it
    // was cleared.
    queue->setAutomatic(synced, true, {}).get();

    // The Drive upload runs; two folder jobs wait behind it.
    auto driveStarted = std::make_shared<Latch>();
    UploadScript held;
    held.started = driveStarted;
    // Nothing opens this latch, so the first Drive upload can end only by being stopped when the
    // folder changes.
    held.hold = std::make_shared<Latch>();
    driveUploader->push(held);
    auto secondHold = std::make_shared<Latch>();
    UploadScript again;
    again.started = std::make_shared<Latch>();
    again.hold = secondHold;
    // Both scripts are queued before the job, because the restarted upload takes the second one.
    driveUploader->push(again);
    const std::string driveJob = enqueue(folder, meeting, drive, "account-a", true);
    // Once Drive is uploading and held, the folder jobs queued next stay behind it, still
    // unfinished when the folder changes.
    ASSERT_TRUE(driveStarted->wait());
    auto [folder2, meeting2] = addMeeting();
    auto [folder3, meeting3] = addMeeting();
    const std::string folderJob1 = enqueue(folder2, meeting2, synced, std::nullopt, false);
    const std::string folderJob2 = enqueue(folder3, meeting3, synced, std::nullopt, false);

    fs::create_directories(library.folder.path() / "Other");
    queue->setFolder(CloudFolderBookmark::make(library.folder.path() / "Other"), "Other").get();
    CloudUploadState state = onDisk();
    for (const std::string& id : {folderJob1, folderJob2}) {
        EXPECT_EQ(jobIn(state, id)->phase, CloudUploadPhase::cancelled);
        EXPECT_EQ(jobIn(state, id)->problem, folderChanged);
    }
    EXPECT_EQ(jobIn(state, approval)->phase, CloudUploadPhase::uploaded) << "finished jobs stay as they are";
    EXPECT_FALSE(state.folderConsent);
    EXPECT_EQ(state.folderName, "Other");
    EXPECT_TRUE(state.automaticDestinations.empty());
    // The uploader is told to discard the two cancelled jobs, in queue order; the uploaded job is
    // not among them.
    EXPECT_EQ(folderUploader->discarded(), (std::vector<std::string>{folderJob1, folderJob2}));

    // The Drive job went back to pending and the new drain takes it up.
    ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, driveJob);
        // The stopped upload counted as attempt 1, so the restart shows 2. Checking the phase
        // alone could match a snapshot from before the folder change.
        return job && job->phase == CloudUploadPhase::uploading && job->attempts == 2;
    }));
    ASSERT_TRUE(again.started->wait());
    EXPECT_EQ(driveUploader->calls().size(), 2U);
    secondHold->open();
    EXPECT_TRUE(log.waitFor(jobIs(driveJob, CloudUploadPhase::uploaded)));
}

TEST_F(CloudUploadQueueTest, OnlyAFailedJobOfTheConsentedDestinationCanBeRetried) {
    makeQueue();
    log.subscribe(*queue);
    chooseFolder();
    auto [folder, meeting] = addMeeting();

    // A pending job: not retryable.
    auto release = holdNextUpload(*folderUploader, std::make_exception_ptr(CloudUploadError::invalid("Refused.")));
    const std::string folderJob = enqueue(folder, meeting, synced, std::nullopt, true);
    ASSERT_TRUE(log.waitFor(jobIs(folderJob, CloudUploadPhase::uploading)));
    // A running job and an unknown ID get the same refusal.
    EXPECT_EQ(failureOf(queue->retry(folderJob)), cannotRetry);
    EXPECT_EQ(failureOf(queue->retry(Uuid::random().text())), cannotRetry);

    // Failed: pending again from its first attempt, package kept.
    release->open();
    ASSERT_TRUE(log.waitFor(jobIs(folderJob, CloudUploadPhase::failed)));
    // Copied out in the same statement, because jobIn returns a pointer into the state it was
    // given, which may be gone by the next line.
    const CloudUploadJob failed = *jobIn(onDisk(), folderJob);
    EXPECT_EQ(failed.problem, "Refused.");
    ASSERT_TRUE(failed.package);
    auto hold = holdNextUpload(*folderUploader);
    queue->retry(folderJob).get();
    const CloudUploadJob retried = *jobIn(onDisk(), folderJob);
    // The drain may pick the job up as soon as the retry is recorded, so the file can show one of
    // three phases by the time it is read.
    EXPECT_TRUE(retried.phase == CloudUploadPhase::pending || retried.phase == CloudUploadPhase::preparing ||
                retried.phase == CloudUploadPhase::uploading);
    EXPECT_FALSE(retried.problem);
    // The prepared package is used again instead of being built anew.
    EXPECT_EQ(retried.package, failed.package);
    ASSERT_TRUE(log.waitFor(jobIs(folderJob, CloudUploadPhase::uploading)));
    // A retry by hand starts the count over: the failed upload was attempt 1, and without the
    // reset this would read 2.
    EXPECT_EQ(jobIn(log.latest()->state, folderJob)->attempts, 1);
    hold->open();

    // A failed Drive job after a disconnection: its connection is gone.
    holdNextUpload(*driveUploader, std::make_exception_ptr(CloudUploadError::reconnect()))->open();
    const std::string driveJob = enqueue(folder, meeting, drive, "account-a", true);
    ASSERT_TRUE(log.waitFor(jobIs(driveJob, CloudUploadPhase::failed)));
    queue->disconnectGoogleDrive().get();
    // Disconnecting leaves the failed job as it was but clears the consent, and that is what makes
    // the retry below fail.
    EXPECT_EQ(jobIn(onDisk(), driveJob)->phase, CloudUploadPhase::failed);
    EXPECT_FALSE(onDisk().googleConsentAccountID);
    EXPECT_EQ(failureOf(queue->retry(driveJob)), cannotRetry);
}

TEST_F(CloudUploadQueueTest, CancellingAnUploadedOrUnknownJobChangesNothing) {
    makeQueue();
    log.subscribe(*queue);
    auto [folder, meeting] = addMeeting();
    const std::string done = enqueue(folder, meeting, drive, "account-a", true);
    // Waiting for the uploaded phase is not enough: dropping the package is a further change to
    // the state, and it would alter the file between the two readings below.
    ASSERT_TRUE(log.waitFor([&](const CloudUploadSnapshot& snapshot) {
        const CloudUploadJob* job = jobIn(snapshot.state, done);
        return job && job->phase == CloudUploadPhase::uploaded && !job->package;
    }));
    const std::string before = readFile(stateFile());
    queue->cancel(done).get();
    // An ID the queue does not know is no error, so get() must not throw.
    queue->cancel(Uuid::random().text()).get();
    EXPECT_EQ(readFile(stateFile()), before);

    // The drain runs again afterwards.
    auto [other, otherMeeting] = addMeeting();
    // Cancelling may have stopped the drain even though nothing changed, so a further upload has
    // to get through.
    const std::string next = enqueue(other, otherMeeting, drive, "account-a", false);
    EXPECT_TRUE(log.waitFor(jobIs(next, CloudUploadPhase::uploaded)));
}

TEST_F(CloudUploadQueueTest, ASlowSubscriberSeesOnlyTheNewestSnapshot) {
    makeQueue();
    // Atomic because the queue may call back from another thread. Declared before the
    // subscription, so it outlives the callback that refers to it.
    std::atomic<int> wakes{0};
    auto subscription = queue->subscribe([&] { ++wakes; }).get();
    // Taking empties the slot, so a second take without a change in between finds nothing.
    ASSERT_TRUE(subscription->take()) << "the first snapshot waits in the slot";
    EXPECT_FALSE(subscription->take());

    for (const char* name : {"One", "Two", "Three"}) {
        queue->setFolder(bookmark(), name).get();
    }
    // "One" fills the empty slot and wakes the subscriber; "Two" and "Three" replace the snapshot
    // still waiting there without another wake.
    EXPECT_EQ(wakes.load(), 1) << "woken once for what piled up";
    const auto newest = subscription->take();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->state.folderName, "Three");
    EXPECT_FALSE(subscription->take());

    queue->setFolder(bookmark(), "Four").get();
    // The take above emptied the slot, so the next change wakes again and the count goes from 1 to
    // 2.
    EXPECT_EQ(wakes.load(), 2);

    // Let go: no wake any more.
    subscription.reset();
    queue->setFolder(bookmark(), "Five").get();
    EXPECT_EQ(wakes.load(), 2);
}

} // namespace
} // namespace mirvak
