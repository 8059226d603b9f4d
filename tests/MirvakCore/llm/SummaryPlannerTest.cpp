/*
 * Tests how a summary job is queued and how its input is read back. Enqueuing writes a transcript
 * snapshot named by its fingerprint, a request file and a catalog job; loadInput later takes the
 * request and checks the snapshot against it. The tests run on a temporary archive and look at the
 * files themselves as well as the returned values. They cover repeated queuing, speaker-scoped
 * input, the choice between speaker runs, and refusals after a request or snapshot was altered.
 */
#include "MirvakCore/llm/SummaryPlanner.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/SpeakerReview.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr const char* meetingID = test::fixtureMeetingID;
using test::revisionA;
using test::revisionB;

// Gives the message of a CatalogError, or "no error" if the body returns, so that tables can hold
// both outcomes as text.
std::string outcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "no error";
}

// A missing folder counts as empty, since directory_iterator would throw on it. The order of
// entries is unspecified, so callers compare lists only where a single file is expected.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    return files;
}

// Member order matters: meeting and catalog are initialised from temporary.path(), so temporary
// must be declared first. It is then also destroyed last, after the catalog that lives inside the
// folder.
class SummaryPlannerTest : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    fs::path meeting = temporary.path() / "library/2026/03/02/20260302T100000Z_meeting";
    Catalog catalog{temporary.path() / "support/catalog.sqlite"};

    void SetUp() override { fs::create_directories(meeting); }

    ProcessingRequest onlyRequest() {
        const auto files = filesIn(ProcessingPlanner::requestsDirectory(meeting));
        // EXPECT is used because ASSERT cannot return from a function with a result. With no file
        // present, at(0) below throws where an unchecked index would be undefined.
        EXPECT_EQ(files.size(), 1u);
        return Archive::decode<ProcessingRequest>(files.at(0));
    }
};

TEST(SummaryPlannerSource, SpeakerProfileID) {
    // source id, profile id
    const struct {
        // The prefix is matched with its case, so "Speaker:p1" names no profile. A bare "speaker:"
        // does match and gives an empty id, which differs from having none.
        const char* sourceID;
        std::optional<std::string> profile;
    } cases[] = {
        {"all-transcripts", std::nullopt},
        {"", std::nullopt},
        {"speaker:p1", "p1"},
        {"speaker:", ""},
        {"Speaker:p1", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.sourceID);
        ProcessingRequest request;
        request.kind = ProcessingKind::summary;
        request.sourceID = item.sourceID;
        EXPECT_EQ(SummaryPlanner::speakerProfileID(request), item.profile);
    }
}

TEST(SummaryPlannerFingerprint, StableAcrossOrderAndBoundToThePrompt) {
    const std::string fingerprint = SummaryPlanner::fingerprint({revisionA(), revisionB()}, "summary/4");
    // The fingerprint is 64 lowercase hexadecimal digits, the shape that loadInput demands before
    // it accepts a request.
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(SummaryPlanner::fingerprint({revisionB(), revisionA()}, "summary/4"), fingerprint);
    EXPECT_NE(SummaryPlanner::fingerprint({revisionA(), revisionB()}, "summary/3"), fingerprint);
    TranscriptDocument edited = revisionB();
    // Id and times stay the same, so the text alone has to change the fingerprint.
    edited.utterances[0].text = "We will fly to the conference on Friday.";
    EXPECT_NE(SummaryPlanner::fingerprint({revisionA(), edited}, "summary/4"), fingerprint);

    EXPECT_EQ(outcome([] { SummaryPlanner::fingerprint({}, "summary/4"); }), "Summary needs transcripts");
    // Speaker summaries wait for the speaker review's scope check.
    EXPECT_EQ(outcome([] { SummaryPlanner::fingerprint({revisionA()}, "summary/4", std::string(64, 'a')); }),
              "Speaker summary contains passages outside its attributed speaker.");
    TranscriptDocument otherMeeting = revisionB();
    otherMeeting.meetingID = "other";
    EXPECT_EQ(outcome([&] { SummaryPlanner::fingerprint({revisionA(), otherMeeting}, "summary/4"); }),
              "Summary inputs contain unrelated or duplicate transcripts");
}

TEST_F(SummaryPlannerTest, EnqueueTwiceGivesOneJobOneSnapshotAndOneRequestFile) {
    const std::string first =
        SummaryPlanner::enqueue({revisionB(), revisionA()}, meeting, "/models/small.gguf", "model-fp", catalog);
    const auto snapshots = filesIn(SummaryPlanner::inputsDirectory(meeting));
    ASSERT_EQ(snapshots.size(), 1u);
    // The bytes are kept before the second call, so that the comparison below would notice a file
    // rewritten under the same name.
    const std::string snapshotBytes = test::readFile(snapshots[0]);
    const ProcessingRequest request = onlyRequest();
    const std::string requestBytes =
        test::readFile(ProcessingPlanner::requestsDirectory(meeting) / (first + ".json"));

    // The revisions come in the opposite order this time. The fingerprint ignores order, so the
    // same job id must come back and nothing new may be stored.
    const std::string second =
        SummaryPlanner::enqueue({revisionA(), revisionB()}, meeting, "/models/small.gguf", "model-fp", catalog);
    EXPECT_EQ(second, first);
    EXPECT_EQ(catalog.processingJobs().size(), 1u);
    EXPECT_EQ(filesIn(SummaryPlanner::inputsDirectory(meeting)), snapshots);
    EXPECT_EQ(test::readFile(snapshots[0]), snapshotBytes);
    EXPECT_EQ(test::readFile(ProcessingPlanner::requestsDirectory(meeting) / (first + ".json")), requestBytes);

    EXPECT_EQ(request.kind, ProcessingKind::summary);
    EXPECT_EQ(request.meetingID, meetingID);
    EXPECT_EQ(request.directory, meeting.string());
    EXPECT_FALSE(request.identityDirectory);
    EXPECT_EQ(request.sourceID, "all-transcripts");
    EXPECT_EQ(request.inputFingerprint, SummaryPlanner::fingerprint({revisionA(), revisionB()}, "summary/4"));
    // The snapshot is found through the request's fingerprint alone, so file name and field must
    // agree.
    EXPECT_EQ(snapshots[0].filename(), request.inputFingerprint + ".json");
    EXPECT_EQ(request.model, "/models/small.gguf");
    EXPECT_EQ(request.modelFingerprint, "model-fp");
    EXPECT_EQ(request.language, "auto");
    EXPECT_EQ(request.promptVersion, std::optional<std::string>("summary/4"));
    EXPECT_FALSE(request.transcriptVersionID);
    // No limit was passed, and the default is not written out; the next test shows that a limit of
    // 2 is.
    EXPECT_FALSE(request.maximumAttempts);

    // The snapshot keeps the revisions in the order the first enqueue gave.
    const auto loaded = SummaryPlanner::loadInput(request);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], revisionB());
    EXPECT_EQ(loaded[1], revisionA());
}

TEST_F(SummaryPlannerTest, AttemptLimitOtherThanThreeIsStored) {
    SummaryPlanner::enqueue({revisionA()}, meeting, "openai:gpt", "model-fp", catalog, 2);
    EXPECT_EQ(onlyRequest().maximumAttempts, std::optional<std::int64_t>(2));
    // The limit has to reach the catalog job as well as the request file.
    EXPECT_EQ(catalog.processingJobs().at(0).maxAttempts, 2);
}

TEST_F(SummaryPlannerTest, RequestCarriesTheFoldersRelocationIdentity) {
    // The marker must lie in the meeting folder before enqueue runs, which copies its older path
    // into the request. Without a marker the field stays absent, as the test of repeated queuing
    // checks.
    ProcessingArchiveRelocation::Provenance marker;
    marker.meetingID = meetingID;
    marker.directory = meeting.string();
    marker.identityDirectory = "/old/library/2026/03/02/20260302T100000Z_meeting";
    nlohmann::json encoded;
    to_json(encoded, marker);
    Archive::encodeJson(encoded, meeting / ProcessingArchiveRelocation::markerName);
    SummaryPlanner::enqueue({revisionA()}, meeting, "/models/small.gguf", "model-fp", catalog);
    EXPECT_EQ(onlyRequest().identityDirectory, std::optional(marker.identityDirectory));
}

std::vector<std::string> idsOf(const std::vector<TranscriptDocument>& documents) {
    std::vector<std::string> ids;
    for (const TranscriptDocument& document : documents) {
        ids.push_back(document.id);
    }
    return ids;
}

TEST_F(SummaryPlannerTest, SpeakerSummaryIsScopedAndFingerprintedApart) {
    const TranscriptDocument attributed = test::speakerRevision();
    // The profile id is derived from an utterance together with its revision, so the label
    // "Speaker 1" alone does not stand for it.
    const std::string speaker1 = SpeakerReview::key(attributed.utterances[0], attributed);
    const auto scoped = SpeakerReview::documents({attributed}, speaker1);
    // The same passages with and without a speaker key must differ, or a speaker summary and a
    // general one would share a snapshot name.
    EXPECT_NE(SummaryPlanner::fingerprint(scoped, "summary/4", speaker1),
              SummaryPlanner::fingerprint(scoped, "summary/4"));
    // The whole revision also holds a2, spoken by Speaker 2, so it is refused for this key; the
    // scoped documents are accepted.
    EXPECT_EQ(outcome([&] { SummaryPlanner::fingerprint({attributed}, "summary/4", speaker1); }),
              "Speaker summary contains passages outside its attributed speaker.");

    SummaryPlanner::enqueue(scoped, meeting, "/models/small.gguf", "model-fp", catalog, 3, speaker1);
    const ProcessingRequest request = onlyRequest();
    EXPECT_EQ(request.sourceID, "speaker:" + speaker1);
    EXPECT_EQ(SummaryPlanner::speakerProfileID(request), std::optional(speaker1));
    // The key takes part in the fingerprint, so the one stored must equal one computed with the
    // same key.
    EXPECT_EQ(request.inputFingerprint, SummaryPlanner::fingerprint(scoped, "summary/4", speaker1));
    EXPECT_EQ(SummaryPlanner::loadInput(request), scoped);
}

TEST_F(SummaryPlannerTest, RelabelledSpeakersPreferTheRunsAlreadySummarised) {
    DiarizationEvidence evidence;
    evidence.model = DiarizationRuntime::coreML().model;
    evidence.revision = DiarizationRuntime::coreML().revision;
    evidence.turns = {SpeakerTurn{0, 0, 3}, SpeakerTurn{1, 3, 10}};
    TranscriptDocument run = test::speakerRevision(); // parent rev-a
    run.diarization = evidence;
    // The copy is taken after the diarization is set, so both revisions carry the same evidence.
    // They differ in id, parent and the label of the first utterance.
    TranscriptDocument relabelled = run;
    relabelled.id = "rev-a-relabelled";
    relabelled.parentVersionID = run.id;
    relabelled.utterances[0].speaker = "Speaker 2";
    const std::vector<TranscriptDocument> candidates{revisionA(), run, relabelled, revisionB()};

    // Nothing summarised yet: the chosen revisions stand.
    EXPECT_EQ(idsOf(SummaryPlanner::preferringSummarizedSpeakerRuns({relabelled, revisionB()}, candidates, meeting)),
              (std::vector<std::string>{"rev-a-relabelled", "rev-b"}));

    // This enqueue is the one change between the two equal calls around it. Its snapshot records
    // that rev-a-speakers was summarised, so the relabelled revision now gives way to that run,
    // while rev-b stays.
    SummaryPlanner::enqueue({run, revisionB()}, meeting, "/models/small.gguf", "model-fp", catalog);
    EXPECT_EQ(idsOf(SummaryPlanner::preferringSummarizedSpeakerRuns({relabelled, revisionB()}, candidates, meeting)),
              (std::vector<std::string>{"rev-a-speakers", "rev-b"}));
    // A revision that relabels nothing stays as chosen.
    EXPECT_EQ(idsOf(SummaryPlanner::preferringSummarizedSpeakerRuns({revisionA(), revisionB()}, candidates, meeting)),
              (std::vector<std::string>{"rev-a", "rev-b"}));
}

TEST_F(SummaryPlannerTest, LoadInputRefusals) {
    SummaryPlanner::enqueue({revisionA(), revisionB()}, meeting, "/models/small.gguf", "model-fp", catalog);
    const ProcessingRequest request = onlyRequest();
    const fs::path snapshot = SummaryPlanner::inputsDirectory(meeting) / (request.inputFingerprint + ".json");
    const std::string original = test::readFile(snapshot);
    // Starts from the original text on each call, not from the file, so edits never add up. The
    // request keeps its old fingerprint, which the edited content no longer matches.
    const auto editSnapshot = [&](const std::function<void(nlohmann::json&)>& edit) {
        nlohmann::json documents = json::parse(original);
        edit(documents);
        Archive::encodeJson(documents, snapshot);
    };
    // name, change to the request, change to the snapshot, expected message
    const struct {
        const char* name;
        // An empty function means no change and must be tested before the call, since calling it
        // would throw std::bad_function_call. Rows that alter the fingerprint's shape or the kind
        // are refused by identity; rows that alter content, meeting or prompt version fail the
        // comparison with the snapshot.
        std::function<void(ProcessingRequest&)> changeRequest;
        std::function<void(nlohmann::json&)> changeSnapshot;
        const char* message;
    } cases[] = {
        {"unchanged", {}, {}, "no error"},
        {"fingerprint of 63 characters", [](ProcessingRequest& r) { r.inputFingerprint.pop_back(); }, {}, "Invalid summary input identity"},
        {"fingerprint with a non-hex digit", [](ProcessingRequest& r) { r.inputFingerprint[5] = 'g'; }, {}, "Invalid summary input identity"},
        {"a request of another kind", [](ProcessingRequest& r) { r.kind = ProcessingKind::sentiment; }, {}, "Invalid summary input identity"},
        {"a quoted utterance edited by hand", {}, [](nlohmann::json& d) { d[0]["utterances"][0]["text"] = "Edited."; }, "Summary transcript snapshot changed"},
        {"revisions naming another meeting", {}, [](nlohmann::json& d) {
             // Both revisions are changed alike, so they still agree with each other and the
             // mismatch shows only against the request.
             d[0]["meetingID"] = "other";
             d[1]["meetingID"] = "other";
         },
         "Summary transcript snapshot changed"},
        {"the request's meeting differs", [](ProcessingRequest& r) { r.meetingID = "other"; }, {}, "Summary transcript snapshot changed"},
        {"another prompt version", [](ProcessingRequest& r) { r.promptVersion = "summary/3"; }, {}, "Summary transcript snapshot changed"},
        {"no prompt version reads as the current one", [](ProcessingRequest& r) { r.promptVersion.reset(); }, {}, "no error"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ProcessingRequest changed = request;
        if (item.changeRequest) {
            item.changeRequest(changed);
        }
        // Restores the file before each case; otherwise an edit from one row would decide the
        // outcome of the next.
        test::writeFile(snapshot, original);
        if (item.changeSnapshot) {
            editSnapshot(item.changeSnapshot);
        }
        EXPECT_EQ(outcome([&] { SummaryPlanner::loadInput(changed); }), item.message);
    }

    // An edited snapshot is never rewritten: queuing the input again fails.
    editSnapshot([](nlohmann::json& d) { d[0]["utterances"][0]["text"] = "Edited."; });
    const std::string edited = test::readFile(snapshot);
    // The unedited revisions lead to the same file name, so enqueue meets the edited file and must
    // refuse. The comparison after it shows that the file was left as it was.
    EXPECT_EQ(outcome([&] {
                  SummaryPlanner::enqueue({revisionA(), revisionB()}, meeting, "/models/small.gguf", "model-fp",
                                          catalog);
              }),
              "Summary transcript snapshot changed");
    EXPECT_EQ(test::readFile(snapshot), edited);

    fs::remove(snapshot);
    // A missing file is checked by exception type and not through outcome(), which catches
    // CatalogError alone.
    EXPECT_THROW(SummaryPlanner::loadInput(request), Error);
}

} // namespace
} // namespace mirvak
