// The moment row, its menu, the context card, the play button and the
// meeting link over a real recorder whose clip player plays scripted
// players: what they show, what their clicks do to the recorder and the
// clip player, and pictures of them.

#include "Mirvak/explore-views/ExploreContextView.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentMenu.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExplorePlayButton.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

using State = ExploreClipPlayer::State;

class ExploreMomentViewsTest : public ExploreViewsFixture {};

// Walks one button through idle, loading and playing, and then through a recording that disables
// it. The scripted clip player holds each step until the test releases it, so loading can be
// observed.
TEST_F(ExploreMomentViewsTest, ThePlayButtonFollowsTheClipAndTheRecording) {
    const ExploreMoment moment = momentOf(weeklyID, "Weekly sync", 42);
    ExplorePlayButton button(*store, moment, true);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.state(), State::idle);
    EXPECT_EQ(button.toolTip(), "Play this moment (0:42)");
    EXPECT_EQ(button.accessibleName(), "Play 0:42");
    EXPECT_FALSE(button.icon().isNull());

    button.click();
    EXPECT_EQ(button.state(), State::loading);
    EXPECT_TRUE(button.spinner()->isVisibleTo(&button));
    EXPECT_EQ(button.toolTip(), "Play this moment (0:42)") << "loading uses the play texts";
    clips.finish(0);
    // The player is not there as soon as the build finishes, so the event loop has to run until it
    // is. The clip counts as playing only after the seek has completed.
    ASSERT_TRUE(serveUntil([&] { return !clips.players.empty(); }));
    clips.players.back()->completeSeek();
    EXPECT_EQ(button.state(), State::playing);
    EXPECT_FALSE(button.spinner()->isVisibleTo(&button));
    EXPECT_EQ(button.toolTip(), "Stop");
    EXPECT_EQ(button.accessibleName(), "Stop");

    // While recording the button is disabled; the clip still stops.
    store->setStartReservation(store->reserveStart());
    ASSERT_TRUE(store->isRecording());
    EXPECT_FALSE(button.isEnabled());
    // A disabled button takes no clicks, so the clip is stopped through the clip player itself.
    player().toggle(moment, nullptr, true);
    EXPECT_EQ(button.state(), State::idle);
    store->setStartReservation(std::nullopt);
    EXPECT_TRUE(button.isEnabled());

    // A moment with no place in the recording cannot be played.
    ExploreMoment placeless = momentOf(weeklyID, "Weekly sync", 0);
    // The empty source is what disables the button. Offset 0 alone does not prevent playing, as
    // the menu test plays a moment there.
    placeless.sourceID = {};
    EXPECT_FALSE(ExplorePlayButton(*store, placeless, false).isEnabled());
}

TEST_F(ExploreMomentViewsTest, APressForAMeetingNoLongerListedDoesNothing) {
    // The button does not know that the meeting is gone until it is pressed. The press then starts
    // no build and reports no problem.
    ExplorePlayButton button(*store, momentOf("gone", "Gone", 12), true);
    button.click();
    EXPECT_EQ(button.state(), State::idle);
    EXPECT_TRUE(clips.builds.empty());
    EXPECT_EQ(player().problem(), std::nullopt);
}

TEST_F(ExploreMomentViewsTest, TheRowsCaptionNamesBadgeSpeakerMeetingDayAndTimestamp) {
    const ExploreMoment moment = momentOf(weeklyID, "Weekly sync", 125, "Ana");
    ExploreMomentRow::Options options;
    options.badge = "Decision";
    options.showsMeeting = true;
    ExploreMomentRow row(theme, *store, moment, options);
    // The order is fixed: badge, speaker, meeting, day, timestamp. 125 seconds read as 2:05.
    EXPECT_EQ(row.captionTexts(), (QStringList{"Decision", "Ana", "Weekly sync", "Mar 4, 2025", "2:05"}));
    EXPECT_EQ(row.badgeTint(), Theme::toQColor(theme.accent())) << "no tint: the theme's accent";
    // The spoken text comes first, then the captions in their visible order, joined with commas.
    EXPECT_EQ(row.accessibleName(), QString::fromStdString(moment.text) + ", Decision, Ana, Weekly sync, Mar 4, 2025, 2:05");
    EXPECT_TRUE(qobject_cast<QLabel*>(row.textView())) << "no line limit: a selectable label that wraps";

    // The dark appearance's accent for the badge; a tint of its own wins.
    const Theme dark{Theme::Selection::sunset, Theme::Scheme::dark, false};
    ExploreMomentRow darkRow(dark, *store, moment, options);
    EXPECT_EQ(darkRow.badgeTint(), Theme::toQColor(dark.accent()));
    EXPECT_NE(Theme::toQColor(dark.accent()), Theme::toQColor(theme.accent()));
    options.badgeTint = QColor(Qt::red);
    EXPECT_EQ(ExploreMomentRow(theme, *store, moment, options).badgeTint(), QColor(Qt::red));

    // At offset 0 no timestamp; without a speaker, badge or meeting no
    // caption line at all.
    ExploreMomentRow bare(theme, *store, momentOf(weeklyID, "Weekly sync", 0), {});
    EXPECT_TRUE(bare.captionTexts().isEmpty());
    EXPECT_EQ(bare.captionView(), nullptr);
    EXPECT_EQ(bare.badgeTint(), std::nullopt);
    // A timestamp alone is enough to bring the caption line back: 61 seconds read as 1:01.
    ExploreMomentRow timed(theme, *store, momentOf(weeklyID, "Weekly sync", 61), {});
    EXPECT_EQ(timed.captionTexts(), QStringList{"1:01"});
}

TEST_F(ExploreMomentViewsTest, ADoubleClickOpensTheMomentInItsMeeting) {
    const ExploreMoment moment = momentOf(weeklyID, "Weekly sync", 95);
    // Something must be playing first, or the check that the clip stops would prove nothing.
    play(momentOf(weeklyID, "Weekly sync", 10));
    ExploreMomentRow row(theme, *store, moment, {});
    row.resize(500, row.sizeHint().height());
    QTest::mouseDClick(&row, Qt::LeftButton, {}, QPoint(300, row.height() / 2));
    EXPECT_EQ(store->selection(), weeklyID);
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->meetingID, weeklyID);
    EXPECT_EQ(store->playbackRequest()->sourceID, "microphone");
    // Playback starts two seconds before the moment: 95 becomes 93.
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 93);
    EXPECT_EQ(player().playingID(), std::nullopt) << "the clip stops before the meeting opens";

    // On the selectable text too.
    store->setPlaybackRequest(std::nullopt);
    QTest::mouseDClick(row.textView(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(store->playbackRequest());
}

TEST_F(ExploreMomentViewsTest, TheMenuPlaysOpensAndCopies) {
    const ExploreMoment moment = momentOf(weeklyID, "Weekly sync", 0);
    ExploreMomentMenu menu(*store, moment);
    QStringList titles;
    for (QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? "—" : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Play", "Open in Meeting", "—", "Copy Line", "Copy with Citation"}));

    QClipboard* clipboard = QApplication::clipboard();
    // A known text, so that a copy that does nothing cannot pass on what the clipboard held
    // before.
    clipboard->setText("before");
    menu.copyLineAction()->trigger();
    EXPECT_EQ(clipboard->text(), QString::fromStdString(moment.text));
    // With no speaker the citation says "Unknown", and it gives 0:00 at offset 0, where a row's
    // caption leaves the time out.
    menu.copyCitationAction()->trigger();
    EXPECT_EQ(clipboard->text(),
              QString::fromStdString("\u201C" + moment.text + "\u201D \u2014 Unknown, Weekly sync, Mar 4, 2025 0:00"));

    menu.playAction()->trigger();
    EXPECT_EQ(player().state(moment), State::loading);
    clips.finish(0);
    ASSERT_TRUE(serveUntil([&] { return !clips.players.empty(); }));
    clips.players.back()->completeSeek();
    // The title is chosen when the menu is built, so a new menu is made for each state; the first
    // one keeps its old title.
    EXPECT_EQ(ExploreMomentMenu(*store, moment).playAction()->text(), "Stop") << "built for the state when it opens";
    ExploreMomentMenu(*store, moment).playAction()->trigger();
    EXPECT_EQ(player().state(moment), State::idle);

    // A moment without a source opens its meeting's review.
    ExploreMoment placeless = moment;
    placeless.sourceID = {};
    ExploreMomentMenu(*store, placeless).openAction()->trigger();
    EXPECT_EQ(store->selection(), weeklyID);
}

// A meeting of six lines, 10 s each, the second and fourth the user's.
ExploreCorpus corpusOf(const std::string& meetingID) {
    ExploreMeeting meeting;
    meeting.id = meetingID;
    meeting.title = "Weekly sync";
    meeting.startedAt = Date{1741080600};
    const char* texts[] = {"Morning, everyone.", "Let us look at the launch.", "Design needs two more days.",
                           "Then we ship on Friday.", "Agreed.", "Next item: hiring."};
    for (int i = 0; i < 6; ++i) {
        ExploreUtterance line;
        line.id = "u" + std::to_string(i + 1);
        line.sourceID = "microphone";
        // Each line lasts 8 seconds and leaves a gap of two before the next: 0 to 8, 10 to 18, 20
        // to 28 and so on. The tests pick their offsets by these gaps.
        line.start = i * 10.0;
        line.end = i * 10.0 + 8;
        line.text = texts[i];
        line.speaker = i % 2 == 1 ? "You" : "Ana";
        line.isMine = i % 2 == 1;
        meeting.utterances.push_back(line);
    }
    return ExploreCorpus::of({ExploreMeeting::make(meeting)}, {});
}

TEST_F(ExploreMomentViewsTest, TheContextCardShowsTheLinesAroundTheMomentAndHighlightsItsOwn) {
    const ExploreCorpus corpus = corpusOf(weeklyID);
    // radius 3 on the second line: lines 1 to 5.
    ExploreContextView card(theme, *store, corpus, momentOf(weeklyID, "Weekly sync", 12), 3);
    ASSERT_EQ(card.lines().size(), 5U);
    EXPECT_EQ(card.lines().front().id, "u1");
    EXPECT_EQ(card.lines().back().id, "u5");
    ASSERT_EQ(card.lineViews().size(), 5U);
    std::vector<bool> highlighted;
    for (const QWidget* line : card.lineViews()) {
        highlighted.push_back(ExploreContextView::isHighlighted(line));
    }
    EXPECT_EQ(highlighted, (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(card.placeholder(), nullptr);
    EXPECT_EQ(card.openButton()->text(), "Open in Meeting");
    EXPECT_FALSE(card.playButton()->compact());

    // In the gap between two lines, more than half a second from both: the
    // last line started before it anchors, and none is highlighted.
    ExploreContextView gap(theme, *store, corpus, momentOf(weeklyID, "Weekly sync", 29), 2);
    ASSERT_EQ(gap.lines().size(), 5U);
    EXPECT_EQ(gap.lines()[2].id, "u3");
    for (const QWidget* line : gap.lineViews()) {
        EXPECT_FALSE(ExploreContextView::isHighlighted(line));
    }

    card.openButton()->click();
    EXPECT_EQ(store->selection(), weeklyID);
    ASSERT_TRUE(store->playbackRequest());
    // Two seconds before the moment at 12, the same lead as for a double click on a row.
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 10);

    card.resize(560, card.sizeHint().height());
    savePicture(card, "explore-context-card.png");
}

TEST_F(ExploreMomentViewsTest, AMeetingMissingFromTheCorpusHasNoContext) {
    // The corpus knows only the meeting "other", so the moment's own meeting is not found. The
    // card then has a placeholder, which is null when there are lines to show.
    ExploreContextView card(theme, *store, corpusOf("other"), momentOf(weeklyID, "Weekly sync", 12), 3);
    EXPECT_TRUE(card.lines().empty());
    ASSERT_NE(card.placeholder(), nullptr);
    EXPECT_EQ(card.placeholder()->text(), "No transcript around this moment.");
}

TEST_F(ExploreMomentViewsTest, TheMeetingLinkOpensWithItsTitleDetailAndDay) {
    int opened = 0;
    ExploreMeetingLink link("Weekly sync", Date{1741080600}, std::string("45 min"), [&] { ++opened; });
    EXPECT_EQ(link.toolTip(), "Open Weekly sync");
    EXPECT_EQ(link.detailLabel()->text(), "45 min");
    EXPECT_EQ(link.dateLabel()->text(), "Mar 4, 2025");
    link.resize(420, link.sizeHint().height());
    // The link is resized before the click because it is never shown, and the click position is
    // computed from its height.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(40, link.height() / 2));
    EXPECT_EQ(opened, 1) << "the whole row is the button";
    // Without a detail there is no label at all, rather than an empty one.
    EXPECT_EQ(ExploreMeetingLink("Planning", Date{1741080600}, std::nullopt, {}).detailLabel(), nullptr);
}

TEST_F(ExploreMomentViewsTest, PicturesOfRowsAndLinks) {
    // Becomes the parent of all rows through its layout, so they go with it at the end. The filled
    // background keeps the picture from having an undefined ground behind the rows.
    QWidget list;
    list.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&list);
    column->setContentsMargins(16, 12, 16, 12);
    ExploreMomentRow::Options decision;
    decision.badge = "Decision";
    decision.showsMeeting = true;
    column->addWidget(new ExploreMomentRow(theme, *store, momentOf(weeklyID, "Weekly sync", 125, "Ana"), decision));
    ExploreMomentRow::Options open;
    open.badge = "Open";
    open.badgeTint = Theme::toQColor(theme.paletteColor(2));
    // One line only, next to a title too long for the row, so the picture shows how both are cut.
    open.lineLimit = 1;
    open.showsMeeting = true;
    column->addWidget(new ExploreMomentRow(
        theme, *store, momentOf(planningID, "Planning with a title long enough to be cut at the end of the row, well before its day", 3725, "You"),
        open));
    const ExploreMoment playing = momentOf(weeklyID, "Weekly sync", 300, "Bo");
    column->addWidget(new ExploreMomentRow(theme, *store, playing, {}));
    ExploreMoment wrapping = momentOf(weeklyID, "Weekly sync", 640, "Ana");
    wrapping.text = "A line long enough to wrap over three lines of the row: the onboarding ships on Friday, the "
                    "pricing page a week later, and the migration guide once support has read it through.";
    column->addWidget(new ExploreMomentRow(theme, *store, wrapping, {}));
    column->addWidget(new ExploreMeetingLink("Weekly sync", Date{1741080600}, std::string("45 min"), {}));
    column->addWidget(new ExploreMeetingLink("Planning", Date{1740994200}, std::nullopt, {}));
    // Started after its row was made, so the picture shows the row following the clip player and
    // not just its first state.
    play(playing);
    // The height is asked for at the end, when all rows are in the layout and count towards it.
    list.resize(520, list.sizeHint().height());
    savePicture(list, "explore-moment-rows.png");
}

} // namespace
} // namespace mirvak::test
