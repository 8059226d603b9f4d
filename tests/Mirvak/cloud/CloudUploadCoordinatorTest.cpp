// The cloud upload coordinator over the real queue, package builder and
// synced-folder uploader of a temporary library, the real Google account
// against a fake token endpoint and a fake browser; Drive uploads are
// scripted.
#include "Mirvak/cloud/CloudUploadCoordinator.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/cloud/CoordinatorFixture.h"

#include <QFileDialog>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Phase = CloudUploadCoordinator::Phase;
using test::clientFile;
using test::writeFile;

// The client and the account credentials are two entries under this one service name,
// "google-client" and "google-account"; the tests read them straight from the keyring to see what
// was really stored.
const std::string service = CloudKeyringStore::defaultService;
// The message left by a change that was refused because another one was still running. Tests that
// open two changes in a row without serving events expect exactly this text.
const std::string busy = CloudUploadCoordinator::busyText;

// Adds two helpers that look at the fixture's `coordinator`. Both need it to exist, so a test
// calls `make()` or `started()` first.
class CloudUploadCoordinatorTest : public test::CoordinatorFixture {
protected:
    // The job of the meeting there, as the coordinator mirrors it.
    std::optional<CloudUploadJob> jobOf(const ArchiveEntry& entry, CloudStorageDestination destination) {
        // `jobs` gives at most one job per destination, the last one added, so the first match
        // here is the only one.
        for (const CloudUploadJob& job : coordinator->jobs(entry.id())) {
            if (job.destination == destination) {
                return job;
            }
        }
        // Callers that dereference the result directly must first have waited for the job to be
        // mirrored, for instance with `hasJobs`.
        return std::nullopt;
    }
    // Serves the event loop until no change runs: the gate's own task
    // ended (a no-op change opened now would be refused otherwise).
    bool idle() {
        // An empty list adds no meeting, so the call only asks for the gate: it returns the
        // running change's task while there is one and null once the gate is free. A coordinator
        // that was not started or was shut down answers null as well, so this tells something only
        // about a running one.
        return test::processEventsUntil([&] {
            const CloudUploadCoordinator::Task task = coordinator->noteCompletedEntries({});
            return !task;
        });
    }
};

// An upload that opens `started` and then waits until it is stopped.
test::UploadScript held(std::shared_ptr<test::Latch> started) {
    test::UploadScript script;
    script.started = std::move(started);
    // Nobody else gets this latch, so it is never opened: the upload ends with `CancellationError`
    // when its stop token fires. If no stop comes within `eventBound`, the wait gives up and the
    // upload goes on to succeed, so a test has to stop it before then.
    script.hold = std::make_shared<test::Latch>();
    return script;
}

// --- The gate ---------------------------------------------------------------------

TEST_F(CloudUploadCoordinatorTest, ASecondChangeWhileOneRunsIsRefusedAndNeverReachesTheQueue) {
    CloudUploadCoordinator& cloud = started();
    const fs::path first = library.folder.path() / "First";
    const fs::path second = library.folder.path() / "Second";
    fs::create_directories(first);
    fs::create_directories(second);

    pickedFolder = first;
    // The picker's answer is taken during this call; changing `pickedFolder` afterwards affects
    // the next choice alone, which is why the result below is "First".
    cloud.chooseFolder();
    pickedFolder = second;
    // No events were served since the first choice, so that change still holds the gate and this
    // one is turned away with the message at once.
    cloud.chooseFolder();
    EXPECT_EQ(cloud.problem(), busy);

    // Serving events lets the first change finish. The file and the mirrored state are then both
    // compared, since a second choice that had slipped through would show as "Second" in either.
    ASSERT_TRUE(mirrored([](const CloudUploadState& state) { return state.folderName == "First"; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(onDisk().folderBookmark, CloudFolderBookmark::make(first));
    EXPECT_EQ(cloud.state().folderName, "First");
    // No success clears a message.
    EXPECT_EQ(cloud.problem(), busy);
}

TEST_F(CloudUploadCoordinatorTest, AFolderThatIsRefusedOrNotChosenChangesNothing) {
    // Columns: name, the picker's answer, the message afterwards.
    struct Row {
        // One coordinator goes through all the rows, so a folder wrongly accepted in one row would
        // also show in the rows after it.
        const char* name;
        std::optional<fs::path> picked;
        std::optional<std::string> problem;
    };
    const Row rows[] = {
        {"cancelled", std::nullopt, std::nullopt},
        {"the archive itself", library.root(), "Choose a synced folder outside the recording archive."},
        {"a folder inside the archive", library.root() / ".trash",
         "Choose a synced folder outside the recording archive."},
        {"a folder that does not exist", library.folder.path() / "Missing", CloudUploadCoordinator::fallbackText},
    };
    // The folder has to exist for its row to test that it lies inside the archive; a folder that
    // does not exist ends with the general text instead, as the last row shows.
    fs::create_directories(library.root() / ".trash");
    CloudUploadCoordinator& cloud = started();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A message stays until something replaces it, so without this a row would see the text of
        // the row before.
        cloud.setProblem(std::nullopt);
        pickedFolder = row.picked;
        cloud.chooseFolder();
        ASSERT_TRUE(idle());
        EXPECT_EQ(cloud.problem(), row.problem);
        EXPECT_FALSE(cloud.state().folderBookmark);
        // The queue file may not exist yet when nothing was ever changed, and `onDisk` has to read
        // it, so its existence is checked first.
        EXPECT_TRUE(!fs::exists(stateFile()) || !onDisk().folderBookmark) << "nothing was written";
    }
}

// --- Upload requests and consent --------------------------------------------------

TEST_F(CloudUploadCoordinatorTest, RequestsThatCannotGoAheadSayWhyAndLeaveThePendingRequestAlone) {
    // Columns: name, the meeting's state, the destination, the message.
    struct Row {
        const char* name;
        SessionState state;
        CloudStorageDestination destination;
        std::string problem;
    };
    const std::string finish = "Finish this meeting before uploading a copy.";
    // The order of the checks shows here: the first three rows have neither a Google connection
    // nor a synced folder, yet they get the text about the unfinished meeting. The meeting's state
    // is therefore looked at before the destination.
    const Row rows[] = {
        {"paused", SessionState::paused, CloudStorageDestination::iCloudDrive, finish},
        {"recording", SessionState::recording, CloudStorageDestination::iCloudDrive, finish},
        {"incomplete", SessionState::incomplete, CloudStorageDestination::googleDrive, finish},
        {"Google Drive not connected", SessionState::finalized, CloudStorageDestination::googleDrive,
         "Connect Google Drive in General Settings first."},
        {"no synced folder", SessionState::finalized, CloudStorageDestination::iCloudDrive,
         "Choose a synced folder in General Settings first."},
    };
    CloudUploadCoordinator& cloud = started();
    const CloudUploadRequest waiting{addEntry(), CloudStorageDestination::iCloudDrive};
    // Set directly, because asking through `requestUpload` would be refused here: no synced folder
    // is chosen, which is the case of the last row.
    cloud.setPendingRequest(waiting);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cloud.setProblem(std::nullopt);
        // Each row asks for a meeting of its own, so a request that replaced the waiting one would
        // carry a different id.
        cloud.requestUpload(addEntry(row.state), row.destination);
        EXPECT_EQ(cloud.problem(), row.problem);
        ASSERT_TRUE(cloud.pendingRequest());
        EXPECT_EQ(cloud.pendingRequest()->id(), waiting.id());
    }
    // Queued work reaches the mirrored state through the event loop, so the empty job list means
    // something only after the gate is free.
    ASSERT_TRUE(idle());
    EXPECT_TRUE(cloud.state().jobs.empty());
}

// Columns: name, the connection the stored Google consent names
// ("connected": the one connected now), whether the sheet is shown.
struct GoogleConsentCase {
    const char* name;
    std::optional<std::string> consented;
    bool asks;
};

// Runs the consent test once per `GoogleConsentCase`, with the helpers of the coordinator tests at
// hand.
class GoogleConsentTest : public CloudUploadCoordinatorTest, public testing::WithParamInterface<GoogleConsentCase> {};

TEST_P(GoogleConsentTest, OnlyTheConsentOfTheConnectedAccountSkipsTheSheet) {
    const GoogleConsentCase& c = GetParam();
    // The sign-in comes before `started()`, so the coordinator finds the stored connection during
    // its start-up.
    const std::string connection = connect();
    CloudUploadState state;
    if (c.consented) {
        // The id of the connection is known only once `connect()` has returned, so the table uses
        // the word "connected" for it and the real id is filled in here.
        state.googleConsentAccountID = *c.consented == "connected" ? connection : *c.consented;
    }
    writeState(state);
    CloudUploadCoordinator& cloud = started();
    EXPECT_EQ(cloud.accountID(), connection);
    EXPECT_TRUE(cloud.configured());

    const ArchiveEntry entry = addEntry();
    cloud.requestUpload(entry, CloudStorageDestination::googleDrive);
    if (c.asks) {
        ASSERT_TRUE(cloud.pendingRequest());
        EXPECT_EQ(cloud.pendingRequest()->id(), entry.id() + "googleDrive");
        ASSERT_TRUE(idle());
        EXPECT_TRUE(cloud.state().jobs.empty());
        // The cases that ask end here with nothing queued; what follows is for the case whose
        // consent matches the connection.
        return;
    }
    EXPECT_FALSE(cloud.pendingRequest());
    ASSERT_TRUE(hasJobs(1));
    const CloudUploadJob job = cloud.state().jobs.front();
    EXPECT_EQ(job.meetingID, entry.id());
    // The job carries the connection it was queued under, which ties it to one account.
    EXPECT_EQ(job.accountID, connection);
    EXPECT_EQ(job.meetingTitle, "Planning");
}

INSTANTIATE_TEST_SUITE_P(Consents, GoogleConsentTest,
                         testing::Values(GoogleConsentCase{"none", std::nullopt, true},
                                         GoogleConsentCase{"anotherAccount", "an-earlier-connection", true},
                                         GoogleConsentCase{"theConnectedAccount", "connected", false}),
                         [](const testing::TestParamInfo<GoogleConsentCase>& info) {
                             // GoogleTest makes this part of the test's name and accepts letters,
                             // digits and underscores only, each name once. The names in this
                             // table therefore have no spaces, unlike those of the tables that are
                             // walked in a loop.
                             return std::string(info.param.name);
                         });

TEST_F(CloudUploadCoordinatorTest, ApprovingTheFirstSyncedFolderCopyQueuesItWithTheConsentAndCopiesTheZip) {
    // `withFolder(false)` is a state with the synced folder chosen but its consent not given, so
    // the first request has to ask.
    writeState(withFolder(false));
    CloudUploadCoordinator& cloud = started();
    const ArchiveEntry entry = addEntry();
    cloud.requestUpload(entry, CloudStorageDestination::iCloudDrive);
    ASSERT_TRUE(cloud.pendingRequest());
    // Taken as a copy, since `approve` clears the pending request that the coordinator holds.
    const CloudUploadRequest request = *cloud.pendingRequest();
    EXPECT_EQ(request.id(), entry.id() + "iCloudDrive");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(cloud.state().jobs.empty()) << "nothing queued before the answer";

    cloud.approve(request);
    EXPECT_FALSE(cloud.pendingRequest());
    // Waits for the end of the whole path: the approval enters the queue, the package is built,
    // the uploader copies it and the finished phase comes back in a snapshot.
    ASSERT_TRUE(mirrored([](const CloudUploadState& state) {
        return state.jobs.size() == 1 && state.jobs.front().phase == CloudUploadPhase::uploaded;
    }));
    EXPECT_TRUE(onDisk().folderConsent);
    const CloudUploadJob job = onDisk().jobs.front();
    // The name holds the meeting's id and the job's id, so two jobs for the same meeting end up as
    // two files.
    EXPECT_TRUE(fs::is_regular_file(syncedFolder() / ("Mirvak-" + entry.id() + "-" + job.id + ".zip")));
    EXPECT_FALSE(cloud.problem());

    // The next meeting goes without asking.
    ASSERT_TRUE(idle());
    // The gate had to be free before this request: while the approval's change ran, it would have
    // been refused with the wait message and the second job would never come.
    const ArchiveEntry next = addEntry();
    cloud.requestUpload(next, CloudStorageDestination::iCloudDrive);
    EXPECT_FALSE(cloud.pendingRequest());
    ASSERT_TRUE(hasJobs(2));
}

TEST_F(CloudUploadCoordinatorTest, AnApprovalWhileAChangeRunsIsDroppedWithTheWaitMessage) {
    writeState(withFolder(false));
    CloudUploadCoordinator& cloud = started();
    cloud.requestUpload(addEntry(), CloudStorageDestination::iCloudDrive);
    ASSERT_TRUE(cloud.pendingRequest());
    const CloudUploadRequest request = *cloud.pendingRequest();

    // Switching off something that is already off changes no setting; the call is there to occupy
    // the gate when the approval arrives.
    cloud.setAutomatic(CloudStorageDestination::googleDrive, false, {});
    cloud.approve(request);
    // The request is gone although the approval was refused, so the copy has to be requested
    // again. Neither the job nor the consent was kept.
    EXPECT_FALSE(cloud.pendingRequest());
    EXPECT_EQ(cloud.problem(), busy);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(cloud.state().jobs.empty());
    EXPECT_FALSE(onDisk().folderConsent);
}

TEST_F(CloudUploadCoordinatorTest, ATitleOfWhiteSpaceIsQueuedAsUntitledMeeting) {
    writeState(withFolder(true));
    CloudUploadCoordinator& cloud = started();
    // Trimming leaves nothing of this title, so the fallback name is used. The padded one loses
    // its outer spaces and line breaks and keeps the space inside: " \nBudget review\n " becomes
    // "Budget review".
    const ArchiveEntry blank = addEntry(SessionState::finalized, "  \n\t \n ");
    const ArchiveEntry padded = addEntry(SessionState::finalized, " \nBudget review\n ");
    cloud.requestUpload(blank, CloudStorageDestination::iCloudDrive);
    // Both requests go through the gate, so the second must wait for the end of the first or it
    // would be refused.
    ASSERT_TRUE(idle());
    cloud.requestUpload(padded, CloudStorageDestination::iCloudDrive);
    ASSERT_TRUE(hasJobs(2));
    // `jobOf` is dereferenced unchecked here and below; the wait for two jobs, one per meeting, is
    // what makes that valid.
    EXPECT_EQ(jobOf(blank, CloudStorageDestination::iCloudDrive)->meetingTitle, "Untitled meeting");
    EXPECT_EQ(jobOf(padded, CloudStorageDestination::iCloudDrive)->meetingTitle, "Budget review");
}

// --- Google client and sign-in ----------------------------------------------------

// A client file of exactly `size` bytes: Google's JSON padded with spaces.
std::string clientFileOfSize(std::size_t size) {
    std::string file = clientFile();
    // White space after a JSON value leaves its meaning alone, so files of different sizes differ
    // in nothing else. `size` must not be less than the length of `clientFile()`: the unsigned
    // subtraction would wrap around to a huge count and `append` would throw.
    file.append(size - file.size(), ' ');
    return file;
}

TEST_F(CloudUploadCoordinatorTest, AClientFileOfUpTo64KiBIsStoredAndALargerOneIsRefused) {
    CloudUploadCoordinator& cloud = started();
    EXPECT_FALSE(cloud.configured());
    const fs::path file = library.folder.path() / "client.json";

    // One byte over the limit: 64 * 1024 = 65536. The refused file comes first, while no client is
    // stored, so the checks below can show that it left nothing in the keyring.
    writeFile(file, clientFileOfSize(65537));
    pickedFile = file;
    cloud.importGoogleClient();
    ASSERT_TRUE(idle());
    EXPECT_EQ(cloud.problem(), "The client JSON is too large.");
    EXPECT_FALSE(cloud.configured());
    EXPECT_FALSE(keyring->read(service, "google-client"));

    // A successful import would not clear the earlier message, so it is cleared by hand to make
    // the check for no problem count.
    cloud.setProblem(std::nullopt);
    // Exactly at the limit, which is still accepted. `pickedFile` already names this path, so only
    // the contents change.
    writeFile(file, clientFileOfSize(65536));
    cloud.importGoogleClient();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(cloud.problem());
    EXPECT_TRUE(cloud.configured());
    EXPECT_EQ(account->configuration().client_id, test::clientID);
    EXPECT_FALSE(cloud.accountID()) << "importing does not connect";
}

TEST_F(CloudUploadCoordinatorTest, ClientFilesThatCannotBeReadFailWithTheGeneralText) {
    const fs::path fifo = library.folder.path() / "client.fifo";
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait
    // without end. The test gets past it only because `readClientFile` throws instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& file : {fifo, library.folder.path() / "missing.json"}) {
        SCOPED_TRACE(file.string());
        EXPECT_THROW(CloudUploadCoordinator::readClientFile(file), Error);
    }
    CloudUploadCoordinator& cloud = started();
    pickedFile = fifo;
    cloud.importGoogleClient();
    ASSERT_TRUE(idle());
    // The error's own text is replaced by the general one here, whereas a file that is too large
    // is reported with its specific text.
    EXPECT_EQ(cloud.problem(), CloudUploadCoordinator::fallbackText);
}

TEST_F(CloudUploadCoordinatorTest, CancellingASignInDuringTheBrowserWaitKeepsTheConnectionAndSaysNothing) {
    const std::string connection = connect();
    CloudUploadCoordinator& cloud = started();
    // The browser does not come back with an answer, so the sign-in stays in its wait until it is
    // cancelled.
    browser.redirects = false;

    cloud.connectGoogle();
    EXPECT_TRUE(cloud.signingIn());
    cloud.connectGoogle(); // does nothing while one runs
    // The cancellation is meant to hit the browser wait, so the page must have been opened before
    // it. The count checked next also shows that the second `connectGoogle` opened no page of its
    // own.
    ASSERT_TRUE(test::processEventsUntil([&] { return !browser.opened.empty(); }));
    EXPECT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened.front().host().toStdString(), "accounts.google.com");

    cloud.cancelSignIn();
    ASSERT_TRUE(test::processEventsUntil([&] { return !cloud.signingIn(); }));
    EXPECT_FALSE(cloud.problem());
    // The old connection is dropped only after the browser has answered and before the new tokens
    // are asked for, so a sign-in cancelled this early leaves it whole.
    EXPECT_EQ(cloud.accountID(), connection);
    EXPECT_EQ(account->credentials()->connectionID, connection);
    EXPECT_EQ(tokenRequests().size(), 1u) << "only the fixture's own sign-in";
}

TEST_F(CloudUploadCoordinatorTest, ReconnectingDropsTheGoogleJobsAndConsentBeforeStoringTheNewCredentials) {
    const std::string old = connect();
    CloudUploadState state;
    state.googleConsentAccountID = old;
    writeState(state);
    auto started_ = std::make_shared<test::Latch>();
    // Pushed before the request, because an uploader without a script succeeds at once and there
    // would be no running job left for the reconnect to cancel.
    driveUploader->push(held(started_)); // until stopped
    CloudUploadCoordinator& cloud = started();
    cloud.requestUpload(addEntry(), CloudStorageDestination::googleDrive);
    // Blocks this thread without serving events, so the upload has to reach the uploader from
    // another one. From here on the job is known to be in the middle of its upload.
    ASSERT_TRUE(started_->wait());

    // What the queue file and the keyring held when Google was asked for
    // the new tokens.
    std::optional<CloudUploadState> atExchange;
    // Starts with a text and not empty, so that the check for no credentials fails if the callback
    // never ran. An empty start would look the same as credentials that had been removed.
    std::optional<std::string> credentialsAtExchange = "(not asked)";
    // The callback runs when the token request is answered, which freezes the state at that
    // moment; looking after the sign-in could not show the order of the steps. It captures the two
    // locals by reference, so they have to outlive the exchange.
    answerToken(200, tokens("access-1", 3600, "refresh-1"), [&] {
        atExchange = onDisk();
        credentialsAtExchange = keyring->read(service, "google-account");
    });
    cloud.connectGoogle();
    ASSERT_TRUE(test::processEventsUntil([&] { return !cloud.signingIn(); }));
    EXPECT_FALSE(cloud.problem());
    ASSERT_TRUE(atExchange);
    ASSERT_EQ(atExchange->jobs.size(), 1u);
    // By then the held upload had been stopped and its job saved as cancelled, and the consent for
    // the old connection was gone, so no Google job of the old account was left to run under the
    // new one.
    EXPECT_EQ(atExchange->jobs.front().phase, CloudUploadPhase::cancelled);
    EXPECT_FALSE(atExchange->googleConsentAccountID);
    EXPECT_FALSE(credentialsAtExchange) << "the old credentials were gone";
    ASSERT_TRUE(cloud.accountID());
    EXPECT_NE(*cloud.accountID(), old);
    EXPECT_EQ(account->credentials()->connectionID, *cloud.accountID());
    // The new connection has no consent yet: the next upload asks.
    cloud.requestUpload(addEntry(), CloudStorageDestination::googleDrive);
    EXPECT_TRUE(cloud.pendingRequest());
}

// The counterpart to cancelling in the browser: here the browser step has passed and the token
// endpoint refuses, at a point where the old credentials are already removed, so there is nothing
// to go back to.
TEST_F(CloudUploadCoordinatorTest, ASignInThatFailsAfterTheOldConnectionWasDroppedLeavesGoogleDisconnected) {
    connect();
    CloudUploadCoordinator& cloud = started();
    answerToken(400, R"({"error":"invalid_grant"})");
    cloud.connectGoogle();
    ASSERT_TRUE(test::processEventsUntil([&] { return !cloud.signingIn(); }));
    EXPECT_TRUE(cloud.problem());
    EXPECT_FALSE(cloud.accountID());
    EXPECT_FALSE(account->credentials());
    EXPECT_TRUE(cloud.configured()) << "the client stays";
}

TEST_F(CloudUploadCoordinatorTest, DisconnectingForgetsTheCredentialsButKeepsTheClient) {
    connect();
    CloudUploadCoordinator& cloud = started();
    // The returned task ends when the disconnect is complete; the checks below rely on waiting for
    // it.
    ASSERT_TRUE(settled(cloud.disconnectGoogle()));
    EXPECT_FALSE(cloud.accountID());
    EXPECT_FALSE(account->credentials());
    EXPECT_TRUE(cloud.configured());
    EXPECT_FALSE(cloud.problem());
}

// --- Snapshots and jobs -----------------------------------------------------------

TEST_F(CloudUploadCoordinatorTest, ASnapshotWithoutAProblemKeepsTheMessage) {
    // With the consent already given, the request goes to the queue without a sheet, and snapshots
    // arrive that carry no problem of their own.
    writeState(withFolder(true));
    CloudUploadCoordinator& cloud = started();
    cloud.setProblem("An earlier message.");
    cloud.requestUpload(addEntry(), CloudStorageDestination::iCloudDrive);
    ASSERT_TRUE(hasJobs(1));
    // The wait for one job has to come first, since this predicate reads `jobs[0]` without looking
    // at the size.
    ASSERT_TRUE(mirrored([](const CloudUploadState& s) { return s.jobs[0].phase == CloudUploadPhase::uploaded; }));
    EXPECT_EQ(cloud.problem(), "An earlier message.");
}

TEST_F(CloudUploadCoordinatorTest, JobsForAMeetingAreItsLastOnePerDestinationSyncedFolderFirst) {
    const ArchiveEntry meeting = addEntry();
    const ArchiveEntry other = addEntry();
    CloudUploadState state;
    // Columns: meeting, destination, phase; in the order they were added.
    const std::tuple<const ArchiveEntry*, CloudStorageDestination, CloudUploadPhase> rows[] = {
        {&meeting, CloudStorageDestination::iCloudDrive, CloudUploadPhase::cancelled},
        {&meeting, CloudStorageDestination::googleDrive, CloudUploadPhase::cancelled},
        {&other, CloudStorageDestination::iCloudDrive, CloudUploadPhase::cancelled},
        {&meeting, CloudStorageDestination::iCloudDrive, CloudUploadPhase::failed},
        {&meeting, CloudStorageDestination::iCloudDrive, CloudUploadPhase::cancelled},
    };
    for (const auto& [entry, destination, phase] : rows) {
        CloudUploadJob job;
        // Every job gets an id of its own, which lets the checks below tell exactly which row was
        // returned.
        job.id = Uuid::random().text();
        job.meetingID = entry->id();
        job.meetingTitle = "Planning";
        job.source = entry->directory;
        job.destination = destination;
        job.phase = phase;
        state.jobs.push_back(job);
    }
    writeState(state);
    CloudUploadCoordinator& cloud = started();

    const CloudUploadJobIndex::Jobs found = cloud.jobs(meeting.id());
    ASSERT_EQ(found.size(), 2u);
    // The meeting has synced-folder jobs at indexes 0, 3 and 4, and the last one added wins, so 4
    // comes first. Its one Google Drive job, at index 1, follows although it was added earlier
    // than that: the destination sets the order, not the time.
    EXPECT_EQ(found[0].id, state.jobs[4].id);
    EXPECT_EQ(found[1].id, state.jobs[1].id);
    EXPECT_EQ(cloud.jobs(other.id()).size(), 1u);
    EXPECT_TRUE(cloud.jobs("no such meeting").empty());
    // An index that was never given a state answers with no jobs.
    EXPECT_TRUE(CloudUploadJobIndex().jobs(meeting.id()).empty());

    // The jobs handed out stay readable once a newer snapshot replaced the
    // state they came from.
    const int before = changes;
    // The setting is off already, but the change still makes the queue publish a new snapshot,
    // which is all that is needed here.
    cloud.setAutomatic(CloudStorageDestination::iCloudDrive, false, {});
    ASSERT_TRUE(idle());
    // Makes sure that the mirrored state really was replaced; otherwise the two checks after it
    // would prove nothing about jobs that outlive it.
    ASSERT_GT(changes, before);
    EXPECT_EQ(found[0].id, state.jobs[4].id);
    EXPECT_EQ(found[0].phase, CloudUploadPhase::cancelled);
}

// --- Life -------------------------------------------------------------------------

TEST_F(CloudUploadCoordinatorTest, StartingTwiceGivesTheRunningStartUpAndAfterwardsNothing) {
    CloudUploadCoordinator& cloud = make();
    EXPECT_EQ(cloud.phase(), Phase::created);
    const CloudUploadCoordinator::Task first = cloud.start();
    ASSERT_TRUE(first);
    // While the start-up runs, a further call gives the same task and begins no second start-up.
    // No events are served in between, so the phase is still `starting`.
    EXPECT_EQ(cloud.start(), first);
    EXPECT_EQ(cloud.phase(), Phase::starting);
    ASSERT_TRUE(settled(first));
    EXPECT_EQ(cloud.phase(), Phase::running);
    // Once running there is nothing left to start, so the task is null.
    EXPECT_FALSE(cloud.start());
    EXPECT_FALSE(cloud.problem());
    EXPECT_FALSE(cloud.accountID());
    EXPECT_FALSE(cloud.configured());
}

TEST_F(CloudUploadCoordinatorTest, AStartUpThatCannotReadTheQueueFileSaysSoAndLeavesItCreated) {
    // Valid JSON that is no complete queue state, so reading it fails during the start-up.
    writeFile(stateFile(), "{\"version\":1}");
    CloudUploadCoordinator& cloud = make();
    // The task ends normally even though the start-up failed; the failure shows in the message and
    // in the phase, which goes back to `created`.
    ASSERT_TRUE(settled(cloud.start()));
    EXPECT_TRUE(cloud.problem());
    EXPECT_EQ(cloud.phase(), Phase::created);
    EXPECT_TRUE(cloud.start()) << "the next start tries again";
}

// A keyring that cannot be reached (no session bus): start-up goes on
// without a Google connection, and says so only to a library whose queue
// shows Google Drive in use. Columns: name; the queue file's state (none:
// no file); the problem after start-up ("" none).
TEST_F(CloudUploadCoordinatorTest, AnUnreachableKeyringIsOnlyReportedWhereGoogleDriveIsUsed) {
    // The text in brackets is the reason that the keyring itself gives, set with `setFailure`
    // below.
    const std::string unread = "Cloud credentials could not be read from the keyring (no session bus).";
    const ArchiveEntry meeting = addEntry();
    CloudUploadJob googleJob;
    googleJob.id = Uuid::random().text();
    googleJob.meetingID = meeting.id();
    googleJob.meetingTitle = "Planning";
    googleJob.source = meeting.directory;
    googleJob.destination = CloudStorageDestination::googleDrive;
    googleJob.phase = CloudUploadPhase::cancelled;
    CloudUploadState consented;
    consented.googleConsentAccountID = "connection-1";
    CloudUploadState automatic = withFolder(true);
    // Has no Google consent and no Google job, so the automatic destination by itself must be
    // enough to count as use of Google Drive.
    automatic.automaticDestinations = {CloudStorageDestination::iCloudDrive, CloudStorageDestination::googleDrive};
    CloudUploadState withJob;
    withJob.jobs = {googleJob};
    CloudUploadState folderOnly = withFolder(true);
    folderOnly.automaticDestinations = {CloudStorageDestination::iCloudDrive};
    const struct Row {
        const char* name;
        std::optional<CloudUploadState> state;
        std::string problem;
    } rows[] = {
        {"never set up", std::nullopt, ""},
        {"a synced folder only", folderOnly, ""},
        {"a Google Drive consent", consented, unread},
        {"automatic backup to Google Drive", automatic, unread},
        {"a Google Drive job", withJob, unread},
    };
    keyring->setFailure("no session bus");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from its own file or from none; removing a file that does not exist is
        // no error.
        std::filesystem::remove(stateFile());
        if (row.state) {
            writeState(*row.state);
        }
        CloudUploadCoordinator& cloud = make();
        ASSERT_TRUE(settled(cloud.start()));
        EXPECT_EQ(cloud.problem().value_or(""), row.problem);
        EXPECT_EQ(cloud.phase(), Phase::running) << "the synced folder still backs up";
        EXPECT_FALSE(cloud.accountID());
        // The shutdown is waited for before the next row replaces the queue file, so the old queue
        // is done with it by then. `cloud` refers to the object destroyed on the next line and
        // must not be used afterwards.
        coordinator->shutdown().wait();
        coordinator.reset();
    }
}

TEST_F(CloudUploadCoordinatorTest, MeetingsNotedBeforeStartUpAreBackedUpOnceWithTheLaterEntry) {
    CloudUploadState state = withFolder(true);
    state.automaticDestinations = {CloudStorageDestination::iCloudDrive};
    writeState(state);
    CloudUploadCoordinator& cloud = make();
    const ArchiveEntry finished = addEntry(SessionState::finalized, "First title");
    const ArchiveEntry paused = addEntry(SessionState::paused);
    // The same meeting and directory under a new title, so it stands for the same meeting when it
    // is noted again.
    const ArchiveEntry renamed(finished.directory, finished.meeting.withTitle("Later title"));

    EXPECT_FALSE(cloud.noteCompletedEntries({finished, paused})) << "not started: nothing runs yet";
    // Replaces the entry noted before for this meeting. The paused one is left out in the end,
    // which makes one job from three noted entries, with the title "Later title".
    EXPECT_FALSE(cloud.noteCompletedEntries({renamed}));
    ASSERT_TRUE(settled(cloud.start()));
    ASSERT_EQ(onDisk().jobs.size(), 1u) << "handed over before the start-up ended";
    ASSERT_TRUE(hasJobs(1));
    const CloudUploadJob job = cloud.state().jobs.front();
    EXPECT_EQ(job.meetingID, finished.id());
    EXPECT_EQ(job.meetingTitle, "Later title");
    // The key joins the destination and the meeting's id with a colon. It is saved in the queue
    // file, and a meeting whose key is there is not queued automatically again, as the second note
    // below shows.
    EXPECT_TRUE(onDisk().automaticMeetingKeys.contains("iCloudDrive:" + finished.id()));

    // Noted again: the queue has handled it.
    ASSERT_TRUE(settled(cloud.noteCompletedEntries({finished})));
    EXPECT_EQ(onDisk().jobs.size(), 1u);
}

TEST_F(CloudUploadCoordinatorTest, MeetingsNotedWhileAChangeRunsWaitForItsEnd) {
    CloudUploadState state = withFolder(true);
    state.automaticDestinations = {CloudStorageDestination::iCloudDrive};
    writeState(state);
    CloudUploadCoordinator& cloud = started();
    // Holds the gate without altering a setting, so that the meeting is noted while a change runs.
    cloud.setAutomatic(CloudStorageDestination::googleDrive, false, {});
    // Unlike a change made by the user, a noted meeting is not refused while the gate is taken: it
    // is kept, no message appears, and the caller gets the running change's task.
    const CloudUploadCoordinator::Task change = cloud.noteCompletedEntries({addEntry()});
    ASSERT_TRUE(change);
    EXPECT_EQ(cloud.noteCompletedEntries({}), change) << "the running change's task";
    ASSERT_TRUE(settled(change));
    // Read straight after the task has ended, so the task covers the handing over of the waiting
    // meeting and not just the change that was running first.
    EXPECT_EQ(onDisk().jobs.size(), 1u);
    EXPECT_FALSE(cloud.problem());
}

TEST_F(CloudUploadCoordinatorTest, AfterShutdownEveryChangeIsRefusedSilently) {
    writeState(withFolder(true));
    CloudUploadCoordinator& cloud = started();
    const std::shared_future<void> stopped = cloud.shutdown();
    // The shutdown may already be complete when the call returns, so both phases are right here;
    // only after the wait is it surely `stopped`.
    EXPECT_EQ(cloud.phase() == Phase::shuttingDown || cloud.phase() == Phase::stopped, true);
    stopped.wait();
    EXPECT_EQ(cloud.phase(), Phase::stopped);

    EXPECT_FALSE(cloud.start());
    EXPECT_FALSE(cloud.noteCompletedEntries({addEntry()}));
    EXPECT_FALSE(cloud.disconnectGoogle());
    // The synced folder has its consent, so on a running coordinator this would be queued without
    // asking. The empty job list below is therefore due to the shutdown.
    cloud.requestUpload(addEntry(), CloudStorageDestination::iCloudDrive);
    pickedFolder = syncedFolder();
    cloud.chooseFolder();
    cloud.setAutomatic(CloudStorageDestination::iCloudDrive, true, {});
    // Each was refused at once: nothing went to the queue.
    EXPECT_FALSE(cloud.problem());
    EXPECT_TRUE(onDisk().jobs.empty());
    EXPECT_TRUE(onDisk().automaticDestinations.empty());
    EXPECT_EQ(cloud.shutdown().valid(), true) << "a second shutdown gives the same end";
}

TEST_F(CloudUploadCoordinatorTest, ShutdownDuringACopyReturnsTheJobToPendingWithItsPackage) {
    const std::string connection = connect();
    CloudUploadState state;
    state.googleConsentAccountID = connection;
    writeState(state);
    auto uploading = std::make_shared<test::Latch>();
    driveUploader->push(held(uploading));
    CloudUploadCoordinator& cloud = started();
    cloud.requestUpload(addEntry(), CloudStorageDestination::googleDrive);
    // The uploader is given a finished package, so once it has started, the package exists and the
    // shutdown falls into the upload itself.
    ASSERT_TRUE(uploading->wait());

    // The shutdown stops the held upload, which ends with the same `CancellationError` as in a
    // reconnect. The job must still be saved as pending here and not as cancelled.
    cloud.shutdown().wait();
    const CloudUploadState saved = onDisk();
    ASSERT_EQ(saved.jobs.size(), 1u);
    EXPECT_EQ(saved.jobs.front().phase, CloudUploadPhase::pending);
    ASSERT_TRUE(saved.jobs.front().package);
    EXPECT_TRUE(fs::is_regular_file(saved.jobs.front().package->url));
}

// --- Wiring -----------------------------------------------------------------------

TEST_F(CloudUploadCoordinatorTest, TheFactoryTouchesNothingAndKeepsCloudUploadsInTheSupportFolder) {
    EXPECT_EQ(CloudUploadCoordinator::cloudFolder(Archive::defaultRoot()),
              Archive::applicationSupportRoot() / "CloudUploads");
    // For an archive root other than the default one, the folder lies beside the archive and not
    // inside it.
    EXPECT_EQ(CloudUploadCoordinator::cloudFolder(library.root()), library.folder.path() / "CloudUploads");

    const auto before = test::folderContents(library.folder.path());
    {
        // The scope ends before the contents are compared, so the check covers destroying a
        // coordinator that was never started as well as making it.
        auto made = CloudUploadCoordinator::make(
            library.root(), CloudUploadCoordinator::Services{std::make_shared<MemorySecretStore>(), {}, {}, {}});
        EXPECT_EQ(made->phase(), Phase::created);
    }
    EXPECT_EQ(test::folderContents(library.folder.path()), before);
}

TEST_F(CloudUploadCoordinatorTest, TheRequestOfAMeetingAndDestinationIsNamedByBoth) {
    const ArchiveEntry entry = addEntry();
    // The parentheses around the braces are needed: the preprocessor would otherwise split the
    // macro's arguments at the comma inside them.
    EXPECT_EQ((CloudUploadRequest{entry, CloudStorageDestination::googleDrive}).id(), entry.id() + "googleDrive");
    EXPECT_EQ((CloudUploadRequest{entry, CloudStorageDestination::iCloudDrive}).id(), entry.id() + "iCloudDrive");
}

TEST_F(CloudUploadCoordinatorTest, ThePickersAreTheDesktopsFileDialogsWithTheirTitles) {
    // Made without a parent, so no other widget deletes the dialog and the test has to own it. It
    // is inspected without being shown.
    std::unique_ptr<QFileDialog> folder(CloudFilePickers::folderDialog(nullptr));
    EXPECT_EQ(folder->windowTitle().toStdString(), "Choose a synced folder for copies of finalized meetings.");
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(folder->directory().absolutePath(), QDir::homePath());

    std::unique_ptr<QFileDialog> client(CloudFilePickers::clientFileDialog(nullptr));
    EXPECT_EQ(client->windowTitle().toStdString(),
              "Import the JSON downloaded for your Google OAuth Desktop app client. Mirvak stores it in this "
              "computer’s keyring.");
    EXPECT_EQ(client->fileMode(), QFileDialog::ExistingFile);
}

} // namespace
} // namespace mirvak
