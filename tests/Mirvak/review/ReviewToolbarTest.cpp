// What a review screen hands its window for the toolbar and the menu
// commands: the toolbar record's equality and combination, when the screen
// republishes it, the clip around the playhead it asks for, and the
// meeting, transcript and note commands with the note shortcut.
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/ReviewNoteModel.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewToolbarContext.h"
#include "Mirvak/review/ReviewToolbarPreference.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/review/ReviewFixtures.h"
#include "tests/Mirvak/review/ScriptedPlayback.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

// A playhead that is not a number. Ordering comparisons with it are false, so a plain range check
// can let it through; the clip table below expects it to count as 0 and give the range 0 to 60.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The time function captures its number by value, so the link can be copied and called after this
// helper returns. Two links of one meeting built with 12 and 99 differ just in what that function
// answers, which the equality table relies on.
ReviewDeepLinkAction linkOf(const ArchiveEntry& entry, double time) {
    ReviewDeepLinkAction link;
    link.meetingID = entry.id();
    link.meetingTitle = entry.meeting.title();
    link.currentTime = [time] { return std::optional(time); };
    return link;
}

// --- The record's equality and combination -----------------------------------------

TEST(ReviewToolbarContextTest, EqualityLooksOnlyAtWhatTheControlsShow) {
    ScriptedPlayback player;
    ScriptedPlayback otherPlayer;
    const ArchiveEntry meeting = reviewEntry("Weekly planning");
    // Every row starts from a fresh copy of this record. Its fields hold values that a row can
    // turn around: readiness from true to false, revision from 4 to 5, a link that can be taken
    // away.
    ReviewToolbarContext base(meeting);
    base.player = &player;
    base.canExportClip = true;
    base.playbackReady = true;
    base.revision = 4;
    base.link = linkOf(meeting, 12);

    // change applied to a copy of the base → still equal
    const struct {
        const char* name;
        std::function<void(ReviewToolbarContext&)> change;
        // False where the change must show. A second entry with the same title counts as another
        // meeting, while state, segments and folder do not count by themselves: clip readiness is
        // a field of its own, and the rows that alter state or segments leave it alone. The
        // functions inside two links cannot be compared, so a link that reads another time is
        // still equal.
        bool equal;
    } rows[] = {
        {"the same record", [](ReviewToolbarContext&) {}, true},
        {"another meeting", [](ReviewToolbarContext& c) { c.entry = reviewEntry("Weekly planning"); }, false},
        {"renamed", [](ReviewToolbarContext& c) { c.entry.meeting = c.entry.meeting.withTitle("Quarterly planning"); }, false},
        {"another player", [&](ReviewToolbarContext& c) { c.player = &otherPlayer; }, false},
        {"clip readiness", [](ReviewToolbarContext& c) { c.canExportClip = false; }, false},
        {"a new revision", [](ReviewToolbarContext& c) { c.revision = 5; }, false},
        {"playback readiness", [](ReviewToolbarContext& c) { c.playbackReady = false; }, false},
        {"no link", [](ReviewToolbarContext& c) { c.link.reset(); }, false},
        {"a link reading another time", [&](ReviewToolbarContext& c) { c.link = linkOf(meeting, 99); }, true},
        {"another state, same clip readiness",
         [](ReviewToolbarContext& c) { c.entry.meeting.state = SessionState::incomplete; }, true},
        {"other segments", [](ReviewToolbarContext& c) { c.entry.meeting.segments.pop_back(); }, true},
        {"another folder", [](ReviewToolbarContext& c) { c.entry.directory = "/elsewhere"; }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewToolbarContext changed = base;
        row.change(changed);
        EXPECT_EQ(changed == base, row.equal);
        EXPECT_EQ(base == changed, row.equal);
    }
}

// The static reduce takes the value so far and the next one: a then b gives b, a then nothing
// gives a. The object applies the same rule to records kept per publisher, so when the later
// publisher's record goes, the earlier one comes back instead of leaving a gap.
TEST(ReviewToolbarPreferenceTest, TheLastPresentValueWinsAndAnAbsentOneNeverErases) {
    const ReviewToolbarContext a(reviewEntry("A"));
    const ReviewToolbarContext b(reviewEntry("B"));
    using P = ReviewToolbarPreference;
    EXPECT_FALSE(P::reduce(std::nullopt, std::nullopt));
    EXPECT_EQ(P::reduce(std::nullopt, a), a);
    EXPECT_EQ(P::reduce(a, b), b);
    EXPECT_EQ(P::reduce(a, std::nullopt), a);

    QObject first;
    QObject second;
    QObject silent;
    P preference;
    QSignalSpy changes(&preference, &P::changed);
    preference.publish(&first, a);
    preference.publish(&second, b);
    EXPECT_EQ(preference.value(), b) << "the later publisher wins";
    preference.publish(&silent, std::nullopt);
    EXPECT_EQ(preference.value(), b) << "a publisher of nothing erases nothing";
    preference.publish(&second, std::nullopt);
    EXPECT_EQ(preference.value(), a) << "the earlier record shows again";
    const int before = changes.count();
    preference.publish(&first, a);
    EXPECT_EQ(changes.count(), before) << "an equal record is no change";
    preference.withdraw(&first);
    EXPECT_FALSE(preference.value()) << "with every record gone, none";
    EXPECT_EQ(changes.count(), before + 1);
}

// --- What the review screen publishes ------------------------------------------------

class ReviewToolbarTest : public testing::Test {
protected:
    // Keeps a raw pointer to the scripted player before ownership moves into the view. The spy is
    // attached before arrive, so what is published on arrival is counted too. A second call
    // replaces the view and its player, so references and the pointer from an earlier call must
    // not be used after it.
    ReviewView& make(ArchiveEntry entry, bool commandsEnabled = true) {
        auto scripted = std::make_unique<ScriptedPlayback>();
        playback = scripted.get();
        ReviewView::Inputs inputs(std::move(entry));
        inputs.commandsEnabled = commandsEnabled;
        view = std::make_unique<ReviewView>(std::move(inputs), std::move(scripted), settings, nullptr,
                                            ReviewView::Loaders{});
        spy = std::make_unique<QSignalSpy>(view.get(), &ReviewView::toolbarContextChanged);
        view->arrive();
        return *view;
    }
    // In a window with its registry of focused values.
    ReviewView& inWindow(ArchiveEntry entry, bool commandsEnabled = true) {
        window = std::make_unique<QWidget>();
        // The registry and the undo stack are children of the window and exist before the review
        // is placed in it, because the review's commands are published to the one and carry the
        // other. Both raw pointers end with the window.
        focused = new FocusedValues(window.get());
        undo = new QUndoStack(window.get());
        ReviewView& review = make(std::move(entry), commandsEnabled);
        // From here the review has two owners, the unique pointer and its Qt parent. The view has
        // to be destroyed first, since its destructor takes it out of the window's children. A
        // window destroyed first would delete the review and leave the unique pointer with a dead
        // object.
        review.setParent(window.get());
        window->show();
        return review;
    }
    // The player holds a ready item at `time`.
    void ready(double time) {
        playback->time = time;
        playback->take(1, true);
    }

    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
    ReviewSettings settings{defaults};
    ScriptedPlayback* playback = nullptr;
    std::unique_ptr<QWidget> window;
    FocusedValues* focused = nullptr;
    QUndoStack* undo = nullptr;
    // Declared after the window and so destroyed before it, as the double ownership made by
    // inWindow requires.
    std::unique_ptr<ReviewView> view;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(ReviewToolbarTest, TheRecordIsRepublishedOnlyWhenItChangesAndWithdrawnWhenTheScreenLeaves) {
    const ArchiveEntry meeting = reviewEntry("Weekly planning");
    ReviewView& review = make(meeting);
    ASSERT_TRUE(review.toolbarContext());
    EXPECT_EQ(review.toolbarContext()->entry.id(), meeting.id());
    EXPECT_EQ(review.toolbarContext()->player.data(), playback);
    EXPECT_TRUE(review.toolbarContext()->canExportClip);
    EXPECT_FALSE(review.toolbarContext()->playbackReady) << "no item yet";
    EXPECT_TRUE(review.toolbarContext()->link) << "the review's link action rides along";

    ready(10);
    EXPECT_TRUE(review.toolbarContext()->playbackReady);
    // Baseline for the rest of the test, whose later counts are differences from it: a rename adds
    // one, a revision a second, leaving a third. The 59 ticks that follow move the time from 11 to
    // 69 and must add nothing, since the playhead time is not part of the record's equality.
    const int afterReady = spy->count();
    for (int second = 11; second < 70; ++second) {
        playback->time = second;
        emit playback->changed();
    }
    EXPECT_EQ(spy->count(), afterReady) << "a playing review does not touch the toolbar";

    ReviewView::Inputs renamed = review.inputs();
    renamed.entry.meeting = renamed.entry.meeting.withTitle("Quarterly planning");
    review.setInputs(renamed);
    ASSERT_EQ(spy->count(), afterReady + 1) << "a rename republishes";
    EXPECT_EQ(review.toolbarContext()->entry.meeting.title(), "Quarterly planning");

    ReviewView::Inputs revised = review.inputs();
    revised.artifactRevision = 3;
    review.setInputs(revised);
    EXPECT_EQ(spy->count(), afterReady + 2) << "a new revision republishes";

    review.leave();
    ASSERT_EQ(spy->count(), afterReady + 3);
    EXPECT_FALSE(spy->last().at(0).value<std::optional<ReviewToolbarContext>>()) << "withdrawn";
    EXPECT_FALSE(review.toolbarContext());
}

TEST_F(ReviewToolbarTest, PlaybackIsReadyOnlyWithoutLoadOrError) {
    // loading, failed → playbackReady with a ready item
    const struct {
        const char* name;
        bool loading;
        bool failed;
        bool ready;
    } rows[] = {
        {"ready", false, false, true},
        {"loading", true, false, false},
        {"failed", false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewView& review = make(reviewEntry("Planning"));
        // Loading and failure are plain fields, written before ready hands over the item, so the
        // screen weighs them together with an item that is ready. The item's readiness alone must
        // not make the record ready.
        playback->loading = row.loading;
        if (row.failed) {
            playback->failure = "Playback could not be assembled: gone";
        }
        ready(5);
        EXPECT_EQ(review.toolbarContext()->playbackReady, row.ready);
        view.reset();
    }
}

TEST_F(ReviewToolbarTest, AClipCanBeCutOnlyFromAFinishedMeetingWithSegments) {
    // state, segments → canExportClip, in the record and the meeting command
    const struct {
        const char* name;
        SessionState state;
        int segments;
        bool clip;
    } rows[] = {
        {"finalized", SessionState::finalized, 3, true},
        {"incomplete", SessionState::incomplete, 1, true},
        {"recording", SessionState::recording, 3, false},
        {"paused", SessionState::paused, 3, false},
        {"finished without segments", SessionState::finalized, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewView& review = inWindow(reviewEntry("Planning", 300, row.segments, true, row.state));
        ready(30);
        EXPECT_EQ(review.toolbarContext()->canExportClip, row.clip);
        ASSERT_TRUE(focused->value(ReviewKeys::meeting));
        EXPECT_EQ(focused->value(ReviewKeys::meeting)->canExportClip, row.clip);
        // The note command depends on the state alone, not on the segments. The finalized meeting
        // without segments therefore offers a note but no clip, the one row in which the two
        // answers differ.
        const bool finished = row.state == SessionState::finalized || row.state == SessionState::incomplete;
        EXPECT_EQ(focused->value(ReviewKeys::note).has_value(), finished)
            << "no note while the meeting records";
        // The view goes before the window. The next row's inWindow replaces the window first, and
        // would otherwise delete the old review as its child while the unique pointer still holds
        // it.
        view.reset();
        window.reset();
    }
}

TEST_F(ReviewToolbarTest, TheClipAroundThePlayheadIsTheMinuteInsideTheRecording) {
    // playhead, recorded extent → range, context text
    const struct {
        const char* name;
        std::optional<double> playhead;
        double duration;
        // The range is a minute, 30 seconds to either side, and is moved instead of shortened at
        // an edge: playhead 1790 of 1800 would give 1760 to 1820 and becomes 1740 to 1800. A
        // recording of less than a minute gives its whole length, such as 0 to 45.
        ClipTimeRange range;
        const char* context;
    } rows[] = {
        {"near the start", 10, 1800, {0, 60}, "Around the playhead at 0:10"},
        {"near the end", 1790, 1800, {1740, 1800}, "Around the playhead at 29:50"},
        {"in the middle", 600, 1800, {570, 630}, "Around the playhead at 10:00"},
        {"a short recording", 30, 45, {0, 45}, "Around the playhead at 0:30"},
        {"a short recording, playhead past it", 200, 45, {0, 45}, "Around the playhead at 3:20"},
        {"not a number", nan, 1800, {0, 60}, "Around the playhead at 0:00"},
        {"no time at all", std::nullopt, 1800, {0, 60}, "Around the playhead at 0:00"},
        {"past the hour", 3725.4, 7200, {3695.4, 3755.4}, "Around the playhead at 1:02:05"},
        {"a zero-length recording", 0, 0, {0, 0}, "Around the playhead at 0:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewView& review = make(reviewEntry("Planning", row.duration, 1));
        // The time is written without a signal, so the range has to come from the player as it is
        // at the call. The text uses the playhead itself and not the limited range: 200 in a
        // recording of 45 seconds reads 3:20, and 3725.4 reads 1:02:05 with the fraction cut.
        playback->time = row.playhead;
        const ClipExportRequest request = review.toolbarContext()->clipAroundPlayhead();
        EXPECT_NEAR(request.range.start, row.range.start, 1e-9);
        EXPECT_NEAR(request.range.end, row.range.end, 1e-9);
        EXPECT_EQ(request.context, row.context);
        view.reset();
    }
}

TEST_F(ReviewToolbarTest, TheRecordsBindingsWriteIntoItsReviewAndAStaleRecordActsOnNothing) {
    ReviewView& review = make(reviewEntry("Planning"));
    ready(600);
    // A copy by value, like one a toolbar may still hold when its review has gone. The checks
    // after the reset depend on it, as a reference into the view would be dead by then.
    const ReviewToolbarContext context = *review.toolbarContext();
    context.setShowsExport(true);
    EXPECT_TRUE(review.showsExport());
    const ClipExportRequest first = context.clipAroundPlayhead();
    const ClipExportRequest second = context.clipAroundPlayhead();
    EXPECT_NE(first.id, second.id) << "every press is a new request";
    context.setClipRequest(first);
    EXPECT_EQ(review.clipRequest(), first);

    view.reset();
    context.setShowsExport(true);
    context.setClipRequest(second);
    EXPECT_EQ(context.clipAroundPlayhead().range, (ClipTimeRange{0, 60})) << "no player: the playhead counts as 0";
    ASSERT_TRUE(context.link);
    EXPECT_EQ(context.link->now(), std::nullopt) << "a link of a review that went reads no time";
}

// --- Menu commands and the note shortcut --------------------------------------------

TEST_F(ReviewToolbarTest, WithCommandsDisabledNothingIsPublished) {
    ReviewView& review = inWindow(reviewEntry("Planning"), false);
    ready(30);
    EXPECT_FALSE(focused->value(ReviewKeys::meeting));
    EXPECT_FALSE(focused->value(ReviewKeys::transcript));
    EXPECT_FALSE(focused->value(ReviewKeys::note));
    EXPECT_FALSE(focused->value(ReviewKeys::deepLink));

    ReviewView::Inputs enabled = review.inputs();
    enabled.commandsEnabled = true;
    review.setInputs(enabled);
    ASSERT_TRUE(focused->value(ReviewKeys::meeting));
    EXPECT_EQ(focused->value(ReviewKeys::meeting)->entry.id(), review.inputs().entry.id());
    EXPECT_EQ(focused->value(ReviewKeys::meeting)->undoManager.data(), undo) << "the window's undo stack";
    EXPECT_TRUE(focused->value(ReviewKeys::transcript));
    EXPECT_TRUE(focused->value(ReviewKeys::note));
    EXPECT_TRUE(focused->value(ReviewKeys::deepLink));

    enabled.commandsEnabled = false;
    review.setInputs(enabled);
    EXPECT_FALSE(focused->value(ReviewKeys::meeting)) << "withdrawn again";
    EXPECT_FALSE(focused->value(ReviewKeys::transcript));
}

TEST_F(ReviewToolbarTest, TheMeetingCommandOpensTheExportSheetAndTheClipAroundThePlayhead) {
    ReviewView& review = inWindow(reviewEntry("Planning", 1800, 3));
    ready(10);
    ASSERT_TRUE(focused->value(ReviewKeys::meeting));
    const ReviewMeetingCommand command = *focused->value(ReviewKeys::meeting);
    command.exportMeeting();
    EXPECT_TRUE(review.showsExport());
    command.exportClip();
    ASSERT_TRUE(review.clipRequest());
    EXPECT_EQ(review.clipRequest()->range, (ClipTimeRange{0, 60}));
    EXPECT_EQ(review.clipRequest()->context, "Around the playhead at 0:10");
    const Uuid firstID = review.clipRequest()->id;
    command.exportClip();
    EXPECT_NE(review.clipRequest()->id, firstID);
}

TEST_F(ReviewToolbarTest, RevealFindShowsTheHiddenPaneWithItsFieldFocusedAndHidingDropsThat) {
    ReviewView& review = inWindow(reviewEntry("Planning"));
    settings.setShowsTranscript(false);
    ASSERT_TRUE(focused->value(ReviewKeys::transcript));
    EXPECT_FALSE(focused->value(ReviewKeys::transcript)->isShown);
    // Copied, as the menus do: running it republishes the command.
    const ReviewTranscriptCommand hidden = *focused->value(ReviewKeys::transcript);
    hidden.revealFind();
    EXPECT_TRUE(review.showsTranscript());
    EXPECT_TRUE(review.focusesFindOnReveal());
    EXPECT_TRUE(focused->value(ReviewKeys::transcript)->isShown) << "republished as shown";
    // Taken from the registry again, since the first copy was made while the pane was hidden.
    // Hiding has to clear the find focus as well, or it would still be pending when the pane opens
    // the next time.
    const ReviewTranscriptCommand shown = *focused->value(ReviewKeys::transcript);
    shown.setShown(false);
    EXPECT_FALSE(review.showsTranscript());
    EXPECT_FALSE(review.focusesFindOnReveal());
}

TEST_F(ReviewToolbarTest, APendingNoteWithdrawsTheNoteCommandAndTheShortcutDoesNothing) {
    ReviewView& review = inWindow(reviewEntry("Planning"));
    ready(42);
    // The shortcut is answered in the active window alone, so the test waits for the activation.
    // Without the wait, the draft expected at 42 in the last step could be missing just because
    // the window system was slow.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(focused->value(ReviewKeys::note));
    review.noteModel().begin(SessionState::finalized, 5);
    EXPECT_FALSE(focused->value(ReviewKeys::note));
    review.noteAtPlayheadRequested();
    ASSERT_TRUE(review.noteModel().draft());
    EXPECT_EQ(review.noteModel().draft()->offset, 5) << "the pending note stays as it was";

    review.noteModel().setDraft(std::nullopt);
    review.noteAtPlayheadRequested();
    ASSERT_TRUE(review.noteModel().draft());
    EXPECT_EQ(review.noteModel().draft()->offset, 42) << "in the active window it begins at the playhead";
}

TEST_F(ReviewToolbarTest, TheShortcutIsAnsweredOnlyInTheActiveWindow) {
    ReviewView& background = inWindow(reviewEntry("Planning"));
    ready(42);
    // A second top-level window takes the activation away. The meeting is finished and the player
    // ready at 42, so the inactive window is the one reason left for the missing draft.
    QWidget front;
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    background.noteAtPlayheadRequested();
    EXPECT_FALSE(background.noteModel().draft());
}

TEST_F(ReviewToolbarTest, TheLinkCarriesNoTimeWhileTheItemLoads) {
    ReviewView& review = inWindow(reviewEntry("Planning"));
    playback->time = 30;
    // An item is there but not ready. The player already reports 30, yet both links must answer
    // with no time; the same call gives 30 once item 1 turns ready, because the time is worked out
    // at each call and not stored in the link.
    playback->take(1, false);
    ASSERT_TRUE(focused->value(ReviewKeys::deepLink));
    EXPECT_EQ(focused->value(ReviewKeys::deepLink)->now(), std::nullopt);
    EXPECT_EQ(review.toolbarContext()->link->now(), std::nullopt);
    playback->setReady(1, true);
    EXPECT_EQ(focused->value(ReviewKeys::deepLink)->now(), 30);
    EXPECT_EQ(review.toolbarContext()->link->now(), 30);
}

} // namespace
} // namespace mirvak::test
