/*
 * Runs the catalog's job queue through a job's whole life: enqueueing work under an id hashed from
 * its identity, claiming it under a lease, then renewing, returning, failing, publishing or
 * completing it with the lease's token. The time is an argument of the queue calls, so a test
 * moves through leases and retry delays by adding seconds to T instead of sleeping. Many checks
 * look at a call's return value and at the stored record too, because a refused call must also
 * leave the row as it was. Further tests cover unreadable records, revisions left behind by dead
 * workers, a locked database and a closed catalog.
 */
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"
#include "tests/support/StoppedLockHolder.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>

namespace mirvak::test {
namespace {

// Whole and half seconds added to this value are exact in a double, so the tests can compare times
// with EXPECT_EQ and probe a boundary such as T + 30.5 against T + 31 without a tolerance.
constexpr double T = 1'700'000'000;
// NaN compares false with every number, so a range check that only asks "too small?" or "too
// large?" lets it through. The validation tests pass it separately for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using CatalogJobQueue = CatalogFixture;

TEST_F(CatalogJobQueue, EnqueueStoresOneQueuedJobNamedByItsIdentity) {
    ProcessingRequest work = request();
    std::string id = catalog->enqueue(work, T, 3);
    EXPECT_EQ(id, sha256Hex(work.identityRequest().canonicalJSON()));

    // The same work with a later time and a higher limit hashes to the same id, because neither
    // argument is part of the request.
    std::string again = catalog->enqueue(work, T + 50, 7);
    EXPECT_EQ(again, id);
    auto records = storedRecords();
    ASSERT_EQ(records.size(), 1u);
    // The second enqueue changed nothing, not even the attempt limit.
    ProcessingJob expected;
    // The fields not set here keep their initial values, and the comparison is on the whole
    // serialised record, so a lease, an error or an attempt count stored by enqueue would show up
    // as a difference.
    expected.id = id;
    expected.request = work;
    expected.state = ProcessingJobState::queued;
    expected.maxAttempts = 3;
    expected.createdAt = T;
    expected.availableAt = T;
    EXPECT_EQ(records[id], expected.recordJSON());
}

TEST_F(CatalogJobQueue, AttemptLimitAndLanguageArePartOfTheIdentity) {
    ProcessingRequest two = request();
    // The limit is set inside the request here, which makes it part of the hashed identity. The 3
    // passed to enqueue below is a separate argument and does not enter the id.
    two.maximumAttempts = 2;
    ProcessingRequest three = request();
    three.maximumAttempts = 3;
    ProcessingRequest german = request();
    german.language = "de";
    std::string a = catalog->enqueue(two, T, 3);
    std::string b = catalog->enqueue(three, T, 3);
    std::string c = catalog->enqueue(german, T, 3);
    EXPECT_NE(a, b);
    EXPECT_NE(c, catalog->enqueue(request(), T, 3));
    // The fourth job is the plain request enqueued inside the check above. It is distinct from the
    // one that asks for 3 attempts explicitly, although both are enqueued with the argument 3.
    EXPECT_EQ(storedRecords().size(), 4u);
    // The request's own limit of 2 wins over the argument 3.
    EXPECT_EQ(storedJob(a).maxAttempts, 2);
}

TEST_F(CatalogJobQueue, EnqueueRefusesInvalidRequestsBeforeTouchingTheTable) {
    // Each row starts from a valid request, time and limit, and its change function breaks one of
    // them through the references. A refusal can then be put down to that one value.
    struct Case {
        const char* name;
        std::function<void(ProcessingRequest&, double&, std::int64_t&)> change;
        std::string message;
    };
    const std::string invalid = "Invalid processing request";
    // The row with the NUL gives the string its length of 4, because building it from the bare
    // literal would stop at the NUL and leave the absolute path /x.
    const Case cases[] = {
        {"now not finite", [](auto&, double& now, auto&) { now = kNaN; }, invalid},
        {"limit 0", [](auto&, auto&, std::int64_t& limit) { limit = 0; }, invalid},
        {"limit 11", [](auto&, auto&, std::int64_t& limit) { limit = 11; }, invalid},
        {"request limit -1", [](ProcessingRequest& r, auto&, auto&) { r.maximumAttempts = -1; }, invalid},
        {"empty meeting", [](ProcessingRequest& r, auto&, auto&) { r.meetingID.clear(); }, invalid},
        {"empty source", [](ProcessingRequest& r, auto&, auto&) { r.sourceID.clear(); }, invalid},
        {"empty input", [](ProcessingRequest& r, auto&, auto&) { r.inputFingerprint.clear(); }, invalid},
        {"empty model", [](ProcessingRequest& r, auto&, auto&) { r.model.clear(); }, invalid},
        {"empty model fingerprint", [](ProcessingRequest& r, auto&, auto&) { r.modelFingerprint.clear(); }, invalid},
        {"relative folder", [](ProcessingRequest& r, auto&, auto&) { r.directory = "library/x"; }, invalid},
        {"relative identity folder", [](ProcessingRequest& r, auto&, auto&) { r.identityDirectory = "x"; },
         "Invalid processing identity location"},
        {"identity folder with NUL",
         [](ProcessingRequest& r, auto&, auto&) { r.identityDirectory = std::string("/x\0y", 4); },
         "Invalid processing identity location"},
    };
    for (const Case& c : cases) {
        ProcessingRequest work = request();
        double now = T;
        std::int64_t limit = 3;
        c.change(work, now, limit);
        CatalogError error = catalogErrorOf([&] { catalog->enqueue(work, now, limit); });
        EXPECT_EQ(error.kind(), CatalogError::Kind::invalid) << c.name;
        EXPECT_EQ(error.message(), c.message) << c.name;
    }
    // One count after the loop is enough: a row written by any of the refused calls would still be
    // here.
    EXPECT_TRUE(storedRecords().empty());

    // The limits themselves, and an empty language, are accepted.
    ProcessingRequest work = request();
    // Clearing the language gives valid work, unlike the empty fields in the table above. The two
    // limits that follow, 1 and 10, are the ends of the accepted range, next to the refused 0 and
    // 11.
    work.language.clear();
    EXPECT_NO_THROW(catalog->enqueue(work, T, 1));
    EXPECT_NO_THROW(catalog->enqueue(request("M2"), T, 10));
}

TEST_F(CatalogJobQueue, IdentityTextMayTakeUpTo64KiB) {
    ProcessingRequest work = request();
    // The padding is worked out from the size of the unpadded text. The letter x needs no escaping
    // in JSON, so each one adds exactly one byte and the text lands on 65536.
    const std::size_t base = work.identityRequest().canonicalJSON().size();
    work.inputFingerprint += std::string(65536 - base, 'x');
    ASSERT_EQ(work.identityRequest().canonicalJSON().size(), 65536u);
    EXPECT_NO_THROW(catalog->enqueue(work, T, 3));

    // One more byte makes 65537 and is refused. The size that counts is that of the canonical
    // JSON, not of the fingerprint alone.
    work.inputFingerprint += "x";
    EXPECT_EQ(catalogErrorOf([&] { catalog->enqueue(work, T, 3); }).message(), "Processing request is too large");
    EXPECT_EQ(storedRecords().size(), 1u);
}

// Work planned before its meeting folder moved keeps its job when it is
// enqueued again naming the old folder as its identity location.
TEST_F(CatalogJobQueue, RelocatedWorkFindsItsJobAndRefreshesTheRequest) {
    ProcessingRequest original = request();
    std::string id = catalog->enqueue(original, T, 3);
    // The job is claimed before the move, so the test also shows that refreshing the request does
    // not disturb a worker that is already running it.
    auto claimed = catalog->claimJob(T, 60);
    ASSERT_TRUE(claimed);

    ProcessingRequest moved = original;
    moved.directory = "/elsewhere/M1";
    // The identity is taken from this folder when it is set, so the hash comes out the same as for
    // the original request even though the working folder differs.
    moved.identityDirectory = original.directory;
    EXPECT_EQ(catalog->enqueue(moved, T + 5, 3), id);
    ProcessingJob stored = storedJob(id);
    // Only the request is replaced. State, attempt count and token stay, so the worker that holds
    // the lease can still finish the job.
    EXPECT_EQ(stored.request, moved);
    EXPECT_EQ(stored.state, ProcessingJobState::running);
    EXPECT_EQ(stored.attempts, 1);
    EXPECT_EQ(stored.leaseToken, claimed->leaseToken);

    // Naming only the new folder is other work.
    ProcessingRequest plain = original;
    plain.directory = "/elsewhere/M1";
    EXPECT_NE(catalog->enqueue(plain, T, 3), id);
    EXPECT_EQ(storedRecords().size(), 2u);
}

TEST_F(CatalogJobQueue, StoredJobWithAnotherIdentityIsNotRefreshed) {
    ProcessingRequest moved = request();
    moved.directory = "/elsewhere/M1";
    moved.identityDirectory = request().directory;
    std::string id = sha256Hex(moved.identityRequest().canonicalJSON());

    // The record carries the id of its row, so it can be read. What does not fit is its request,
    // which belongs to another meeting and would hash to a different id. Refreshing it would
    // overwrite someone else's work.
    ProcessingJob foreign;
    foreign.id = id;
    foreign.request = request("other meeting");
    foreign.maxAttempts = 3;
    putRecord(id, foreign.recordJSON());

    EXPECT_EQ(catalogErrorOf([&] { catalog->enqueue(moved, T, 3); }).message(), "Processing job identity changed");
    EXPECT_EQ(storedRecords()[id], foreign.recordJSON());
}

TEST_F(CatalogJobQueue, EnqueueNeverRevivesAFailedJob) {
    // With a limit of 1 the first failure uses up the attempts, so failJob ends the job as failed
    // instead of queueing it again.
    std::string id = catalog->enqueue(request(), T, 1);
    auto job = catalog->claimJob(T, 60);
    ASSERT_TRUE(job);
    ASSERT_TRUE(catalog->failJob(id, *job->leaseToken, "broken", T + 1, 0));
    ASSERT_EQ(storedJob(id).state, ProcessingJobState::failed);
    // The caller still gets the id of the failed job, so a returned id does not mean that the work
    // is going to run. Putting it back in the queue takes retryJob.
    EXPECT_EQ(catalog->enqueue(request(), T + 2, 3), id);
    EXPECT_EQ(storedJob(id).state, ProcessingJobState::failed);
}

TEST_F(CatalogJobQueue, LeaseDurationAndTimesAreValidatedBeforeAnyChange) {
    std::string id = catalog->enqueue(request(), T, 3);
    const std::string before = storedRecords()[id];
    const std::string leaseMessage = "Invalid worker lease duration";
    // The accepted range is 1 to 3600 seconds with both ends included. 0.5 and 3600.5 lie just
    // outside it, and the last claims of this test use the ends themselves.
    for (double lease : {0.5, 3600.5, kInfinity, kNaN, -1.0}) {
        EXPECT_EQ(catalogErrorOf([&] { catalog->claimJob(T, lease); }).message(), leaseMessage) << lease;
        EXPECT_EQ(catalogErrorOf([&] { catalog->renewJob(id, "t", T, lease); }).message(), leaseMessage) << lease;
    }
    EXPECT_EQ(catalogErrorOf([&] { catalog->claimJob(kNaN, 60); }).message(), leaseMessage);
    EXPECT_EQ(catalogErrorOf([&] { catalog->renewJob(id, "t", kInfinity, 60); }).message(), leaseMessage);

    const std::string timeMessage = "Invalid job time";
    // The job is queued and no lease has the token "t", so with good arguments these calls would
    // just return false. Getting an error instead shows that the arguments are checked before the
    // lease is.
    EXPECT_EQ(catalogErrorOf([&] { catalog->returnJob(id, "t", kNaN); }).message(), timeMessage);
    EXPECT_EQ(catalogErrorOf([&] { catalog->completeJob(id, "t", kNaN); }).message(), timeMessage);
    EXPECT_EQ(catalogErrorOf([&] { catalog->publishJob(id, "t", kNaN, {}); }).message(), timeMessage);
    EXPECT_EQ(catalogErrorOf([&] { catalog->retryJob(id, -kInfinity); }).message(), timeMessage);
    EXPECT_EQ(catalogErrorOf([&] { catalog->failJob(id, "t", "", kNaN, 0); }).message(), timeMessage);
    // The delay is tested before the time.
    const std::string delayMessage = "Invalid retry delay";
    for (double delay : {-1.0, 86400.5, kNaN, kInfinity}) {
        EXPECT_EQ(catalogErrorOf([&] { catalog->failJob(id, "t", "", kNaN, delay); }).message(), delayMessage)
            << delay;
    }
    EXPECT_EQ(storedRecords()[id], before);

    // Both ends of the range are valid. The second claim comes back empty rather than throwing,
    // because the job is already leased until T + 1.
    EXPECT_TRUE(catalog->claimJob(T, 1));
    EXPECT_TRUE(catalog->claimJob(T, 3600) == std::nullopt);
}

TEST_F(CatalogJobQueue, ClaimLeasesTheOldestRunnableJobWithANewToken) {
    std::string a = catalog->enqueue(request("A"), T, 3);
    std::string b = catalog->enqueue(request("B"), T, 3);
    std::string later = catalog->enqueue(request("C"), T - 10, 3);
    // A and B have the same time, so the smaller id decides. Ids are hashes, which means the
    // winner has to be computed here and cannot be read off the meeting names.
    const std::string first = std::min(a, b);

    auto claimed = catalog->claimJob(T, 60);
    ASSERT_TRUE(claimed);
    // C was enqueued last but with the time T - 10, so it goes first: the order follows the given
    // time and not the order of the calls.
    EXPECT_EQ(claimed->id, later);
    claimed = catalog->claimJob(T, 60);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, first);
    EXPECT_EQ(claimed->state, ProcessingJobState::running);
    EXPECT_EQ(claimed->attempts, 1);
    EXPECT_EQ(claimed->leaseUntil, T + 60);
    ASSERT_TRUE(claimed->leaseToken);
    EXPECT_TRUE(Uuid::parse(*claimed->leaseToken));
    // Parsing the token and writing it out again must give the same text, so tokens are issued in
    // the form that Uuid itself writes. Tokens are compared as text when a lease is checked.
    EXPECT_EQ(*claimed->leaseToken, Uuid::parse(*claimed->leaseToken)->text());
    // What the claim returns is what was stored, so the worker does not need to read its job
    // again.
    EXPECT_EQ(storedRecords()[first], claimed->recordJSON());
}

TEST_F(CatalogJobQueue, FiltersDecideWhichJobsAClaimSees) {
    ProcessingRequest summary = request();
    summary.kind = ProcessingKind::summary;
    summary.modelFingerprint = "summary-model";
    // The summary job is older by one second, so an unfiltered claim would take it first. A row
    // that expects the transcription job therefore proves that its filter really passed over the
    // summary.
    std::string summaryID = catalog->enqueue(summary, T, 3);
    std::string transcriptionID = catalog->enqueue(request(), T + 1, 3);

    struct Case {
        const char* name;
        std::function<std::optional<ProcessingJob>()> claim;
        std::optional<std::string> expected;
    };
    using Kinds = std::set<ProcessingKind>;
    using Ids = std::set<std::string>;
    // The order of the rows matters. The first six claim nothing and leave both jobs queued; the
    // seventh takes the transcription job, and the last can then still take the summary job. An
    // absent filter lets everything through, while an empty set matches nothing.
    const Case cases[] = {
        {"empty kinds", [&] { return catalog->claimJob(T + 5, 60, std::nullopt, Kinds{}); }, std::nullopt},
        {"empty ids", [&] { return catalog->claimJob(T + 5, 60, Ids{}); }, std::nullopt},
        {"other kind", [&] { return catalog->claimJob(T + 5, 60, std::nullopt, Kinds{ProcessingKind::sentiment}); },
         std::nullopt},
        {"summary fingerprint differs",
         [&] { return catalog->claimJob(T + 5, 60, Ids{summaryID}, std::nullopt, "other"); }, std::nullopt},
        {"transcription model differs",
         [&] { return catalog->claimJob(T + 5, 60, Ids{transcriptionID}, std::nullopt, std::nullopt, "large"); },
         std::nullopt},
        {"transcription language differs",
         [&] {
             return catalog->claimJob(T + 5, 60, Ids{transcriptionID}, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, "fr");
         },
         std::nullopt},
        // Only the fingerprint is compared when no model is given, and the
        // summary job is never held to the transcription arguments.
        {"transcription by fingerprint",
         [&] {
             return catalog->claimJob(T + 5, 60, std::nullopt, std::nullopt, "other", std::nullopt,
                                      "model-fingerprint");
         },
         transcriptionID},
        {"summary passes transcription filters",
         [&] { return catalog->claimJob(T + 5, 60, std::nullopt, std::nullopt, "summary-model", "large", "x", "fr"); },
         summaryID},
    };
    for (const Case& c : cases) {
        auto claimed = c.claim();
        EXPECT_EQ(claimed ? std::optional<std::string>(claimed->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST_F(CatalogJobQueue, FutureAndExpiredLeasesAtTheBoundary) {
    std::string id = catalog->enqueue(request(), T, 3);
    auto first = catalog->claimJob(T, 60);
    ASSERT_TRUE(first);
    const std::string token = *first->leaseToken;
    // Failing at T + 1 with a delay of 30 makes the job available again at T + 31, which the next
    // two claims test from both sides.
    ASSERT_TRUE(catalog->failJob(id, token, "try later", T + 1, 30));

    // Queued but not yet available: neither claimed nor failed.
    EXPECT_FALSE(catalog->claimJob(T + 30.5, 60));
    EXPECT_EQ(storedJob(id).state, ProcessingJobState::queued);

    auto second = catalog->claimJob(T + 31, 60);
    ASSERT_TRUE(second);
    const std::string token2 = *second->leaseToken;
    EXPECT_NE(token2, token);
    // The second claim was made at T + 31 for 60 seconds, so its lease ends at T + 91.
    const double end = T + 91;
    // Each of the five refused calls below could change the row before it finds the lease over.
    // Comparing the whole record afterwards rules that out.
    const std::string held = storedRecords()[id];
    // At leaseUntil itself the lease is over for its holder …
    EXPECT_FALSE(catalog->renewJob(id, token2, end, 60));
    EXPECT_FALSE(catalog->returnJob(id, token2, end));
    EXPECT_FALSE(catalog->failJob(id, token2, "x", end, 0));
    EXPECT_FALSE(catalog->publishJob(id, token2, end, [] { ADD_FAILURE() << "published without a lease"; }));
    EXPECT_FALSE(catalog->completeJob(id, token2, end));
    EXPECT_EQ(storedRecords()[id], held);
    // … and the job is open to a new claim.
    auto third = catalog->claimJob(end, 60);
    ASSERT_TRUE(third);
    // The note replaces "try later", the error left by the first failure, because the latest
    // interruption was a lost lease.
    EXPECT_EQ(third->lastError, "Previous worker lease expired; recovering interrupted work");
    // The former holder is refused although the job is running again, since the new claim gave it
    // another token. A worker that wakes up late cannot extend its successor's lease.
    EXPECT_FALSE(catalog->renewJob(id, token2, end + 1, 60));
    EXPECT_TRUE(catalog->renewJob(id, *third->leaseToken, end + 1, 60));
    EXPECT_EQ(storedJob(id).leaseUntil, end + 61);
}

// The sequence with an attempt limit of 3: claim, fail with a delay, claim,
// the worker dies, claim with the recovery note, the worker dies again: the
// next claim that reaches the job gives up on it and keeps the note.
TEST_F(CatalogJobQueue, AttemptLimitSequence) {
    std::string id = catalog->enqueue(request(), T, 3);
    auto claim1 = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim1);
    EXPECT_EQ(claim1->attempts, 1);
    // The failure at T + 10 with a delay of 30 sets the next start to T + 40. The lease of the
    // claim made then ends at T + 100, and that of the third claim at T + 160.
    ASSERT_TRUE(catalog->failJob(id, *claim1->leaseToken, "speech helper crashed", T + 10, 30));
    ProcessingJob afterFail = storedJob(id);
    EXPECT_EQ(afterFail.state, ProcessingJobState::queued);
    EXPECT_EQ(afterFail.availableAt, T + 40);
    EXPECT_EQ(afterFail.lastError, "speech helper crashed");

    auto claim2 = catalog->claimJob(T + 40, 60);
    ASSERT_TRUE(claim2);
    EXPECT_EQ(claim2->attempts, 2);
    // Claiming does not clear the earlier error, so the reason for the last failure stays visible
    // while the job runs again.
    EXPECT_EQ(claim2->lastError, "speech helper crashed");
    // The worker dies: its renewal after the end fails and changes nothing.
    EXPECT_FALSE(catalog->renewJob(id, *claim2->leaseToken, T + 100, 60));
    EXPECT_EQ(storedJob(id).leaseToken, claim2->leaseToken);

    auto claim3 = catalog->claimJob(T + 100, 60);
    ASSERT_TRUE(claim3);
    EXPECT_EQ(claim3->attempts, 3);
    EXPECT_EQ(claim3->lastError, "Previous worker lease expired; recovering interrupted work");

    // The result is empty because the queue holds no other job, yet the call did change something:
    // with all 3 attempts used, it ended this job as failed instead of leasing it a fourth time.
    EXPECT_FALSE(catalog->claimJob(T + 160, 60));
    ProcessingJob failed = storedJob(id);
    EXPECT_EQ(failed.state, ProcessingJobState::failed);
    EXPECT_EQ(failed.attempts, 3);
    EXPECT_FALSE(failed.leaseToken);
    EXPECT_FALSE(failed.leaseUntil);
    EXPECT_EQ(failed.lastError, "Previous worker lease expired; recovering interrupted work");

    // A retry puts it back with a fresh count and the note kept.
    EXPECT_TRUE(catalog->retryJob(id, T + 200));
    ProcessingJob retried = storedJob(id);
    EXPECT_EQ(retried.state, ProcessingJobState::queued);
    // Without the reset the next claim would find the limit of 3 already reached and fail the job
    // again at once.
    EXPECT_EQ(retried.attempts, 0);
    EXPECT_EQ(retried.availableAt, T + 200);
    EXPECT_EQ(retried.lastError, failed.lastError);
}

// A worker that died inside its publication leaves the job's revision in
// the meeting folder, where others may build on it before the job is
// recovered. When the catalog ends the job as failed, neither the folder
// nor search shows what the machine alone made of it: the track shows
// what it showed before. A correction the user made of it stays, with
// the job's revision it was made from, and the track and search show the
// user's words. Columns: the case, how the job comes to its end, whether
// the user corrected the job's revision.
TEST_F(CatalogJobQueue, AJobEndedAsFailedLeavesNoRevisionShownButTheUsersCorrection) {
    // The three claims below are made at T, T + 60 and T + 120, so the last lease ends at T + 180
    // and is long over at T + 300.
    const auto leaseRunsOut = [&](const std::string&, const ProcessingJob&) {
        EXPECT_FALSE(catalog->claimJob(T + 300, 60));
    };
    // T + 130 lies inside the third lease, which runs from T + 120 to T + 180, so the failure is
    // accepted. The delay of 30 has no effect, as no attempt is left to wait for.
    const auto lastAttemptFails = [&](const std::string& id, const ProcessingJob& lastClaim) {
        EXPECT_TRUE(catalog->failJob(id, *lastClaim.leaseToken, "worker exited with status 9", T + 130, 30));
    };
    const struct {
        const char* name;
        std::function<void(const std::string& id, const ProcessingJob& lastClaim)> end;
        bool corrected;
    } rows[] = {
        {"its third lease runs out", leaseRunsOut, false},
        {"its last attempt fails", lastAttemptFails, false},
        {"its third lease runs out after a correction", leaseRunsOut, true},
        {"its last attempt fails after a correction", lastAttemptFails, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Naming the folder after the row keeps the files of one case out of the next, while the
        // catalog and its search index are shared by all four.
        const std::filesystem::path directory = folder.path() / row.name;
        const Meeting held = meeting("Budget review", T);
        catalog->ensureMeeting(held, directory);
        ProcessingRequest work = request(held.id());
        work.directory = directory.string();
        const std::string id = catalog->enqueue(work, T, 3);

        // An earlier transcription of the track, the job's revision, the
        // names a transcription wrote into it, perhaps the user's
        // correction of that, and another track.
        const std::string earlierID = held.id() + "-EARLIER";
        const std::string namedID = held.id() + "-NAMED";
        const std::string fixID = held.id() + "-FIX";
        const std::string otherID = held.id() + "-OTHER";
        const TranscriptDocument earlier = revision(earlierID, held.id(), "mic", {"budget plans"}, T - 100);
        // The revision bears the job's own id, which is what ties a file in the folder to the job
        // when the job is ended.
        const TranscriptDocument job = revision(id, held.id(), "mic", {"budget figures"}, T);
        // The last argument names the revision this one was made from. The chain runs from the
        // job's revision to the named one and on to the correction, and undoing the job has to
        // follow it.
        const TranscriptDocument named = revision(namedID, held.id(), "mic", {"budget figures Ana"}, T + 1, id);
        const TranscriptDocument corrected = [&] {
            TranscriptDocument fix = revision(fixID, held.id(), "mic", {"budget figures revised"}, T + 2, namedID);
            // This mark is what separates the user's own words from what a machine made. Without
            // it the document would be one more machine revision built on the job's and would go
            // with it.
            fix.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
            return fix;
        }();
        const TranscriptDocument other = revision(otherID, held.id(), "application", {"travel plans"}, T);
        std::vector<const TranscriptDocument*> documents{&earlier, &job, &named, &other};
        if (row.corrected) {
            documents.push_back(&corrected);
        }
        for (const TranscriptDocument* document : documents) {
            // The folder and the search index are filled separately, and the checks below look at
            // both, since clearing one would leave the other showing the withdrawn text.
            TranscriptArtifacts::save(*document, directory);
            catalog->index(*document);
        }

        std::optional<ProcessingJob> claim;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Each claim comes exactly when the lease before it ends. Jobs of earlier rows are
            // already failed, so the unfiltered claim can only reach the job of this row.
            claim = catalog->claimJob(T + 60.0 * attempt, 60);
            ASSERT_TRUE(claim);
            ASSERT_EQ(claim->id, id);
        }
        row.end(id, *claim);

        EXPECT_EQ(storedJob(id).state, ProcessingJobState::failed);
        std::vector<std::string> listed; // of the job's track, the newest last
        std::vector<std::string> listedOther;
        for (const TranscriptDocument& revision : TranscriptArtifacts::loadAll(directory)) {
            (revision.sourceID == "mic" ? listed : listedOther).push_back(revision.id);
        }
        const auto hits = [&](const std::string& query) {
            std::vector<std::string> ids;
            for (const auto& hit : catalog->search(query, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10)) {
                // Earlier rows used the same words in the same catalog, so hits from their
                // meetings have to be left out.
                if (hit.meetingID == held.id()) {
                    ids.push_back(hit.transcriptID);
                }
            }
            return ids;
        };
        EXPECT_EQ(listedOther, std::vector<std::string>{otherID});
        EXPECT_EQ(hits("travel"), std::vector<std::string>{otherID});
        if (row.corrected) {
            EXPECT_EQ(listed, (std::vector<std::string>{earlierID, id, namedID, fixID}));
            EXPECT_EQ(hits("revised"), std::vector<std::string>{fixID});
            // All the revisions of this track contain "budget", yet one hit comes back: search
            // shows a track through its current revision, here the user's.
            EXPECT_EQ(hits("budget"), std::vector<std::string>{fixID});
            // The five rows are the earlier transcription, the job's revision, the named one, the
            // correction and the other track. Older revisions stay stored even though search does
            // not return them.
            EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts WHERE meeting_id='" + held.id() + "'"), 5);
        } else {
            EXPECT_EQ(listed, std::vector<std::string>{earlierID});
            EXPECT_TRUE(hits("figures").empty());
            EXPECT_EQ(hits("budget"), std::vector<std::string>{earlierID});
            // Two rows are left, the earlier transcription and the other track. The job's revision
            // and the named one built on it are gone from the table, not merely hidden.
            EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts WHERE meeting_id='" + held.id() + "'"), 2);
        }
    }
}

// A job whose revisions cannot be withdrawn now is not failed: the claim
// passes over it to the next job, without waiting for what stands in the
// way longer than the bound of the meeting's write lock, and a later
// claim, once that is gone, ends it. Columns: the case, what stands in the
// way (put aside when the returned value goes).
TEST_F(CatalogJobQueue, AFailedJobWhoseRevisionsCannotBeWithdrawnWaits) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<std::shared_ptr<void>(const fs::path& directory)> obstruct;
    } rows[] = {
        {"its transcripts folder replaced by a link",
         [&](const fs::path& directory) {
             const fs::path moved = directory.parent_path() / (directory.filename().string() + "-moved");
             fs::rename(directory / "transcripts", moved);
             fs::create_directory_symlink(moved, directory / "transcripts");
             // A shared_ptr built from a null pointer and a deleter still runs that deleter, so
             // this one works purely as an undo step. It captures the paths by value because it
             // runs after the lambda has returned.
             return std::shared_ptr<void>(nullptr, [directory, moved](void*) {
                 fs::remove(directory / "transcripts");
                 fs::rename(moved, directory / "transcripts");
             });
         }},
        {"a stopped holder of the meeting's write lock",
         [&](const fs::path& directory) {
             return std::make_shared<test::StoppedLockHolder>(directory, directory.parent_path());
         }},
    };
    // Each row starts 1000 seconds after the one before, well past the leases of the earlier row.
    double now = T;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The extra level gives the row a parent folder of its own, where the moved transcripts or
        // the lock holder's files can go without touching the other row.
        const fs::path directory = folder.path() / row.name / "meeting";
        const Meeting held = meeting("Budget review", now);
        ProcessingRequest work = request(held.id());
        work.directory = directory.string();
        const std::string id = catalog->enqueue(work, now, 1);
        const std::string next = catalog->enqueue(request(held.id() + "-NEXT"), now + 1, 3);
        // Saving the revision while the job has not been completed imitates a worker that died
        // halfway through its publication.
        TranscriptArtifacts::save(revision(id, held.id(), "mic", {"budget figures"}, now), directory);
        ASSERT_TRUE(catalog->claimJob(now, 60));

        {
            // The obstacle lasts until the end of this block. At that point its deleter or
            // destructor clears the way for the claim that follows.
            const std::shared_ptr<void> obstacle = row.obstruct(directory);
            const auto claim = catalog->claimJob(now + 60, 60);
            ASSERT_TRUE(claim);
            EXPECT_EQ(claim->id, next);
            // The job stays running with an expired lease and used-up attempts, which is what
            // makes a later claim come back to it.
            EXPECT_EQ(storedJob(id).state, ProcessingJobState::running);
        }
        EXPECT_EQ(TranscriptArtifacts::revisionIDs(directory), std::vector<std::string>{id}) << "nothing set aside";
        // Nothing is handed out, since the next job is leased until now + 120, but on its way this
        // claim ends the obstructed job and withdraws its revision.
        EXPECT_FALSE(catalog->claimJob(now + 60, 60));
        EXPECT_EQ(storedJob(id).state, ProcessingJobState::failed);
        EXPECT_TRUE(TranscriptArtifacts::loadAll(directory).empty());
        // Left running, this job's lease would be over by the next row, and the first claim there
        // could pick it up in place of that row's own job.
        ASSERT_TRUE(catalog->completeJob(next, *storedJob(next).leaseToken, now + 61));
        now += 1000;
    }
}

TEST_F(CatalogJobQueue, ExhaustedJobWithoutANoteGetsTheRetryLimitNote) {
    std::string exhausted = catalog->enqueue(request("A"), T, 1);
    std::string next = catalog->enqueue(request("B"), T + 1, 3);
    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);
    ASSERT_EQ(claim->id, exhausted);
    // Returning takes the attempt back to 0 without writing an error, so later there is no earlier
    // note to keep. That is the difference from the job in AttemptLimitSequence.
    ASSERT_TRUE(catalog->returnJob(exhausted, *claim->leaseToken, T + 1));
    // Returned attempts do not count: it can be claimed again.
    claim = catalog->claimJob(T + 2, 60);
    ASSERT_TRUE(claim);
    ASSERT_EQ(claim->id, exhausted);
    // Its lease runs out; the next claim fails it on the way to the next job.
    claim = catalog->claimJob(T + 62, 60);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->id, next);
    ProcessingJob failed = storedJob(exhausted);
    EXPECT_EQ(failed.state, ProcessingJobState::failed);
    EXPECT_EQ(failed.lastError, "Worker lease expired; retry limit reached");
}

TEST_F(CatalogJobQueue, FailureDetailIsCutToCharactersNotBytes) {
    // A limit of 1 makes each failure below final. The retry at the end of the loop resets the
    // count so that the same job serves for the next row.
    std::string id = catalog->enqueue(request(), T, 1);
    struct Case {
        std::string detail;
        std::string stored;
    };
    // One such character is 18 bytes long and made of five code points, so a cut by bytes or by
    // code points would end at a different place than a cut by characters.
    std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // one character
    std::string longFamilies;
    for (int i = 0; i < 4097; ++i) {
        longFamilies += family;
    }
    // The limit is 4096 characters. For the long family text that is 18 * 4096 = 73728 bytes, with
    // the last of the 4097 characters dropped whole. In the last row the unfinished UTF-8 sequence
    // is stored as one replacement character, so the record stays valid text.
    const Case cases[] = {
        {std::string(5000, 'x'), std::string(4096, 'x')},
        {longFamilies, longFamilies.substr(0, family.size() * 4096)},
        {"", ""},
        {"cut \xE2\x80", "cut \xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        auto claim = catalog->claimJob(T, 60);
        ASSERT_TRUE(claim);
        ASSERT_TRUE(catalog->failJob(id, *claim->leaseToken, c.detail, T, 0));
        EXPECT_EQ(storedJob(id).lastError, c.stored);
        ASSERT_TRUE(catalog->retryJob(id, T));
    }
}

TEST_F(CatalogJobQueue, OutcomesNeedTheLeaseAndTheRightState) {
    std::string id = catalog->enqueue(request(), T, 3);
    // The warning is refused because the job is still queued and the retry because it has not
    // failed. An unknown id gives false as well, not an error.
    EXPECT_FALSE(catalog->recordCompletedJobWarning(id, "queued"));
    EXPECT_FALSE(catalog->retryJob(id, T));
    EXPECT_FALSE(catalog->renewJob("no such job", "t", T, 60));

    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);
    const std::string token = *claim->leaseToken;
    EXPECT_FALSE(catalog->renewJob(id, "another token", T + 1, 60));
    // Retrying a running job is refused. Otherwise the job could be given to a second worker while
    // the first still holds its lease.
    EXPECT_FALSE(catalog->retryJob(id, T + 1));
    EXPECT_EQ(storedJob(id).leaseToken, token);

    EXPECT_TRUE(catalog->completeJob(id, token, T + 2));
    ProcessingJob done = storedJob(id);
    EXPECT_EQ(done.state, ProcessingJobState::succeeded);
    EXPECT_FALSE(done.leaseToken);
    EXPECT_FALSE(done.lastError);
    // Completion removed the token, so reporting the same success twice returns false the second
    // time.
    EXPECT_FALSE(catalog->completeJob(id, token, T + 3));
    EXPECT_FALSE(catalog->claimJob(T + 1000, 60));

    EXPECT_TRUE(catalog->recordCompletedJobWarning(id, "first"));
    // The later warning replaces the earlier one; they are not collected. The state stays
    // succeeded, so lastError on its own does not mean that a job failed.
    EXPECT_TRUE(catalog->recordCompletedJobWarning(id, "second"));
    EXPECT_EQ(storedJob(id).lastError, "second");
    EXPECT_EQ(storedJob(id).state, ProcessingJobState::succeeded);
}

TEST_F(CatalogJobQueue, FailedPublishStepLeavesTheLeaseAndRollsBackItsStatements) {
    std::string id = catalog->enqueue(request(), T, 3);
    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);
    const std::string token = *claim->leaseToken;
    const std::string held = storedRecords()[id];

    // A type known only to this test shows that the exception reaches the caller unchanged and is
    // not turned into a CatalogError.
    struct PublishFailed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(catalog->publishJob(id, token, T + 1,
                                     [&] {
                                         catalog->execute("INSERT INTO meetings(id,title,directory,started,state) "
                                                          "VALUES('M1','t','/d',0,'finalized')");
                                         throw PublishFailed("disk full");
                                     }),
                 PublishFailed);
    // The step runs inside the catalog's transaction, so its INSERT is rolled back with the
    // exception. The job keeps its lease and token, which lets the worker publish again below.
    EXPECT_EQ(storedRecords()[id], held);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meetings"), 0);

    int runs = 0;
    // The same token still works at T + 2, within the lease that ends at T + 60. This time the
    // inserted row and the job's success take effect together.
    EXPECT_TRUE(catalog->publishJob(id, token, T + 2, [&] {
        ++runs;
        catalog->execute("INSERT INTO meetings(id,title,directory,started,state) VALUES('M1','t','/d',0,'finalized')");
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meetings"), 1);
    EXPECT_EQ(storedJob(id).state, ProcessingJobState::succeeded);
}

TEST_F(CatalogJobQueue, ReturnGivesTheAttemptBack) {
    std::string id = catalog->enqueue(request(), T, 3);
    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);
    // This failure counts as an attempt and the return below does not, so the count goes 1, 2 and
    // back to 1.
    ASSERT_TRUE(catalog->failJob(id, *claim->leaseToken, "kept", T, 0));
    claim = catalog->claimJob(T + 1, 60);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->attempts, 2);
    EXPECT_TRUE(catalog->returnJob(id, *claim->leaseToken, T + 5));
    ProcessingJob returned = storedJob(id);
    EXPECT_EQ(returned.state, ProcessingJobState::queued);
    EXPECT_EQ(returned.attempts, 1);
    // A returned job is available from the moment of its return, without a retry delay.
    EXPECT_EQ(returned.availableAt, T + 5);
    EXPECT_EQ(returned.lastError, "kept");
    EXPECT_FALSE(returned.leaseToken);
}

// A record that cannot be read stays as stored and is reported, while the
// rest of the queue goes on working.
TEST_F(CatalogJobQueue, UnreadableRecordDoesNotStopTheQueue) {
    // The key has the length of a real id, so the row looks like any other until its record is
    // read.
    const std::string broken = std::string(64, 'b');
    const std::string brokenRecord = R"({"id":"bbbb","state":"paused"})";
    putRecord(broken, brokenRecord);
    std::string id = catalog->enqueue(request(), T, 3);

    std::vector<std::string> reported;
    auto jobs = catalog->processingJobs([&](const std::string& jobID, const CatalogError& error) {
        reported.push_back(jobID);
        EXPECT_EQ(error.kind(), CatalogError::Kind::invalid);
        EXPECT_NE(error.message().find("The record of processing job " + broken + " cannot be read"), std::string::npos)
            << error.message();
    });
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, id);
    EXPECT_EQ(reported, std::vector<std::string>{broken});

    // The claim passes over the unreadable row and still hands out the good job.
    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->id, id);
    EXPECT_TRUE(catalog->completeJob(id, *claim->leaseToken, T + 1));

    // Operations aimed at the unreadable job say so instead of guessing.
    CatalogError error = catalogErrorOf([&] { catalog->retryJob(broken, T); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::invalid);
    EXPECT_NE(error.message().find(broken), std::string::npos);
    // An unreadable job throws where an unknown one returns false, so a caller can tell a damaged
    // record from a missing job.
    EXPECT_THROW(catalog->renewJob(broken, "t", T, 60), CatalogError);

    // The finished job goes with its meeting. The unreadable record names no meeting, so there is
    // nothing to match it by and it stays.
    catalog->removeMeeting("M1");
    auto records = storedRecords();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records[broken], brokenRecord);

    // Relocated work must read its job back: an unreadable one is refused
    // with the same error and stays as stored.
    ProcessingRequest moved = request();
    // The old folder has to be copied before the next line overwrites it. The identity then still
    // hashes to id, and enqueue meets the broken row written below.
    moved.identityDirectory = moved.directory;
    moved.directory = "/library/moved";
    putRecord(id, brokenRecord);
    error = catalogErrorOf([&] { catalog->enqueue(moved, T, 3); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::invalid);
    // A search from the end that may only start at position 0 tests whether the message begins
    // with this text. What follows the colon is the cause, which the test leaves open.
    EXPECT_EQ(error.message().rfind("The record of processing job " + id + " cannot be read and was left as stored: ", 0),
              0u)
        << error.message();
    EXPECT_EQ(storedRecords()[id], brokenRecord);
}

// Enqueueing work whose job row holds an unreadable record gives no id: the
// job could never run, and every operation on that id would throw.
TEST_F(CatalogJobQueue, EnqueueRefusesWorkWhoseStoredRecordIsUnreadable) {
    ProcessingRequest work = request();
    const std::string id = sha256Hex(work.identityRequest().canonicalJSON());
    // This is valid JSON but describes no job, so the failure lies in reading the record and not
    // in parsing the text.
    putRecord(id, "{}");
    CatalogError error = catalogErrorOf([&] { catalog->enqueue(work, T, 3); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::invalid);
    EXPECT_EQ(error.message().rfind("The record of processing job " + id + " cannot be read and was left as stored: ", 0),
              0u)
        << error.message();
    // Comparing the whole table shows both that the bad record was not replaced and that no second
    // row was added.
    EXPECT_EQ(storedRecords(), (std::map<std::string, std::string>{{id, "{}"}}));
}

// A record stored in another job's row is unreadable there: it must neither
// stand in for the job it names nor hide the row's own job.
TEST_F(CatalogJobQueue, RecordInAnotherJobsRowIsUnreadable) {
    std::string id = catalog->enqueue(request("M1"), T, 3);
    // The copy is taken while the job is queued, so the stray row holds a complete record that
    // looks ready to run. Its only fault is that it names another id than its row.
    const std::string copied = storedRecords()[id];
    const std::string stray(64, 'c');
    putRecord(stray, copied);

    std::vector<std::string> reported;
    auto jobs = catalog->processingJobs([&](const std::string& jobID, const CatalogError& error) {
        reported.push_back(jobID);
        EXPECT_EQ(error.kind(), CatalogError::Kind::invalid);
        EXPECT_EQ(error.message().rfind("The record of processing job " + stray + " cannot be read", 0), 0u)
            << error.message();
    });
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, id);
    EXPECT_EQ(reported, std::vector<std::string>{stray});

    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->id, id);
    // The good job is now leased, so only the stray copy still says queued. An empty result shows
    // that it is not handed out as a second chance at the same work.
    EXPECT_FALSE(catalog->claimJob(T + 1, 60));
    EXPECT_TRUE(catalog->renewJob(id, *claim->leaseToken, T + 2, 60));
    EXPECT_EQ(catalogErrorOf([&] { catalog->retryJob(stray, T); }).kind(), CatalogError::Kind::invalid);
    EXPECT_EQ(storedRecords()[stray], copied);

    // Work whose own row holds the copy gets no id either.
    ProcessingRequest other = request("M2");
    const std::string otherID = sha256Hex(other.identityRequest().canonicalJSON());
    // M2 was never enqueued, so its row is made here with the record of M1's job. Returning an id
    // for it would promise work on M2 that the row does not describe.
    putRecord(otherID, copied);
    CatalogError error = catalogErrorOf([&] { catalog->enqueue(other, T, 3); });
    EXPECT_EQ(error.message().rfind("The record of processing job " + otherID + " cannot be read", 0), 0u)
        << error.message();
    EXPECT_EQ(storedRecords()[otherID], copied);
}

// A renewal waits out a busy catalog for as long as its lease runs, where
// other operations give up after the usual busy timeout: another writer
// holding the lock for long must not cost a worker its job.
TEST_F(CatalogJobQueue, RenewalWaitsForABusyCatalogWhileItsLeaseRuns) {
    std::string id = catalog->enqueue(request(), T, 3);
    auto claim = catalog->claimJob(T, 60);
    ASSERT_TRUE(claim);

    // A second connection to the same file is needed for the operations that give up, because the
    // first one is busy with the renewal on another thread until its result is fetched.
    Catalog other(file);
    // This takes the database's write lock at once, without writing anything, and holds it until
    // the COMMIT below.
    raw->execute("BEGIN IMMEDIATE");
    std::future<bool> renewal =
        std::async(std::launch::async, [&] { return catalog->renewJob(id, *claim->leaseToken, T + 30, 60); });
    // Two operations of another connection, one after the other, each give
    // up after the usual wait; the renewal, begun before them, still waits.
    for (int round = 0; round < 2; ++round) {
        // These checks do not end the test when they fail, so the COMMIT is still reached. Leaving
        // early would make the future's destructor wait for the renewal while the lock was still
        // held.
        CatalogError error = catalogErrorOf([&] { other.claimJob(T + 30, 60); });
        EXPECT_EQ(error.message(), "database is locked");
    }
    raw->execute("COMMIT");
    EXPECT_TRUE(renewal.get());
    // The new end is counted from the time passed to the call, T + 30 + 60, and not from the
    // moment the lock came free.
    EXPECT_EQ(storedJob(id).leaseUntil, T + 90);
}

TEST_F(CatalogJobQueue, ClosedCatalogRefusesQueueWork) {
    std::string id = catalog->enqueue(request(), T, 3);
    catalog->close();
    // Closing a second time is allowed and does nothing harmful to the checks that follow.
    catalog->close();
    // The arguments are valid ones, so the error comes from the closed catalog and not from the
    // argument checks. Reading and removing are refused in the same way as changing a job.
    for (auto& operation : std::vector<std::function<void()>>{
             [&] { catalog->enqueue(request("M2"), T, 3); },
             [&] { catalog->claimJob(T, 60); },
             [&] { catalog->renewJob(id, "t", T, 60); },
             [&] { catalog->processingJobs(); },
             [&] { catalog->removeMeeting("M1"); },
         }) {
        CatalogError error = catalogErrorOf(operation);
        EXPECT_EQ(error.kind(), CatalogError::Kind::sqlite);
        EXPECT_EQ(error.message(), "Catalog is closed");
    }
}

} // namespace
} // namespace mirvak::test
