// The review screen's plain rules: the split of its two columns and the
// divider's drag, the header's texts, the leaving guard, Previous/Next,
// the clip around the playhead and the note at the playhead.
#include "Mirvak/meeting/ClipExportRequest.h"
#include "Mirvak/review/ReviewDocuments.h"
#include "Mirvak/review/ReviewHeaderFormat.h"
#include "Mirvak/review/ReviewNoteModel.h"
#include "Mirvak/review/ReviewSplitLayout.h"
#include "Mirvak/review/ReviewViewRules.h"
#include "Mirvak/review/transcript/TranscriptPaneDivider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace mirvak {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ReviewSplitLayoutTest, TheStoredWidthIsClampedAndThePaneGivesWayFirst) {
    // stored width, clamped width
    const struct {
        double stored;
        double clamped;
    } widths[] = {{100, 280}, {900, 560}, {380, 380}, {280, 280}, {560, 560}, {nan, 280}};
    for (const auto& row : widths) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(ReviewSplitLayout::clampedTranscriptWidth(row.stored), row.clamped);
    }

    // area width, transcript width, children → review column, transcript pane
    const struct {
        const char* name;
        double area;
        double transcript;
        int children;
        ReviewSplitLayout::Split split;
    } splits[] = {
        {"room for both", 720, 380, 2, {340, 380}},
        {"wide window", 1400, 380, 2, {1020, 380}},
        {"narrow: the pane gives way", 600, 380, 2, {340, 260}},
        {"narrower than the column's minimum", 300, 380, 2, {300, 0}},
        {"pane hidden", 720, 560, 1, {720, 0}},
        {"nothing", 720, 380, 0, {0, 0}},
    };
    for (const auto& row : splits) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReviewSplitLayout::split(row.area, row.transcript, ReviewSplitLayout::minimumReviewWidth,
                                           row.children),
                  row.split);
    }
}

TEST(ReviewSplitLayoutTest, DividerDragsAreMeasuredFromTheirStartAndClamped) {
    // start, horizontal translation → width
    const struct {
        double start;
        double translation;
        double width;
    } drags[] = {{380, -50, 430}, {380, 200, 280}, {380, -300, 560}, {100, -10, 280}, {900, 5, 560}};
    for (const auto& row : drags) {
        SCOPED_TRACE(std::to_string(row.start) + " " + std::to_string(row.translation));
        EXPECT_EQ(TranscriptPaneDivider::draggedWidth(row.start, row.translation), row.width);
    }
}

TEST(ReviewSplitLayoutTest, TheCompactBarStartsBelow620) {
    EXPECT_TRUE(ReviewSplitLayout::isCompact(619.5));
    EXPECT_TRUE(ReviewSplitLayout::isCompact(619));
    EXPECT_FALSE(ReviewSplitLayout::isCompact(620));
}

TEST(ReviewHeaderFormatTest, DateDurationAndSegmentsInTheLocale) {
    const ReviewHeaderFormat format("en_US", "UTC");
    EXPECT_EQ(format.date(Date{1741079107}), "Tuesday, March 4, 2025");
    // The formatter keeps its last text: another date, then the first again.
    EXPECT_EQ(format.date(Date{1741165507}), "Wednesday, March 5, 2025");
    EXPECT_EQ(format.date(Date{1741079107}), "Tuesday, March 4, 2025");
    // seconds → text (whole seconds, zero units left out)
    const struct {
        double seconds;
        const char* text;
    } durations[] = {{3725.9, "1 hr, 2 min, 5 sec"}, {0, "0 sec"}, {60, "1 min"}, {3600.4, "1 hr"}, {-3, "0 sec"}, {nan, "0 sec"}, {59.99, "59 sec"}};
    for (const auto& row : durations) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(format.duration(row.seconds), row.text);
    }
    EXPECT_EQ(format.segments(0), "0 segments");
    EXPECT_EQ(format.segments(1234), "1,234 segments");
    EXPECT_EQ(ReviewHeaderFormat("de_DE", "UTC").segments(1234), "1.234 segments");
}

TEST(ReviewViewRulesTest, LeavingNeedsCommandsAndNothingOpen) {
    // Each row breaks one condition, in the order they are checked.
    using Facts = ReviewViewRules::LeaveFacts;
    const struct {
        const char* name;
        void (*breaks)(Facts&);
    } rows[] = {
        {"commands off", [](Facts& f) { f.commandsEnabled = false; }},
        {"correction open", [](Facts& f) { f.correctionOpen = true; }},
        {"export sheet", [](Facts& f) { f.showsExport = true; }},
        {"moment editor", [](Facts& f) { f.showsMomentEditor = true; }},
        {"note draft", [](Facts& f) { f.noteDraftOpen = true; }},
        {"subtitle export", [](Facts& f) { f.subtitleExporting = true; }},
        {"note recovery", [](Facts& f) { f.showsNoteRecovery = true; }},
        {"composer busy", [](Facts& f) { f.composerBusy = true; }},
    };
    EXPECT_TRUE(ReviewViewRules::canLeaveMeeting(Facts{}));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Facts facts;
        row.breaks(facts);
        EXPECT_FALSE(ReviewViewRules::canLeaveMeeting(facts));
    }
}

TEST(ReviewViewRulesTest, PreviousAndNextNameTheirNeighbourOrSayThereIsNone) {
    using Button = ReviewViewRules::NavigationButton;
    const auto previous = ReviewMeetingDirection::previous;
    const auto next = ReviewMeetingDirection::next;
    EXPECT_EQ(ReviewViewRules::navigationButton(previous, "Design review", true),
              (Button{true, "Previous meeting: Design review"}));
    EXPECT_EQ(ReviewViewRules::navigationButton(next, "Standup", true), (Button{true, "Next meeting: Standup"}));
    EXPECT_EQ(ReviewViewRules::navigationButton(previous, std::nullopt, true),
              (Button{false, "No previous meeting in this list"}));
    EXPECT_EQ(ReviewViewRules::navigationButton(next, std::nullopt, true),
              (Button{false, "No next meeting in this list"}));
    EXPECT_EQ(ReviewViewRules::navigationButton(next, "Standup", false), (Button{false, "Next meeting: Standup"}))
        << "a neighbour that may not be reached yet keeps its name";
}

TEST(ReviewViewRulesTest, NotesAndClipsNeedAFinishedMeeting) {
    for (SessionState state : allSessionStates) {
        SCOPED_TRACE(std::string(toString(state)));
        const bool finished = state == SessionState::finalized || state == SessionState::incomplete;
        EXPECT_EQ(ReviewViewRules::canAddNoteAtPlayhead(true, true, false, state), finished);
    }
    EXPECT_FALSE(ReviewViewRules::canAddNoteAtPlayhead(false, true, false, SessionState::finalized));
    EXPECT_FALSE(ReviewViewRules::canAddNoteAtPlayhead(true, false, false, SessionState::finalized));
    EXPECT_FALSE(ReviewViewRules::canAddNoteAtPlayhead(true, true, true, SessionState::finalized));
    EXPECT_TRUE(ReviewViewRules::playbackReady(false, false, true));
    EXPECT_FALSE(ReviewViewRules::playbackReady(true, false, true));
    EXPECT_FALSE(ReviewViewRules::playbackReady(false, true, true));
    EXPECT_FALSE(ReviewViewRules::playbackReady(false, false, false));
}

TEST(ClipExportRequestTest, TheMinuteAroundThePlayheadStaysInsideTheRecording) {
    // playhead, duration → range
    const struct {
        const char* name;
        double playhead;
        double duration;
        ClipTimeRange range;
    } rows[] = {
        // The planner keeps the minute whole near the start (not 0–40 s).
        {"near the start", 10, 300, {0, 60}},
        {"in the middle", 150, 300, {120, 180}},
        {"at the very end", 300, 300, {240, 300}},
        {"not a number", nan, 300, {0, 60}},
        {"negative", -5, 300, {0, 60}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ClipExportRequest request = ClipExportRequest::aroundPlayhead(row.playhead, row.duration);
        EXPECT_EQ(request.range, row.range);
    }
    EXPECT_EQ(ClipExportRequest::aroundPlayhead(75, 300).context, "Around the playhead at 1:15");
    EXPECT_NE(ClipExportRequest::aroundPlayhead(75, 300).id, ClipExportRequest::aroundPlayhead(75, 300).id);
}

TEST(ClipExportRequestTest, AMarkedMomentClipRunsFromFifteenSecondsBeforeToFortyFiveAfter) {
    // offset, duration → range
    const struct {
        const char* name;
        double offset;
        double duration;
        ClipTimeRange range;
    } rows[] = {
        {"in the middle", 65, 300, {50, 110}},
        {"near the start", 5, 300, {0, 60}},
        {"near the end", 290, 300, {240, 300}},
        {"a recording shorter than the clip", 10, 40, {0, 40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClipExportRequest::markedMoment({"m", row.offset, "", ""}, row.duration).range, row.range);
    }
    EXPECT_EQ(ClipExportRequest::markedMoment({"m", 65, "Launch", ""}, 300).context, "Marked moment at 1:05");
}

TEST(ReviewNoteModelTest, StartsAtThePlayheadInTheOrderOfTheChecks) {
    // state, ready, position → problem (none: a draft at the position)
    const struct {
        const char* name;
        SessionState state;
        bool ready;
        std::optional<double> position;
        std::optional<std::string> problem;
    } rows[] = {
        {"recording beats not ready", SessionState::recording, false, 10.0, ReviewNoteModel::notFinishedProblem},
        {"paused", SessionState::paused, true, 10.0, ReviewNoteModel::notFinishedProblem},
        {"not ready", SessionState::finalized, false, 10.0, ReviewNoteModel::notReadyProblem},
        {"at 0", SessionState::finalized, true, 0.0, std::nullopt},
        {"at the limit", SessionState::incomplete, true, 315'576'000.0, std::nullopt},
        {"a hair beyond", SessionState::finalized, true, std::nextafter(315'576'000.0, 1e12),
         ReviewNoteModel::positionProblem},
        {"indefinite", SessionState::finalized, true, std::nullopt, ReviewNoteModel::positionProblem},
        {"not a number", SessionState::finalized, true, nan, ReviewNoteModel::positionProblem},
        {"negative", SessionState::finalized, true, -0.5, ReviewNoteModel::positionProblem},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewNoteModel model;
        int reads = 0;
        model.beginAtPlayhead(row.state, row.ready, [&] {
            ++reads;
            return row.position;
        });
        EXPECT_EQ(model.problem(), row.problem);
        EXPECT_EQ(model.draft().has_value(), !row.problem.has_value());
        if (model.draft()) {
            EXPECT_EQ(model.draft()->offset, *row.position);
            EXPECT_EQ(model.draft()->title, "");
            EXPECT_EQ(model.draft()->note, "");
        }
        const bool positionRead = row.state != SessionState::recording && row.state != SessionState::paused && row.ready;
        EXPECT_EQ(reads, positionRead ? 1 : 0) << "the position is read once, and only when ready";
    }
}

TEST(ReviewNoteModelTest, StartsAtAPassageAndAnOpenDraftBlocksBoth) {
    for (double start : {nan, -1.0, 315'576'000.5}) {
        SCOPED_TRACE(start);
        ReviewNoteModel model;
        model.begin(SessionState::finalized, start);
        EXPECT_EQ(model.problem(), ReviewNoteModel::passageProblem);
        EXPECT_FALSE(model.draft());
    }

    ReviewNoteModel model;
    model.begin(SessionState::recording, 3);
    EXPECT_EQ(model.problem(), ReviewNoteModel::notFinishedProblem);
    model.begin(SessionState::finalized, 3);
    EXPECT_FALSE(model.problem()) << "success clears the problem";
    const MomentMarker first = *model.draft();
    model.begin(SessionState::finalized, 9);
    model.beginAtPlayhead(SessionState::recording, true, [] { return 1.0; });
    EXPECT_EQ(model.draft(), first) << "an open draft changes nothing";
    EXPECT_FALSE(model.problem());

    model.setDraft(std::nullopt);
    model.beginAtPlayhead(SessionState::finalized, true, [] { return 3.0; });
    ASSERT_TRUE(model.draft());
    EXPECT_NE(model.draft()->id, first.id) << "each draft is new";
    EXPECT_EQ(model.draft()->id.size(), 36u);
}

TEST(ReviewDocumentsTest, TheSelectionFollowsTheNewestRevisionOfItsTrack) {
    const auto revision = [](const std::string& id, const std::string& source) {
        TranscriptDocument document;
        document.id = id;
        document.sourceID = source;
        return document;
    };
    const auto review = [](std::vector<TranscriptDocument> transcripts) {
        DerivedArtifactReview result;
        result.validTranscripts = std::move(transcripts);
        return result;
    };
    const TranscriptDocument micFirst = revision("mic-1", "microphone");
    const TranscriptDocument appFirst = revision("app-1", "application_audio");
    const TranscriptDocument micSpeakers = revision("mic-2", "microphone");
    const TranscriptDocument appSpeakers = revision("app-2", "application_audio");
    TranscriptDocument micSpoken = revision("mic-said", "microphone");
    micSpoken.utterances.push_back(TranscriptUtterance{});

    // selected before, revisions of the next load → selected after
    const struct {
        const char* name;
        std::string before;
        std::vector<TranscriptDocument> first;
        std::vector<TranscriptDocument> next;
        std::string after;
    } rows[] = {
        {"opening picks the newest", "", {}, {micFirst, appFirst}, "app-1"},
        {"the newest of its track moves on", "mic-1", {micFirst, appFirst}, {micFirst, appFirst, micSpeakers}, "mic-2"},
        {"another track's new revision leaves it", "mic-1", {micFirst, appFirst}, {micFirst, appFirst, appSpeakers}, "mic-1"},
        {"an earlier revision picked by hand stays", "mic-1", {micFirst, appFirst, micSpeakers}, {micFirst, appFirst, micSpeakers, appSpeakers}, "mic-1"},
        {"a vanished selection falls back to the newest", "mic-2", {micFirst, micSpeakers}, {appFirst}, "app-1"},
        {"opening passes over a newer track where nobody spoke", "", {}, {micSpoken, appFirst}, "mic-said"},
        {"a vanished selection falls back to the newest with speech", "mic-2", {micFirst, micSpeakers}, {micSpoken, appFirst}, "mic-said"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewDocuments documents;
        documents.apply(review(row.first));
        if (!row.before.empty()) {
            documents.selectedTranscriptID = row.before;
        }
        documents.apply(review(row.next));
        EXPECT_EQ(documents.selectedTranscriptID, row.after);
    }
}

TEST(ReviewDocumentsTest, MeetingWideSummariesLeaveOutSpeakerSummaries) {
    ReviewDocuments documents;
    SummaryDocument meeting;
    meeting.id = "whole";
    SummaryDocument speaker;
    speaker.id = "one-speaker";
    speaker.speakerProfileID = "p";
    documents.summaries = {speaker, meeting};
    ASSERT_EQ(documents.meetingWideSummaries().size(), 1u);
    EXPECT_EQ(documents.meetingWideSummaries().front().id, "whole");
}

} // namespace
} // namespace mirvak
