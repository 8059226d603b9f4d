/*
 * Tests the rules that decide what a meeting shows about processing after recording: nothing, an
 * offer to start it, its progress, its failure, or a note that summaries are off. Three table
 * tests build on one another: first the progress drawn from the job list, then whether a meeting
 * may be processed or asked for, and last the full offer that combines these with transcripts,
 * settings and a settings fingerprint. The functions under test get their inputs as arguments, so
 * no archive or queue is needed.
 */
#include "MirvakCore/processing/PostRecordingProcessing.h"

#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"

#include <gtest/gtest.h>

namespace mirvak {

// Failed comparisons show the offer's fields rather than its bytes.
void PrintTo(const PostRecordingProcessing::Offer& offer, std::ostream* out) {
    *out << "offer kind " << static_cast<int>(offer.kind) << " summary " << offer.includesSummary << " transcript "
         << offer.hasTranscript << " progress " << static_cast<int>(offer.progress.kind) << " ids "
         << offer.jobIDs.size();
}

namespace {

using namespace test;
using Offer = PostRecordingProcessing::Offer;
using Progress = PostRecordingProcessing::Progress;

TEST(PostRecordingProcessing, Progress) {
    const std::string id = "M";
    // Jobs of the meeting (and of another one), then the progress.
    struct Row {
        const char* name;
        std::vector<ProcessingJob> jobs;
        Progress expected;
    };
    const auto q = ProcessingJobState::queued;
    const auto r = ProcessingJobState::running;
    const auto f = ProcessingJobState::failed;
    const auto s = ProcessingJobState::succeeded;
    // The order of precedence is running, failed, queued, idle, and jobs of other meetings are
    // ignored. In the failed row the kind comes from the first failed job in list order,
    // sentiment, while the ids cover each failed job of this meeting: "2" and "4", but not "3",
    // which belongs to X. In the queued row, job "1" has succeeded and is passed over, so "2"
    // names the kind.
    const Row rows[] = {
        {"none", {}, Progress::idle()},
        {"otherMeetingsOnly", {jobOf("X", ProcessingKind::summary, r, "1")}, Progress::idle()},
        {"runningBeatsFailed",
         {jobOf(id, ProcessingKind::transcription, f, "1"), jobOf(id, ProcessingKind::diarization, r, "2")},
         Progress::running(ProcessingKind::diarization)},
        {"failedBeatsQueuedWithAllFailedIDs",
         {jobOf(id, ProcessingKind::summary, q, "1"), jobOf(id, ProcessingKind::sentiment, f, "2"),
          jobOf("X", ProcessingKind::transcription, f, "3"), jobOf(id, ProcessingKind::transcription, f, "4")},
         Progress::failed(ProcessingKind::sentiment, {"2", "4"})},
        {"firstQueuedKind",
         {jobOf(id, ProcessingKind::transcription, s, "1"), jobOf(id, ProcessingKind::summary, q, "2"),
          jobOf(id, ProcessingKind::transcription, q, "3")},
         Progress::queued(ProcessingKind::summary)},
        {"allSucceeded", {jobOf(id, ProcessingKind::transcription, s, "1")}, Progress::idle()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PostRecordingProcessing::progress(row.jobs, id), row.expected);
    }
}

TEST(PostRecordingProcessing, EligibilityAndRequestability) {
    // Options, whether a request is stored, state, the segments' source;
    // then eligible with automatic processing on / off, and canRequest.
    struct Row {
        const char* name;
        std::optional<RecordingOptions> options;
        bool requested;
        SessionState state;
        std::string segmentSource;
        bool eligibleOn;
        bool eligibleOff;
        bool canRequest;
    };
    // A stored request makes the meeting eligible whatever the automatic setting says. Without
    // one, eligibility needs that setting to be on and transcription not switched off, and missing
    // options count as not switched off. A request can be made only when transcription was off,
    // none is stored yet, recording has ended (an incomplete meeting counts as ended), and there
    // is audio to transcribe; video alone is not enough.
    const Row rows[] = {
        {"noOptions", std::nullopt, false, SessionState::finalized, "application_audio", true, false, false},
        {"transcriptionOn", optionsWithTranscription(true), false, SessionState::finalized, "application_audio",
         true, false, false},
        {"transcriptionOff", optionsWithTranscription(false), false, SessionState::finalized, "application_audio",
         false, false, true},
        {"transcriptionOffIncomplete", optionsWithTranscription(false), false, SessionState::incomplete,
         "application_audio", false, false, true},
        {"transcriptionOffRequested", optionsWithTranscription(false), true, SessionState::finalized,
         "application_audio", true, true, false},
        {"transcriptionOffStillRecording", optionsWithTranscription(false), false, SessionState::paused,
         "application_audio", false, false, false},
        {"transcriptionOffVideoOnly", optionsWithTranscription(false), false, SessionState::finalized,
         "meeting_view", false, false, false},
        {"transcriptionOffUnusedMicrophone", optionsWithTranscription(false), false, SessionState::finalized,
         "mic-a", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Meeting meeting = finishedMeeting(row.options);
        meeting.state = row.state;
        // A single segment replaces the meeting's own, so its source alone decides whether there
        // is audio to transcribe.
        meeting.segments = {segmentOf(row.segmentSource, 0, 10)};
        if (row.requested) {
            meeting.postRecordingProcessing = PostRecordingProcessingRequest{Date{1}, std::nullopt};
        }
        EXPECT_EQ(PostRecordingProcessing::isEligible(meeting, true), row.eligibleOn);
        EXPECT_EQ(PostRecordingProcessing::isEligible(meeting, false), row.eligibleOff);
        EXPECT_EQ(PostRecordingProcessing::canRequest(meeting), row.canRequest);
    }
}

// One row per rule of the offer, in the order the rules are checked.
TEST(PostRecordingProcessing, Offer) {
    // The fields after the name stand in the order of offer()'s arguments, followed by the
    // expected result. An empty expected value means that nothing is shown.
    struct Row {
        const char* name;
        Meeting meeting;
        std::vector<TranscriptDocument> transcripts;
        bool hasSummary;
        std::vector<ProcessingJob> jobs;
        bool processing;
        bool summaries;
        std::optional<std::string> fingerprint;
        std::optional<Offer> expected;
    };
    // The fingerprint is stored only together with a request; without one it has no effect.
    auto meeting = [](std::optional<RecordingOptions> options = std::nullopt, bool requested = false,
                      std::optional<std::string> fingerprint = std::nullopt) {
        Meeting m = finishedMeeting(options);
        if (requested) {
            m.postRecordingProcessing = PostRecordingProcessingRequest{Date{1}, fingerprint};
        }
        return m;
    };
    Meeting recording = meeting();
    recording.state = SessionState::recording;
    Meeting videoOnly = meeting(optionsWithTranscription(false));
    videoOnly.segments = {segmentOf("meeting_view", 0, 10)};
    // Has no audio either, but transcription was not switched off. It therefore gets past the
    // earlier rules and reaches the one about a missing transcript.
    Meeting videoOnlyOn = meeting();
    videoOnlyOn.segments = videoOnly.segments;
    const Meeting plain = meeting();
    const std::string id = plain.id();
    // One request was confirmed under the fingerprint "old", the other under "current". Whether a
    // request is stale depends on the fingerprint that the row passes in.
    const Meeting requested = meeting(optionsWithTranscription(false), true, "old");
    const Meeting requestedHere = meeting(std::nullopt, true, "current");
    const auto queued = jobOf(id, ProcessingKind::transcription, ProcessingJobState::queued, "q");
    const auto failed = jobOf(id, ProcessingKind::transcription, ProcessingJobState::failed, "f");
    // Jobs count only under their own meeting's id, so rows about another meeting than plain need
    // a job made for that one.
    auto ownQueued = [&](const Meeting& m) {
        return std::vector{jobOf(m.id(), ProcessingKind::transcription, ProcessingJobState::queued, "q")};
    };
    const auto withText = std::vector{transcriptOf(id, true)};
    const auto empty = std::vector{transcriptOf(id, false)};

    std::vector<Row> rows;
    rows.push_back({"stillRecording", recording, {}, false, {}, false, true, {}, std::nullopt});
    // The first value of Offer::request follows the summaries setting, here off. The second is
    // true only where an existing transcript is to be used for a summary.
    rows.push_back({"requestableWhateverElse", meeting(optionsWithTranscription(false)), withText, true, {}, true, false, {}, Offer::request(false, false)});
    rows.push_back({"notPermittedNothingToTranscribe", videoOnly, {}, false, {}, false, true, {}, std::nullopt});
    // The queued job comes first in the list and processing is on, yet the failure wins and only
    // the failed id is handed back.
    rows.push_back({"failed", plain, {}, false, {queued, failed}, true, true, {}, Offer::failed({"f"})});
    rows.push_back({"queuedWithProcessingOn", plain, {}, false, {queued}, true, true, {}, Offer::inProgress(Progress::queued(ProcessingKind::transcription))});
    rows.push_back({"runningRequested", requestedHere, {}, false, {jobOf(requestedHere.id(), ProcessingKind::summary, ProcessingJobState::running, "r")}, false, true, "current", Offer::inProgress(Progress::running(ProcessingKind::summary))});
    // The same queued job as two rows above, but with processing off and no request stored. It is
    // not presented as progress; the user is asked instead.
    rows.push_back({"queuedButNeitherOnNorRequested", plain, {}, false, {queued}, false, true, {}, Offer::request(true, false)});
    rows.push_back({"noTranscriptNoAudio", videoOnlyOn, {}, false, {}, false, true, {}, std::nullopt});
    rows.push_back({"noTranscriptProcessingOn", plain, {}, false, {}, true, true, {}, std::nullopt});
    // No job exists yet, but the stored request is enough to show transcription as queued.
    rows.push_back({"noTranscriptRequested", requestedHere, {}, false, {}, false, false, {}, Offer::inProgress(Progress::queued(ProcessingKind::transcription))});
    rows.push_back({"noTranscriptOffer", plain, {}, false, {}, false, false, {}, Offer::request(false, false)});
    rows.push_back({"hasSummary", plain, withText, true, {}, false, true, {}, std::nullopt});
    rows.push_back({"noUtterances", plain, empty, false, {}, false, true, {}, std::nullopt});
    // The transcript belongs to another meeting, so the result equals that of noTranscriptOffer.
    rows.push_back({"foreignTranscriptIgnored", plain, {transcriptOf("other", true)}, false, {}, false, false, {}, Offer::request(false, false)});
    // With a transcript but no summary, the two settings decide: summaries off gives a note saying
    // so, both on gives nothing, and summaries on with processing off gives an offer for the
    // summary alone, as the next two rows show.
    rows.push_back({"summariesOff", plain, withText, false, {}, false, false, {}, Offer::summariesOff()});
    rows.push_back({"summariesOnProcessingOn", plain, withText, false, {}, true, true, {}, std::nullopt});
    rows.push_back({"summaryOnly", plain, withText, false, {}, false, true, {}, Offer::request(true, true)});
    // A request confirmed under other summary settings is offered again,
    // not shown as waiting for good.
    rows.push_back({"staleFingerprintQueued", requested, {}, false, ownQueued(requested), false, true, "new", Offer::request(true, false)});
    // The request holds "old" while "new" is passed in, so it counts as stale even with no job
    // waiting.
    rows.push_back({"staleFingerprintNoJobs", requested, {}, false, {}, false, true, "new", Offer::request(true, false)});
    rows.push_back({"staleFingerprintWithTranscript", requested, {transcriptOf(requested.id(), true)}, false, ownQueued(requested), false, true, "new", Offer::request(true, true)});
    // With summaries off the differing fingerprint does not matter, and the waiting job is shown
    // as progress.
    rows.push_back({"staleFingerprintSummariesOff", requested, {}, false, ownQueued(requested), false, false, "new", Offer::inProgress(Progress::queued(ProcessingKind::transcription))});
    // The counterpart of staleFingerprintQueued: the same meeting and job, but the fingerprint
    // matches the stored "old", so the request still holds.
    rows.push_back({"currentFingerprint", requested, {}, false, ownQueued(requested), false, true, "old", Offer::inProgress(Progress::queued(ProcessingKind::transcription))});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both sides are optional, so a row also fails when an offer appears where none is
        // expected.
        EXPECT_EQ(PostRecordingProcessing::offer(row.meeting, row.transcripts, row.hasSummary, row.jobs,
                                                 row.processing, row.summaries, row.fingerprint),
                  row.expected);
    }
}

} // namespace
} // namespace mirvak
