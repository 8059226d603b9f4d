/*
 * Performs palette actions on a real recorder store and checks what each one changes. A test
 * builds an action, sends it through perform with or without a review context, and then reads back
 * the store's selection, archive section, review sequence or playback request. Three meetings of
 * different ages are added before the store is made, and tests find their ids by title. Effects
 * outside the store are observed through closures in the services and the review context, or
 * through the fixture's detection object.
 */
#include "Mirvak/search-views/PaletteAction.h"
#include "tests/Mirvak/search-views/PaletteStoreFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// Actions performed against a real recorder over a temporary library.
class PaletteActionTest : public PaletteStoreFixture {
protected:
    void SetUp() override {
        // Added in neither ascending nor descending age, so the newest-first order expected later
        // cannot be mere insertion order. The offsets are in seconds: three days, one hour and one
        // day back.
        addMeeting("Oldest", -3 * 86400);
        addMeeting("Newest", -3600);
        addMeeting("Middle", -86400);
        store = makeStore();
        // A fatal failure in SetUp keeps the test body from running, which matters because the id
        // lookups need these entries.
        ASSERT_EQ(store->entries().size(), 3u);
    }
    // An unknown title gives an empty string rather than a failure, and of two equal titles the
    // first one listed wins.
    std::string idOf(const std::string& title) const {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.meeting.title() == title) {
                return entry.meeting.id();
            }
        }
        return {};
    }
    void perform(const PaletteAction& action, const PaletteReviewContext& review = {}) {
        action.perform(*store, review, services);
    }

    std::unique_ptr<RecorderStore> store;
    PaletteAction::Services services;
};

TEST_F(PaletteActionTest, OpeningAMeetingReviewsItWithTheNewestFirstSequence) {
    perform(PaletteAction::openMeeting(idOf("Middle")));
    EXPECT_EQ(store->selection(), idOf("Middle"));
    EXPECT_FALSE(store->archivePresented());
    ASSERT_TRUE(store->reviewSequence());
    std::vector<std::string> order;
    for (const auto& meeting : store->reviewSequence()->meetings) {
        order.push_back(meeting.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{idOf("Newest"), idOf("Middle"), idOf("Oldest")}));
    // The sequence is Newest, Middle, Oldest, so next from Middle moves towards the older meeting.
    const auto next = store->adjacentReviewEntry(ReviewMeetingDirection::next);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->meeting.title(), "Oldest");

    // A meeting that is no longer listed opens nothing.
    perform(PaletteAction::openMeeting("missing"));
    EXPECT_EQ(store->selection(), idOf("Middle"));
}

TEST_F(PaletteActionTest, MovingTheReviewStepsThroughTheSequence) {
    perform(PaletteAction::openMeeting(idOf("Newest")));
    perform(PaletteAction::moveReview(ReviewMeetingDirection::next));
    EXPECT_EQ(store->selection(), idOf("Middle"));
}

TEST_F(PaletteActionTest, BackToTheArchiveClearsTheSelectionAndThePlaybackRequest) {
    perform(PaletteAction::openMeeting(idOf("Newest")));
    // Set after the meeting is opened, so that the nullopt expected below is the work of
    // backToArchive and not of an empty start.
    store->setPlaybackRequest(PlaybackRequest::make(idOf("Newest"), "microphone", 12));
    perform(PaletteAction::of(PaletteAction::Kind::backToArchive));
    EXPECT_EQ(store->selection(), std::nullopt);
    EXPECT_EQ(store->playbackRequest(), std::nullopt);
    EXPECT_TRUE(store->archivePresented());
}

TEST_F(PaletteActionTest, ShowingASectionSwitchesTheArchiveUnlessRecording) {
    perform(PaletteAction::openMeeting(idOf("Newest")));
    perform(PaletteAction::showSection(ArchiveSection::of(ArchiveSection::Kind::trash)));
    EXPECT_EQ(store->archiveSection(), ArchiveSection::of(ArchiveSection::Kind::trash));
    EXPECT_TRUE(store->archivePresented());
    EXPECT_EQ(store->selection(), std::nullopt);

    // A held start reservation counts as recording.
    store->setStartReservation(store->reserveStart());
    // Stops here if the reservation did not count, because the refused section change below would
    // then prove nothing.
    ASSERT_TRUE(store->isRecording());
    perform(PaletteAction::showSection(ArchiveSection::explore(ExploreFeature::quotes)));
    EXPECT_EQ(store->archiveSection(), ArchiveSection::of(ArchiveSection::Kind::trash));
}

TEST_F(PaletteActionTest, ResumingADetectedRecordingGoesToDetection) {
    ASSERT_TRUE(detection);
    store->setCurrentDetectionID("occurrence-1");
    perform(PaletteAction::of(PaletteAction::Kind::resumeRecording));
    EXPECT_EQ(detection->resumes, 1);
}

TEST_F(PaletteActionTest, TheReviewAndApplicationActionsCallWhatTheyWereGiven) {
    bool shownAsked = false;
    bool noteBegun = false;
    PaletteReviewContext review;
    // The command says the transcript is shown, so a toggle has to call back with false. Storing
    // the negation makes the flag true only when the call came with that value.
    review.transcript = ReviewTranscriptCommand{true, [&](bool shown) { shownAsked = !shown; }, [] {}};
    review.note = ReviewNoteCommand{[&] { noteBegun = true; }};
    int settings = 0;
    int about = 0;
    services.openSettings = [&] { ++settings; };
    services.showAbout = [&] { ++about; };

    perform(PaletteAction::of(PaletteAction::Kind::toggleTranscript), review);
    EXPECT_TRUE(shownAsked) << "hidden, since it was shown";
    perform(PaletteAction::of(PaletteAction::Kind::addNoteAtPlayhead), review);
    EXPECT_FALSE(noteBegun) << "on a later turn";
    // The closure runs after perform has returned and writes to a local of this test, so the wait
    // also keeps it from running once that local is gone.
    EXPECT_TRUE(serveUntil([&] { return noteBegun; }));
    perform(PaletteAction::of(PaletteAction::Kind::openSettings));
    perform(PaletteAction::of(PaletteAction::Kind::showAbout));
    // Counters rather than flags, so a closure called twice fails too.
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(about, 1);
    // Without a review context these do nothing.
    perform(PaletteAction::of(PaletteAction::Kind::toggleTranscript));
    perform(PaletteAction::of(PaletteAction::Kind::addNoteAtPlayhead));
}

TEST_F(PaletteActionTest, ActionsCompareByKindAndTheirOwnPayload) {
    EXPECT_EQ(PaletteAction::openMeeting("a"), PaletteAction::openMeeting("a"));
    EXPECT_NE(PaletteAction::openMeeting("a"), PaletteAction::openMeeting("b"));
    // Both sides have the same kind here, so only the payload inside the section can tell them
    // apart.
    EXPECT_NE(PaletteAction::showSection(ArchiveSection::collection("a")),
              PaletteAction::showSection(ArchiveSection::collection("b")));
    EXPECT_EQ(PaletteAction::showSection(ArchiveSection::explore(ExploreFeature::people)),
              PaletteAction::showSection(ArchiveSection::explore(ExploreFeature::people)));
    EXPECT_NE(PaletteAction::moveReview(ReviewMeetingDirection::next),
              PaletteAction::moveReview(ReviewMeetingDirection::previous));
    EXPECT_NE(PaletteAction::of(PaletteAction::Kind::pauseRecording),
              PaletteAction::of(PaletteAction::Kind::resumeRecording));
}

} // namespace
} // namespace mirvak::test
