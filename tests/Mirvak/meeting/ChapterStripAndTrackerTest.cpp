// The pieces of the chapters section that need no meeting: the short
// duration text, where the chapter strip places its boundaries, and which
// chapter the playback tracker reports as the playhead moves.
#include "Mirvak/meeting/ChapterPlaybackTracker.h"
#include "Mirvak/meeting/ChapterTimelineStrip.h"
#include "Mirvak/meeting/CompactDurationText.h"
#include "tests/Mirvak/meeting/ChaptersFixture.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

MeetingChapter chapter(std::string id, double start, double end, std::string generated = "Budget invoices",
                       std::optional<std::string> custom = std::nullopt) {
    MeetingChapter made;
    made.id = std::move(id);
    made.start = start;
    made.end = end;
    made.generatedTitle = std::move(generated);
    made.customTitle = std::move(custom);
    return made;
}

TEST(CompactDurationTextTest, NarrowUnitsInUSEnglish) {
    // seconds, text in en_US
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-5, "0s"},          // negative counts as nothing
        {0, "0s"},           //
        {45, "45s"},         // seconds only
        {59.5, "1m"},        // rounded half away from zero, the zero seconds left out
        {3600, "1h"},        // zero units left out
        {3725, "1h 2m"},     // two units at most
        {3599.4, "59m 59s"}, //
        {std::nan(""), "0s"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.seconds);
        EXPECT_EQ(compactDurationText(item.seconds, "en_US"), item.text);
    }
    // Too long for any meeting, yet still a text: whole hours.
    const std::string endless = compactDurationText(std::numeric_limits<double>::infinity(), "en_US");
    EXPECT_FALSE(endless.empty());
    EXPECT_TRUE(endless.ends_with("h")) << endless;
}

TEST(ChapterTimelineStripTest, Placement) {
    // chapters, duration, width → the groups' first chapters and offsets
    const double width = 400;
    const struct {
        const char* name;
        std::vector<MeetingChapter> chapters;
        double duration;
        std::vector<std::pair<std::string, double>> groups;
    } cases[] = {
        {"no chapter", {}, 100, {}},
        {"one chapter gives the track only", {chapter("a", 0, 100)}, 100, {}},
        {"two chapters: one marker at the second",
         {chapter("a", 0, 50), chapter("b", 50, 100)},
         100,
         {{"b", 188}}},
        {"a duration of 0", {chapter("a", 0, 50), chapter("b", 50, 100)}, 0, {}},
        {"a duration that is not a number", {chapter("a", 0, 50), chapter("b", 50, 100)}, std::nan(""), {}},
        {"a start after the end sits at the trailing end",
         {chapter("a", 0, 50), chapter("b", 150, 200)},
         100,
         {{"b", width - 24}}},
        {"a negative start is left out, the others stay",
         {chapter("a", 0, 10), chapter("b", -5, 20), chapter("c", 25, 100)},
         100,
         {{"c", 88}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<std::pair<std::string, double>> placed;
        for (const auto& group : ChapterTimelineStrip::groups(item.chapters, item.duration, width)) {
            placed.emplace_back(group.items.front().id, group.offset);
        }
        EXPECT_EQ(placed, item.groups);
    }
}

TEST(ChapterTimelineStripTest, CloseBoundariesShareOneMarker) {
    // 10 points apart on a 400-point strip of 400 seconds.
    const std::vector<MeetingChapter> chapters = {chapter("a", 0, 100), chapter("b", 100, 110, "Budget invoices"),
                                                  chapter("c", 110, 400, "Hiring interviews", std::string(" \n "))};
    const auto groups = ChapterTimelineStrip::groups(chapters, 400, 400);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].items.size(), 2u);
    EXPECT_EQ(ChapterTimelineStrip::tooltip(groups[0].items),
              "1:40 \u00B7 Budget invoices\n1:50 \u00B7 Hiring interviews")
        << "a blank custom title shows the generated one";
    EXPECT_EQ(ChapterTimelineStrip::accessibilityLabel(groups[0].items),
              "Go to 2 chapters starting with Budget invoices at 1:40");
    EXPECT_EQ(ChapterTimelineStrip::accessibilityLabel({chapters[2]}), "Go to chapter Hiring interviews at 1:50");

    std::vector<std::string> sought;
    ChapterTimelineStrip strip(Theme{}, [&](const MeetingChapter& picked) { sought.push_back(picked.id); });
    strip.resize(400, ChapterTimelineStrip::stripHeight);
    strip.setChapters(chapters, 400);
    const auto buttons = strip.markerButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->accessibleName().toStdString(), "Go to 2 chapters starting with Budget invoices at 1:40");
    EXPECT_EQ(strip.accessibleName(), "Chapters on the timeline");
    buttons[0]->click();
    EXPECT_EQ(sought, std::vector<std::string>{"b"}) << "the group's first chapter";
}

class ChapterPlaybackTrackerTest : public ::testing::Test {
protected:
    std::vector<MeetingChapter> chapters = {chapter("a", 10, 60), chapter("b", 60, 120), chapter("c", 150, 200)};
    ScriptedChapterPlayer player;
    std::shared_ptr<ManualTicker::State> ticks = std::make_shared<ManualTicker::State>();
    ChapterPlaybackTracker tracker{std::make_unique<ManualTicker>(ticks)};

    // A tick as the clock delivers it: queued, then run.
    void tick() {
        ASSERT_TRUE(ticks->tick);
        ticks->tick();
        QApplication::processEvents();
    }
};

TEST_F(ChapterPlaybackTrackerTest, TheChapterOfThePlayhead) {
    // playhead → chapter
    const struct {
        double time;
        std::optional<std::string> id;
    } cases[] = {
        {0, "a"},    // before the first: the first
        {10, "a"},   // a start counts for its chapter
        {59.9, "a"}, //
        {60, "b"},   //
        {130, "b"},  // in a gap: the earlier chapter
        {150, "c"},  //
        {999, "c"},  // after the last end: the last
        {std::nan(""), std::nullopt},
    };
    tracker.update(player, chapters, true);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.time);
        player.time = item.time;
        tick();
        EXPECT_EQ(tracker.currentChapterID(), item.id);
    }
}

TEST_F(ChapterPlaybackTrackerTest, StopsWithoutChaptersOrPlayback) {
    player.time = 70;
    tracker.update(player, chapters, true);
    EXPECT_TRUE(ticks->active);
    EXPECT_EQ(tracker.currentChapterID(), "b") << "at once, not at the first tick";

    tracker.update(player, chapters, false);
    EXPECT_FALSE(ticks->active);
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt);

    tracker.update(player, chapters, true);
    EXPECT_TRUE(ticks->active);
    EXPECT_EQ(tracker.currentChapterID(), "b");
    tracker.update(player, {}, true);
    EXPECT_FALSE(ticks->active);
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt);
}

TEST_F(ChapterPlaybackTrackerTest, TheSamePlayerKeepsItsClockAndAnotherRestartsIt) {
    player.time = 70;
    tracker.update(player, chapters, true);
    EXPECT_EQ(ticks->starts, 1);
    // New chapters for the same player: recomputed at once, the clock kept.
    tracker.update(player, {chapter("x", 0, 100), chapter("y", 100, 200)}, true);
    EXPECT_EQ(ticks->starts, 1);
    EXPECT_EQ(tracker.currentChapterID(), "x");

    ScriptedChapterPlayer other;
    other.time = 150;
    tracker.update(other, {chapter("x", 0, 100), chapter("y", 100, 200)}, true);
    EXPECT_EQ(ticks->starts, 2);
    EXPECT_EQ(tracker.player(), &other);
    EXPECT_EQ(tracker.currentChapterID(), "y");
}

TEST_F(ChapterPlaybackTrackerTest, AnItemNotReadyChangesNothingUntilTheNextTick) {
    player.ready = false;
    player.time = 70;
    tracker.update(player, chapters, true);
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt);
    tick();
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt);
    player.ready = true;
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt) << "not before a tick";
    tick();
    EXPECT_EQ(tracker.currentChapterID(), "b");
    // Not ready again: the chapter stays.
    player.ready = false;
    player.time = 160;
    tick();
    EXPECT_EQ(tracker.currentChapterID(), "b");
}

TEST_F(ChapterPlaybackTrackerTest, ATickQueuedBeforeStopSetsNothing) {
    player.time = 70;
    tracker.update(player, chapters, true);
    const std::function<void()> queued = ticks->tick;
    tracker.stop();
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt);
    queued(); // fired just before the stop, delivered after it
    QApplication::processEvents();
    EXPECT_EQ(tracker.currentChapterID(), std::nullopt);

    // Nor does one of an earlier observation of the same player.
    tracker.update(player, chapters, true);
    const std::function<void()> earlier = ticks->tick;
    tracker.update(player, chapters, false);
    tracker.update(player, chapters, true);
    player.time = 160;
    earlier();
    QApplication::processEvents();
    EXPECT_EQ(tracker.currentChapterID(), "b");
}

} // namespace
} // namespace mirvak::test
