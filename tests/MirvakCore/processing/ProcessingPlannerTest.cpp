/*
 * Checks how a finished meeting becomes queued processing jobs, and how those jobs are found again
 * from files. The planner picks the sources to transcribe, checks and sorts their segments, and
 * hashes them into a fingerprint. enqueue puts one job for each source into the Catalog and
 * records its request as a JSON file in the meeting folder; reconcile reads these files to queue
 * the jobs again, for instance in an empty catalog. The plain tests cover the single steps, and
 * the fixture tests run them against a temporary library. Problems go to an issue callback where
 * one is given.
 */
#include "MirvakCore/processing/ProcessingPlanner.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

// Hands back the message of a CatalogError from the body. "(no error)" stands for a normal return,
// and exceptions of other types are left to fail the test.
std::string invalidMessage(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "(no error)";
}

TEST(ProcessingPlanner, TranscriptionSourceIDs) {
    // Automatic microphones, primary microphone, options; then the ids.
    struct Row {
        const char* name;
        std::optional<bool> automatic;
        std::optional<std::string> primary;
        std::optional<RecordingOptions> options;
        std::vector<std::string> expected;
    };
    // With automatic microphones the primary one has no say: mic-b is primary but has no segment,
    // so mic-a is taken. Without them the primary is taken even if it has no segments yet. The
    // order is part of the result: application_audio comes before a microphone but after
    // meeting_view.
    const Row rows[] = {
        {"automaticTakesMicrophonesWithSegments", true, "mic-b", std::nullopt, {"application_audio", "mic-a"}},
        {"primaryOnly", std::nullopt, "mic-b", std::nullopt, {"application_audio", "mic-b"}},
        {"primaryOfAnyKind", false, "meeting_view", std::nullopt, {"meeting_view", "application_audio"}},
        {"noPrimary", false, std::nullopt, std::nullopt, {"application_audio"}},
        {"transcriptionOff", std::nullopt, "mic-a", optionsWithTranscription(false), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Meeting meeting = finishedMeeting(row.options);
        meeting.automaticMicrophones = row.automatic;
        meeting.primaryMic = row.primary;
        // A source that is neither primary nor a microphone. It gets a segment below, and still no
        // row expects it, so having segments is not enough to be transcribed.
        meeting.sources.push_back(Source{"other", "Other", "screen"});
        meeting.segments.push_back(segmentOf("mic-a", 0, 5));
        meeting.segments.push_back(segmentOf("other", 0, 5));
        EXPECT_EQ(ProcessingPlanner::transcriptionSourceIDs(meeting), row.expected);
    }
}

TEST(ProcessingPlanner, Segments) {
    // The source's segments as (start, duration); then the message, or
    // none when they pass.
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> spans;
        const char* error;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Neighbours may overlap by rounding error: half a microsecond passes, two microseconds do
    // not. Ten years are 10 * 365.25 * 86,400 = 315,576,000 seconds, so 315,575,990 + 10 ends
    // exactly on the limit and passes, while a duration of 10.5 goes past it. Infinity and NaN
    // need their own rows because ordinary comparisons can let NaN through.
    const Row rows[] = {
        {"adjacent", {{0, 10}, {10, 10}}, nullptr},
        {"overlapByHalfAMicrosecond", {{0, 10}, {10 - 0.0000005, 10}}, nullptr},
        {"overlapByTwoMicroseconds", {{0, 10}, {10 - 0.000002, 10}}, "Invalid or overlapping committed source segments"},
        {"equalStarts", {{0, 10}, {0, 5}}, "Invalid or overlapping committed source segments"},
        {"gapIsFine", {{0, 1}, {100, 1}}, nullptr},
        {"endsAtTenYears", {{315575990, 10}}, nullptr},
        {"endsAfterTenYears", {{315575990, 10.5}}, "Invalid or overlapping committed source segments"},
        {"negativeStart", {{-1, 10}}, "Invalid or overlapping committed source segments"},
        {"zeroDuration", {{0, 0}}, "Invalid or overlapping committed source segments"},
        {"infiniteStart", {{inf, 1}}, "Invalid or overlapping committed source segments"},
        {"nanDuration", {{0, nan}}, "Invalid or overlapping committed source segments"},
        {"containedInEarlier", {{0, 10}, {5, 1}}, "Invalid or overlapping committed source segments"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Meeting meeting = finishedMeeting();
        // A segment of another source that starts at 0 as well. It must neither count as an
        // overlap nor appear in the result, whose size is compared with the spans alone.
        meeting.segments = {segmentOf("meeting_view", 0, 1)};
        for (const auto& [start, duration] : row.spans) {
            meeting.segments.push_back(segmentOf("application_audio", start, duration));
        }
        if (row.error) {
            EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::segments(meeting, "application_audio"); }), row.error);
        } else {
            EXPECT_EQ(ProcessingPlanner::segments(meeting, "application_audio").size(), row.spans.size());
        }
    }
}

TEST(ProcessingPlanner, SegmentRefusals) {
    Meeting meeting = finishedMeeting();
    // meeting_view is a source of the meeting but not an audio one, and gets the same message as
    // an id that does not exist.
    EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::segments(meeting, "meeting_view"); }), "Unknown audio source");
    EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::segments(meeting, "nobody"); }), "Unknown audio source");
    // mic-a is known but has no segment, which is told apart from an unknown source.
    EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::segments(meeting, "mic-a"); }), "Source has no committed audio");
    Segment noBytes = segmentOf("mic-a", 0, 1);
    noBytes.bytes = 0;
    Segment noDigest = segmentOf("mic-b", 0, 1);
    noDigest.sha256.clear();
    // The times of both segments are valid, so the empty size and the empty digest are what make
    // them fail. Both share the message used for overlaps.
    meeting.segments = {noBytes, noDigest};
    for (const char* source : {"mic-a", "mic-b"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::segments(meeting, source); }),
                  "Invalid or overlapping committed source segments");
    }
    // At this point the meeting has no application_audio segments at all. The message about
    // waiting therefore shows that the state is checked before the segments are looked for.
    for (SessionState state : {SessionState::recording, SessionState::paused}) {
        meeting.state = state;
        EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::segments(meeting, "application_audio"); }),
                  "Processing waits until recording finishes");
    }
}

TEST(ProcessingPlanner, SegmentsComeBackSortedByStartThenID) {
    Meeting meeting = finishedMeeting();
    // Given as c, b, a with starts 20, 0 and 10. Sorting by id would give a, b, c, so the expected
    // b, a, c shows that the start decides.
    meeting.segments = {segmentOf("application_audio", 20, 5, "c"), segmentOf("application_audio", 0, 10, "b"),
                        segmentOf("application_audio", 10, 10, "a")};
    std::vector<std::string> order;
    for (const Segment& segment : ProcessingPlanner::segments(meeting, "application_audio")) {
        order.push_back(segment.id);
    }
    EXPECT_THAT(order, ElementsAre("b", "a", "c"));
}

TEST(ProcessingPlanner, FingerprintFollowsEveryFieldAndTheOrder) {
    const std::vector<Segment> base = {segmentOf("s", 0, 1, "x"), segmentOf("s", 1, 1, "y")};
    const std::string fingerprint = ProcessingPlanner::fingerprint(base);
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(ProcessingPlanner::fingerprint(base), fingerprint);
    // The fingerprint is the SHA-256 of the segments as a compact JSON array. A change in how
    // segments are written as JSON changes every fingerprint, and audio that was already processed
    // would then look new.
    EXPECT_EQ(fingerprint, sha256Hex(json::compact(nlohmann::json(base))));
    // Eight copies for eight differences: one for each of seven fields and the last for the order.
    std::vector<std::vector<Segment>> changed(8, base);
    changed[0][0].id = "z";
    changed[1][0].sourceID = "t";
    changed[2][0].file = "other.mov";
    // One microsecond is enough to give another fingerprint, although segments would accept a
    // smaller overlap than that as rounding.
    changed[3][0].start = 0.000001;
    changed[4][0].duration = 1.5;
    changed[5][0].bytes = 1001;
    changed[6][0].sha256 = std::string(64, 'b');
    // The order matters because the list is hashed as it comes. Callers should pass what segments
    // returns, which is sorted; otherwise the same audio could get two fingerprints.
    std::swap(changed[7][0], changed[7][1]);
    for (std::size_t index = 0; index < changed.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_NE(ProcessingPlanner::fingerprint(changed[index]), fingerprint);
    }
}

TEST(ProcessingPlanner, AcceptsDecodedAudio) {
    struct Row {
        std::int64_t bytes;
        double duration;
        bool accepted;
    };
    // The upper limit is tried right at its edge: 64,000 bytes pass for 0.9 s but not for 0.89 s,
    // and four more bytes fail for 0.9 s. Some excess is allowed, since 4 bytes pass even for 0 s.
    // Zero and negative sizes are refused.
    const Row rows[] = {
        {0, 10, false},
        {6, 10, false},
        {4, 0, true},
        {64000, 0.9, true},
        {64000, 0.89, false},
        {-4, 10, false},
        {64004, 0.9, false},
        {6400000, 100, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bytes << " bytes for " << row.duration << " s");
        EXPECT_EQ(ProcessingPlanner::acceptsDecodedAudio(row.bytes, row.duration), row.accepted);
    }
}

// A library with meeting folders and a catalog beside it.
class PlannerLibraryTest : public testing::Test {
protected:
    fs::path add(Meeting meeting) { return archive.create(meeting); }

    // Gives the sorted file names, because a directory is listed in no fixed order. A folder that
    // was never made gives an empty list instead of an exception.
    std::vector<std::string> requestFiles(const fs::path& directory) const {
        std::vector<std::string> names;
        const fs::path folder = ProcessingPlanner::requestsDirectory(directory);
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> jobIDs() {
        std::vector<std::string> ids;
        for (const ProcessingJob& job : catalog.processingJobs()) {
            ids.push_back(job.id);
        }
        // Sorted so that the ids can be compared with another sorted list, whatever order the
        // catalog returns them in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Model, model fingerprint and language are fixed, so repeated calls differ only in the
    // meeting and its folder. An empty callback selects the mode in which the first bad source
    // throws.
    std::vector<std::string> enqueue(const Meeting& meeting, const fs::path& directory,
                                     const ProcessingPlanner::IssueCallback& issue = {}) {
        return ProcessingPlanner::enqueue(meeting, directory, "/models/en-us", std::string(64, 'f'), "en", catalog,
                                          issue);
    }

    // Declared first and so destroyed last: the catalog is closed before its folder is removed.
    TemporaryFolder folder;
    Archive archive{folder.path() / "Library"};
    Catalog catalog{folder.path() / "catalog.sqlite"};
};

TEST_F(PlannerLibraryTest, EnqueueTwiceGivesTheSameJobsAndOneFileEach) {
    Meeting meeting = finishedMeeting();
    // The primary microphone with its own segment adds a second source, so the call plans two
    // jobs.
    meeting.primaryMic = "mic-a";
    meeting.segments.push_back(segmentOf("mic-a", 0, 30));
    const fs::path directory = add(meeting);

    const auto first = enqueue(meeting, directory);
    ASSERT_EQ(first.size(), 2u);
    const auto second = enqueue(meeting, directory);
    EXPECT_EQ(second, first);
    // Each file is named after its job id. Two names after two calls show that the second call
    // added none, and the names are put in order here to match the sorted list.
    EXPECT_EQ(requestFiles(directory), (std::vector{std::min(first[0], first[1]) + ".json",
                                                    std::max(first[0], first[1]) + ".json"}));
    std::vector<std::string> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(jobIDs(), sorted);

    // The ids come back in the order of the sources, so the first one belongs to
    // application_audio.
    const auto stored = Archive::decode<ProcessingRequest>(ProcessingPlanner::requestsDirectory(directory) /
                                                           (first[0] + ".json"));
    EXPECT_EQ(stored.kind, ProcessingKind::transcription);
    EXPECT_EQ(stored.meetingID, meeting.id());
    EXPECT_EQ(stored.directory, directory.string());
    EXPECT_EQ(stored.sourceID, "application_audio");
    // The stored fingerprint covers the checked and sorted segments of this one source, not the
    // whole meeting.
    EXPECT_EQ(stored.inputFingerprint,
              ProcessingPlanner::fingerprint(ProcessingPlanner::segments(meeting, "application_audio")));
    EXPECT_EQ(stored.model, "/models/en-us");
    EXPECT_EQ(stored.language, "en");
    // The folder has no relocation marker, so the request carries no identity of an earlier place.
    EXPECT_FALSE(stored.identityDirectory);
    // The request leaves the limit open, and the catalog then gives the job 3 attempts.
    EXPECT_FALSE(stored.maximumAttempts);
    EXPECT_EQ(catalog.processingJobs()[0].maxAttempts, 3);
}

TEST_F(PlannerLibraryTest, EnqueuePlansNothingForUnfinishedOrUnpermittedMeetings) {
    Meeting recording = finishedMeeting();
    recording.state = SessionState::recording;
    // An unfinished meeting gives an empty list here, whereas segments throws for the same state.
    // Callers can therefore offer any meeting to enqueue without checking its state first.
    EXPECT_THAT(enqueue(recording, add(recording)), IsEmpty());
    const Meeting off = finishedMeeting(optionsWithTranscription(false));
    EXPECT_THAT(enqueue(off, add(off)), IsEmpty());
    EXPECT_THAT(jobIDs(), IsEmpty());
}

TEST_F(PlannerLibraryTest, AFailedSourceIsReportedAndTheRestQueued) {
    Meeting meeting = finishedMeeting();
    meeting.primaryMic = "mic-a";
    // A negative start makes this source invalid, while mic-a remains usable.
    Segment broken = segmentOf("application_audio", -1, 5);
    meeting.segments = {broken, segmentOf("mic-a", 0, 30)};
    const fs::path directory = add(meeting);
    std::vector<std::string> issues;
    // With a callback the bad source becomes one line that names it, and planning goes on with the
    // next source.
    const auto ids = enqueue(meeting, directory, [&](const std::string& line) { issues.push_back(line); });
    EXPECT_THAT(issues, ElementsAre("Source application_audio: Invalid or overlapping committed source segments"));
    EXPECT_EQ(ids.size(), 1u);
    // The failed source leaves no request file behind, so reconcile would not bring it back later.
    EXPECT_EQ(requestFiles(directory), std::vector{ids[0] + ".json"});
    // Without a callback the first failure ends the call.
    EXPECT_EQ(invalidMessage([&] { enqueue(meeting, directory); }), "Invalid or overlapping committed source segments");
}

// Once queued a job runs, so a request record that cannot be written is the
// problem of work that was done: the call returns the queued ids, with a
// line for each record when the caller takes lines, and throws nothing.
TEST_F(PlannerLibraryTest, ARecordThatCannotBeWrittenLeavesTheJobQueuedAndTheCallSucceeding) {
    Meeting meeting = finishedMeeting();
    meeting.primaryMic = "mic-a";
    meeting.segments.push_back(segmentOf("mic-a", 0, 30));
    const fs::path directory = add(meeting);
    // A file where the requests folder belongs: no record can be written.
    const fs::path requests = ProcessingPlanner::requestsDirectory(directory);
    // The parent folders have to exist first, because ofstream does not create them.
    fs::create_directories(requests.parent_path());
    std::ofstream(requests) << "in the way";

    std::vector<std::string> issues;
    const auto reported = enqueue(meeting, directory, [&](const std::string& line) { issues.push_back(line); });
    // Both ids are returned although nothing could be recorded, since the jobs are already in the
    // catalog.
    ASSERT_EQ(reported.size(), 2u);
    ASSERT_EQ(issues.size(), 2u);
    // Only the beginning is compared; what follows the colon is the text of the underlying
    // failure.
    EXPECT_THAT(issues[0], testing::StartsWith("Source application_audio: The job is queued, but its request could "
                                               "not be recorded: "));
    EXPECT_THAT(issues[1], testing::StartsWith("Source mic-a: The job is queued, but its request could not be "
                                               "recorded: "));
    std::vector<std::string> sorted = reported;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(jobIDs(), sorted);

    std::vector<std::string> quiet;
    // Without a callback an invalid source throws, but an unwritten record does not: a caller who
    // saw an exception would take the queued jobs for missing. The ids are the same as before
    // because the jobs were already known.
    EXPECT_NO_THROW(quiet = enqueue(meeting, directory));
    EXPECT_EQ(quiet, reported);
    // The file in the way is still there, so the planner did not clear it to make room for its
    // folder.
    EXPECT_TRUE(fs::is_regular_file(requests));
}

TEST_F(PlannerLibraryTest, AnExistingRequestFileIsNeverRewritten) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = add(meeting);
    const auto ids = enqueue(meeting, directory);
    const fs::path file = ProcessingPlanner::requestsDirectory(directory) / (ids[0] + ".json");
    // Replaces the record with text that is not even JSON, so a rewrite could not go unnoticed.
    std::ofstream(file) << "kept";
    // The job id is the same as before, so this call meets the existing file under that name.
    enqueue(meeting, directory);
    std::ifstream input(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(input), {}), "kept");
}

TEST_F(PlannerLibraryTest, ReconcileQueuesAgainAndReportsForeignRequests) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = add(meeting);
    const Meeting other = finishedMeeting();
    const fs::path otherDirectory = add(other);
    const auto ids = enqueue(meeting, directory);
    const auto otherIDs = enqueue(other, otherDirectory);
    // The copied request is well formed but names the other meeting and its folder, which is what
    // makes it foreign here.
    fs::copy_file(ProcessingPlanner::requestsDirectory(otherDirectory) / (otherIDs[0] + ".json"),
                  ProcessingPlanner::requestsDirectory(directory) / "copied.json");
    // A file without the .json ending has to be passed over silently: the list of issues below
    // does not mention it.
    std::ofstream(ProcessingPlanner::requestsDirectory(directory) / "notes.txt") << "ignored";

    // A fresh catalog knows nothing; reconciling brings the meeting's job back.
    Catalog fresh(folder.path() / "fresh.sqlite");
    std::vector<std::string> issues;
    ProcessingPlanner::reconcile(directory, fresh, false, [&](const std::string& line) { issues.push_back(line); });
    // The foreign request is reported under its file name and skipped, and the meeting's own
    // request is still queued.
    EXPECT_THAT(issues, ElementsAre("Request copied.json: Processing request belongs to another archive"));
    const auto jobs = fresh.processingJobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The id equals the one given by the first catalog, so it depends on the request and not on
    // the catalog that holds it.
    EXPECT_EQ(jobs[0].id, ids[0]);
    // Again: nothing new.
    ProcessingPlanner::reconcile(directory, fresh, false, [](const std::string&) {});
    EXPECT_EQ(fresh.processingJobs().size(), 1u);
    // Without a callback the foreign file fails the call.
    EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::reconcile(directory, fresh, false); }),
              "Processing request belongs to another archive");
    // A folder without requests is left alone.
    const Meeting bare = finishedMeeting();
    // There is no callback here, so a complaint about the absent requests folder would throw and
    // fail the test.
    ProcessingPlanner::reconcile(add(bare), fresh, false);
}

TEST_F(PlannerLibraryTest, ReconcileChecksTheRelocationIdentity) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = add(meeting);
    const auto ids = enqueue(meeting, directory);
    // A marker appears after the request was written without an identity.
    ProcessingArchiveRelocation::Provenance marker;
    marker.meetingID = meeting.id();
    marker.directory = directory.string();
    // The folder need not exist; it is only the identity under which the meeting's jobs were first
    // planned.
    marker.identityDirectory = "/old/library/meeting";
    Archive::encode(marker, directory / ProcessingArchiveRelocation::markerName);
    // The old request has no identity while the marker now names one. Accepting it could queue the
    // same work under a second id.
    EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::reconcile(directory, catalog, false); }),
              "Processing relocation identity does not match this recording");
    // New plans carry the marker's identity and are accepted.
    Meeting changed = meeting;
    // Another segment changes the fingerprint and so gives a new job id. With the old id the
    // existing request file would be kept, without the identity.
    changed.segments.push_back(segmentOf("application_audio", 40, 5));
    Archive::save(changed, directory);
    const auto planned = enqueue(changed, directory);
    const auto stored = Archive::decode<ProcessingRequest>(ProcessingPlanner::requestsDirectory(directory) /
                                                           (planned[0] + ".json"));
    EXPECT_EQ(stored.identityDirectory, "/old/library/meeting");
    // The old request would still be refused and has to go. The last call has no callback, so
    // returning normally shows that the new request is accepted.
    fs::remove(ProcessingPlanner::requestsDirectory(directory) / (ids[0] + ".json"));
    ProcessingPlanner::reconcile(directory, catalog, false);
}

TEST_F(PlannerLibraryTest, ReconcileSpeakerSummariesOnly) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = add(meeting);
    // A speaker summary is told by its job source; a model that happens to
    // start with the same prefix does not make one.
    auto request = [&](ProcessingKind kind, const std::string& sourceID, const std::string& model) {
        // The two long strings are placeholders of 64 characters for the input and the model
        // fingerprint.
        return ProcessingRequest(kind, meeting.id(), directory.string(), sourceID, std::string(64, 'a'), model,
                                 std::string(64, 'b'), "en");
    };
    // Only the last request is a speaker summary: its kind is summary and its source starts with
    // "speaker:". The others fail one of the two conditions, among them the transcription with
    // such a source and the summary whose model, not its source, has the prefix.
    const ProcessingRequest requests[] = {
        request(ProcessingKind::transcription, "speaker:x", "m"),
        request(ProcessingKind::diarization, "speaker:x", "m"),
        request(ProcessingKind::sentiment, "application_audio", "m"),
        request(ProcessingKind::summary, "all-transcripts", "openai:gpt"),
        request(ProcessingKind::summary, "all-transcripts", "speaker:gpt"),
        request(ProcessingKind::summary, "speaker:S1", "openai:gpt"),
    };
    for (std::size_t index = 0; index < std::size(requests); ++index) {
        // Writes the record without queuing anything, so all the jobs seen later come from
        // reconcile. The names job0 to job5 are made up, and reconcile accepts them although they
        // are not the jobs' real ids.
        ProcessingPlanner::recordRequest(directory, "job" + std::to_string(index), requests[index]);
    }
    ProcessingPlanner::reconcile(directory, catalog, true);
    const auto jobs = catalog.processingJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].request.sourceID, "speaker:S1");
    // With false the restriction is lifted and all six are queued. The speaker summary from the
    // first call is found again and not added twice.
    ProcessingPlanner::reconcile(directory, catalog, false);
    EXPECT_EQ(catalog.processingJobs().size(), std::size(requests));
}

TEST_F(PlannerLibraryTest, RequestFilesAreNamedOnlyByPlainJobIDs) {
    const Meeting meeting = finishedMeeting();
    const fs::path directory = add(meeting);
    const ProcessingRequest request(ProcessingKind::sentiment, meeting.id(), directory.string(), "application_audio",
                                    std::string(64, 'a'), "m", std::string(64, 'b'), "en");
    // The id becomes part of a file name, so separators, dot names, an empty id and a NUL are
    // refused. The last id gives its length 3 explicitly, as the string would otherwise end after
    // the a.
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "../escape", "a/b", std::string("a\0b", 3)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(invalidMessage([&] { ProcessingPlanner::recordRequest(directory, id, request); }),
                  "Invalid processing job id");
    }
    // The id is checked before any folder is made, so a refused call leaves the meeting folder as
    // it was.
    EXPECT_FALSE(fs::exists(directory / "processing"));
    // One level above the requests folder, where "../escape" would have put its file.
    EXPECT_FALSE(fs::exists(directory / "processing" / "escape.json"));
}

} // namespace
} // namespace mirvak
