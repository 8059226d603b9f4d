// The Explore views' rules as plain functions: the duration text, the
// search predicate, the masonry columns and frames, the citation, the
// context highlight, the play button's texts and state, the sparkline's
// bars and accessible text and the statistic row's columns.

#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/explore-views/ExploreMasonryLayout.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExploreSparkline.h"
#include "Mirvak/explore-views/ExploreStatRow.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreUtterance.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

using State = ExploreClipPlayer::State;
using Measure = ExploreMasonryLayout::Measure;

// The expected texts fix one order of checks: the test for less than a full minute comes before
// rounding, so 30 and 59.9 give "<1 min" although both would round to 1. From 60 on, minutes round
// to the nearest with halves going up, and the split into hours follows the rounding: 3570 s is
// 59.5 min, becomes 60 and reads "1 h", not "60 min".
TEST(ExploreDurationTextTest, WritesMinutesAndHoursOfExplorePages) {
    // seconds, text
    struct Case {
        double seconds;
        const char* text;
    };
    // The negative rows show that halves round away from zero: -30 s is -0.5 min and gives -1, -29
    // s gives 0 without a minus sign. NaN, the infinities and 1e300 have no usable count of
    // minutes; 1e300 is finite, so a check for finiteness alone would let it through to an integer
    // conversion it does not fit.
    const Case cases[] = {
        {0, "0 min"},
        {30, "<1 min"},
        {59.9, "<1 min"},
        {60, "1 min"},
        {89, "1 min"},
        {90, "2 min"},
        {3569, "59 min"},
        {3570, "1 h"},
        {3600, "1 h"},
        {5400, "1 h 30 min"},
        {7170, "2 h"},
        {-30, "-1 min"},
        {-29, "0 min"},
        {90061, "25 h 1 min"},
        {std::numeric_limits<double>::quiet_NaN(), "0 min"},
        {std::numeric_limits<double>::infinity(), "0 min"},
        {-std::numeric_limits<double>::infinity(), "0 min"},
        {1e300, "0 min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(exploreDurationText(c.seconds), c.text);
    }
}

// An absent field is std::nullopt, which differs from an empty text: it is skipped and does not
// end the search, so a later field can still match.
TEST(ExploreMatchesTest, FindsTheTrimmedQueryInOneFieldIgnoringCaseAndAccents) {
    using Fields = std::vector<std::optional<std::string>>;
    // query, fields, match
    struct Case {
        const char* name;
        std::string query;
        Fields fields;
        bool matches;
    };
    // A query that is blank after trimming matches before the fields are looked at, which is why
    // it holds even for an empty list, where a search for any matching field would say false. The
    // row "map Q3" guards against joining the fields: "Road map" and "Q3 budget" put together with
    // a space would contain it. Trimming touches the ends of the query alone, so two inner spaces
    // do not match one.
    const Case cases[] = {
        {"empty query keeps every row", "", {"Roadmap"}, true},
        {"blank query keeps a row of absent fields", " \n\t ", {std::nullopt, std::nullopt}, true},
        {"blank query with no fields", "  ", {}, true},
        {"case and accents ignored, spaces trimmed", "  ACME ", {"acmé corp"}, true},
        {"accented query finds the bare word", "resumé", {"Resume the review"}, true},
        {"second field", "budget", {"Roadmap", "Q3 budget"}, true},
        {"absent fields are skipped", "budget", {std::nullopt, "budget"}, true},
        {"only absent fields", "budget", {std::nullopt}, false},
        {"no fields", "budget", {}, false},
        {"spanning two fields matches neither", "map Q3", {"Road map", "Q3 budget"}, false},
        {"inner spaces are kept", "road  map", {"road map"}, false},
        {"not there", "hiring", {"Roadmap", "Q3 budget"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exploreMatches(c.query, c.fields), c.matches);
    }
}

// Builds cards whose height ignores the proposed width, so that the expected frames depend on the
// placing alone. The height is captured by value because the measures are called after the loop
// variable is gone.
std::vector<Measure> cardsOf(const std::vector<double>& heights) {
    std::vector<Measure> cards;
    for (double height : heights) {
        cards.emplace_back([height](double) { return height; });
    }
    return cards;
}

// The expected counts follow from (width + spacing) / (minimum + spacing) rounded down, at least
// 1; the added spacing makes up for the last column having no gap after it. For 900 that is 912 /
// 292 = 3.1, so three columns of (900 - 2 * 12) / 3 = 292.
TEST(ExploreMasonryLayoutTest, FitsAsManyColumnsAsTheMinimumWidthAllows) {
    // width, minimum column width, spacing, columns
    struct Case {
        const char* name;
        double width;
        double minimum;
        double spacing;
        ExploreMasonryLayout::Columns columns;
    };
    // The borders: 572 is 2 * 280 + 12 and must still give two columns, 200 would give none and is
    // raised to one, and a minimum and spacing of 0 would make the divisor 0. With one column the
    // width is the whole width, even below the minimum.
    const Case cases[] = {
        {"900 wide: three of 292", 900, 280, 12, {3, 292}},
        {"600 wide: two of 294", 600, 280, 12, {2, 294}},
        {"exactly two", 572, 280, 12, {2, 280}},
        {"narrower than the minimum: one as wide as all", 200, 280, 12, {1, 200}},
        {"width 0: one column", 0, 280, 12, {1, 0}},
        {"no minimum and no spacing: one column", 600, 0, 0, {1, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreMasonryLayout::columns(c.width, c.minimum, c.spacing), c.columns);
    }
}

TEST(ExploreMasonryLayoutTest, PutsEachCardIntoTheShortestColumnTheLeftmostOfEquals) {
    // Two columns of 294 start at x 0 and 306. After the first two cards the next free tops are
    // 112 and 62, so the 80 goes right and moves that top to 62 + 80 + 12 = 154. The 30 goes left
    // at 112, which makes both tops 154, and the 60 settles the tie to the left.
    const std::vector<QRectF> frames =
        ExploreMasonryLayout::frames(cardsOf({100, 50, 80, 30, 60}), 600, 280, 12);
    const std::vector<QRectF> expected{
        {0, 0, 294, 100},
        {306, 0, 294, 50},
        {306, 62, 294, 80},
        {0, 112, 294, 30},
        {0, 154, 294, 60},
    };
    EXPECT_EQ(frames, expected);
    // Equal columns from the start: left to right.
    const std::vector<QRectF> level = ExploreMasonryLayout::frames(cardsOf({40, 40, 40, 40}), 900, 280, 12);
    ASSERT_EQ(level.size(), 4U);
    EXPECT_EQ(level[0].topLeft(), QPointF(0, 0));
    EXPECT_EQ(level[1].topLeft(), QPointF(304, 0));
    EXPECT_EQ(level[2].topLeft(), QPointF(608, 0));
    EXPECT_EQ(level[3].topLeft(), QPointF(0, 52));
}

TEST(ExploreMasonryLayoutTest, MeasuresEachCardAtTheColumnWidth) {
    std::vector<double> proposed;
    // The height depends on the width here, so a measure taken at the full 600 would show in the
    // frame as well as in the recorded list.
    const std::vector<Measure> cards{[&](double width) {
        proposed.push_back(width);
        return 20000 / width;
    }};
    const std::vector<QRectF> frames = ExploreMasonryLayout::frames(cards, 600, 280, 12);
    // The braces make a list with the single element 294, not 294 zeros. The comparison therefore
    // also proves that the card was measured once.
    EXPECT_EQ(proposed, std::vector<double>{294});
    EXPECT_DOUBLE_EQ(frames.at(0).height(), 20000 / 294.0);
}

TEST(ExploreMasonryLayoutTest, ANewOrderKeepsTheItemsOfStayingWidgetsAndPlacesCardsMovedByHand) {
    QWidget host;
    // Passing the host as parent installs the layout on it and gives the host ownership, as with
    // the cards below; nothing here is deleted by hand.
    auto* masonry = new ExploreMasonryLayout(280, 12, &host);
    std::vector<QWidget*> cards;
    for (const int height : {100, 50, 80}) {
        auto* card = new QWidget(&host);
        card->setFixedHeight(height);
        cards.push_back(card);
    }
    masonry->setWidgets(cards);
    host.resize(600, 400);
    // The host is not shown, so no layout pass comes by itself; activate() runs it at once, after
    // the resize has set the width that the columns are computed from.
    masonry->activate();
    // The item's address is kept to compare it after the reorder, when it must belong to the same
    // widget at another index.
    QLayoutItem* third = masonry->itemAt(2);
    EXPECT_EQ(cards[2]->geometry(), QRect(306, 62, 294, 80));

    // The last card first, the second one gone: two columns of 294.
    masonry->setWidgets({cards[2], cards[0]});
    masonry->activate();
    ASSERT_EQ(masonry->count(), 2);
    // Same pointer, new index: setWidgets reuses the item of a widget that stays instead of making
    // a new one.
    EXPECT_EQ(masonry->itemAt(0), third);
    EXPECT_EQ(cards[2]->geometry(), QRect(0, 0, 294, 80));
    EXPECT_EQ(cards[0]->geometry(), QRect(306, 0, 294, 100));
    // The card left out of the new list is no longer laid out but stays a child of the host, so
    // the layout neither deletes it nor gives it away.
    EXPECT_EQ(cards[1]->parentWidget(), &host);

    // A card moved by hand (a spring's frame) goes back at the next pass.
    cards[0]->setGeometry(10, 300, 294, 100);
    // activate() does nothing on a layout that is already up to date, and moving a child does not
    // mark it as outdated. Without invalidate() the card would stay at 10, 300.
    masonry->invalidate();
    masonry->activate();
    EXPECT_EQ(cards[0]->geometry(), QRect(306, 0, 294, 100));
}

TEST(ExploreMasonryLayoutTest, IsAsHighAsTheLowestCardAndNineHundredWideWithoutAWidth) {
    const std::vector<Measure> cards = cardsOf({100, 50, 80, 30, 60});
    // proposed width, size
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<Measure> cards;
        QSizeF size;
    };
    // At 600 the lowest card starts at 154 and ends at 214; the 12 below it is left out. At 900
    // there are three columns: the 30 goes under the 50 at 62, the 60 under the 80 at 92, and 92 +
    // 60 = 152. NaN and infinity must be caught before columns are counted from them. Without
    // cards the height is 0, not a negative gap.
    const Case cases[] = {
        {"the gap under a column's last card is not counted", 600, cards, {600, 214}},
        {"no width: 900", std::nullopt, cards, {900, 152}},
        {"an infinite width counts as none", std::numeric_limits<double>::infinity(), cards, {900, 152}},
        {"no number counts as none", std::numeric_limits<double>::quiet_NaN(), cards, {900, 152}},
        {"width 0: one column of everything", 0, cards, {0, 100 + 50 + 80 + 30 + 60 + 4 * 12}},
        {"no cards", 600, {}, {600, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreMasonryLayout::sizeThatFits(c.cards, c.width, 280, 12), c.size);
    }
}

// The defaults give a moment with a source and no speaker. The source matters in the play tests,
// where it makes offset 0 a valid place; pass an empty sourceID to get a moment without one.
ExploreMoment moment(double offset, std::optional<std::string> speaker = std::nullopt, std::string sourceID = "mic") {
    ExploreMoment moment;
    moment.meetingID = "M";
    moment.meetingTitle = "Weekly sync";
    // 2025-03-04 09:30 UTC
    moment.meetingStartedAt = Date{1741080600};
    moment.sourceID = std::move(sourceID);
    moment.offset = offset;
    moment.text = "We ship on Friday.";
    moment.speaker = std::move(speaker);
    return moment;
}

TEST(ExploreMomentRulesTest, CitesTheTextSpeakerMeetingDayAndTimestamp) {
    // moment, citation
    struct Case {
        const char* name;
        ExploreMoment moment;
        const char* citation;
    };
    // Seconds are cut, not rounded: 3725.9 is 1 h, 2 min and 5.9 s and reads 1:02:05. The hour
    // appears only when there is one, and minutes get two digits only after an hour. The citation
    // writes 0:00 for offset 0, unlike the caption's timestamp, and a missing speaker becomes
    // "Unknown".
    const Case cases[] = {
        {"without speaker or place", moment(0, std::nullopt, ""),
         "\u201CWe ship on Friday.\u201D \u2014 Unknown, Weekly sync, Mar 4, 2025 0:00"},
        {"with both", moment(3725.9, "Ana"), "\u201CWe ship on Friday.\u201D \u2014 Ana, Weekly sync, Mar 4, 2025 1:02:05"},
        {"a minute in", moment(65, "You"), "\u201CWe ship on Friday.\u201D \u2014 You, Weekly sync, Mar 4, 2025 1:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreMomentRules::citation(c.moment, "en_US", "UTC"), c.citation);
    }
    // The day is the meeting's in the time zone shown.
    EXPECT_EQ(ExploreMomentRules::shortDate(Date{1741131000}, "en_US", "UTC"), "Mar 4, 2025");
    // 1741131000 is 23:30 UTC on March 4. Tokyo is nine hours ahead, at 08:30 on March 5, so the
    // same instant must give another day.
    EXPECT_EQ(ExploreMomentRules::shortDate(Date{1741131000}, "en_US", "Asia/Tokyo"), "Mar 5, 2025");
}

TEST(ExploreMomentRulesTest, ShowsATimestampOnlyForAMomentWithAPlace) {
    // The default source "mic" does not help here: the caption goes by the offset alone and needs
    // it above 0, whereas canPlay accepts offset 0 when there is a source.
    EXPECT_EQ(ExploreMomentRules::captionTimestamp(moment(0)), std::nullopt);
    EXPECT_EQ(ExploreMomentRules::captionTimestamp(moment(-3)), std::nullopt);
    EXPECT_EQ(ExploreMomentRules::captionTimestamp(moment(42.9)), "0:42");
}

TEST(ExploreMomentRulesTest, HighlightsTheLineHoldingTheMomentWithHalfASecondOfSlack) {
    const auto line = [](double start, double end) {
        ExploreUtterance utterance;
        utterance.start = start;
        utterance.end = end;
        return utterance;
    };
    // line start, line end, moment offset, highlighted
    struct Case {
        const char* name;
        double start;
        double end;
        double offset;
        bool highlighted;
    };
    // Both limits are inclusive: a line counts when start - 0.5 <= offset and end + 0.5 >= offset.
    // A start of 10.5 gives exactly 10 for offset 10, while 10.6 gives 10.1 and misses. Halves are
    // exact in binary, so the border rows do not hang on rounding.
    const Case cases[] = {
        {"inside", 10, 20, 15, true},
        {"starts half a second after the moment", 10.5, 20, 10, true},
        {"starts later than that", 10.6, 20, 10, false},
        {"ended half a second before", 5, 9.5, 10, true},
        {"ended earlier than that", 5, 9.4, 10, false},
        {"a moment before the first line", 3, 6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreMomentRules::highlighted(line(c.start, c.end), moment(c.offset)), c.highlighted);
    }
}

TEST(ExploreMomentRulesTest, ThePlayButtonTellsWhatItDoesAndWhenItCannot) {
    const ExploreMoment placed = moment(42);
    EXPECT_EQ(ExploreMomentRules::playToolTip(State::idle, placed), "Play this moment (0:42)");
    // Loading reads like idle: the texts change to "Stop" once the clip plays, not while it is
    // being prepared.
    EXPECT_EQ(ExploreMomentRules::playToolTip(State::loading, placed), "Play this moment (0:42)");
    EXPECT_EQ(ExploreMomentRules::playToolTip(State::playing, placed), "Stop");
    EXPECT_EQ(ExploreMomentRules::playAccessibleLabel(State::idle, placed), "Play 0:42");
    EXPECT_EQ(ExploreMomentRules::playAccessibleLabel(State::loading, placed), "Play 0:42");
    EXPECT_EQ(ExploreMomentRules::playAccessibleLabel(State::playing, placed), "Stop");
    EXPECT_EQ(ExploreMomentRules::playSymbol(State::idle), "play.circle");
    EXPECT_EQ(ExploreMomentRules::playSymbol(State::playing), "stop.circle.fill");
    EXPECT_EQ(ExploreMomentRules::playMenuTitle(State::loading), "Play");
    EXPECT_EQ(ExploreMomentRules::playMenuTitle(State::playing), "Stop");

    // moment, recording, can play
    struct Case {
        const char* name;
        ExploreMoment moment;
        bool recording;
        bool canPlay;
    };
    // Either an offset or a source is enough for a place; playing is refused when both are
    // missing. A running recording refuses it whatever the moment holds.
    const Case cases[] = {
        {"placed", moment(42), false, true},
        {"while recording", moment(42), true, false},
        {"at 0 with a source", moment(0), false, true},
        {"with an offset but no source", moment(5, std::nullopt, ""), false, true},
        {"no place in the recording", moment(0, std::nullopt, ""), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreMomentRules::canPlay(c.moment, c.recording), c.canPlay);
    }
}

TEST(ExploreSparklineTest, ReadsItsCountsAndDrawsOneBarEach) {
    EXPECT_EQ(ExploreSparkline::accessibleText({3, 0, 5}), "Weekly trend, oldest to newest: 3, 0, 5");
    EXPECT_EQ(ExploreSparkline::accessibleText({7}), "Weekly trend, oldest to newest: 7");
    EXPECT_EQ(ExploreSparkline::accessibleText({}), "Weekly trend, oldest to newest: ");

    EXPECT_TRUE(ExploreSparkline::bars({}, {100, 20}).empty());
    const std::vector<QRectF> one = ExploreSparkline::bars({4}, {100, 20});
    ASSERT_EQ(one.size(), 1U);
    // The expected bar takes 70 % of its slot and is centred: one slot of 100 gives a bar of 70
    // with 15 on both sides. The largest count fills the height, so a lone 4 is as high as any
    // other lone positive count.
    EXPECT_EQ(one[0], QRectF(15, 0, 70, 20)) << "a single full-height bar";
    const std::vector<QRectF> three = ExploreSparkline::bars({2, 0, 4}, {90, 20});
    ASSERT_EQ(three.size(), 3U);
    // Three slots of 30 give bars of 21 with 4.5 at the sides, the third starting at 60 + 4.5. The
    // count 2 is half of the largest, 4, so it is 10 high and starts at y 10, because y grows
    // downwards and bars stand on the bottom edge.
    EXPECT_EQ(three[0], QRectF(4.5, 10, 21, 10));
    EXPECT_EQ(three[1].height(), 0);
    EXPECT_EQ(three[2], QRectF(64.5, 0, 21, 20));
    // With a largest count of 0 the share would be 0 / 0, which is NaN and equal to nothing; the
    // heights must come out as a plain 0.
    for (const QRectF& bar : ExploreSparkline::bars({0, 0}, {90, 20})) {
        EXPECT_EQ(bar.height(), 0) << "no counts, no heights";
    }
}

TEST(ExploreStatRowTest, PutsTilesSideBySideFrom640PointsElseInTwoColumns) {
    // The limit of 640 is inclusive. Below it the answer is 2 whatever the number of tiles, so a
    // single tile still gets a grid of two columns.
    EXPECT_EQ(ExploreStatRow::columns(640, 4), 4);
    EXPECT_EQ(ExploreStatRow::columns(1200, 3), 3);
    EXPECT_EQ(ExploreStatRow::columns(639, 4), 2);
    EXPECT_EQ(ExploreStatRow::columns(300, 1), 2);
}

} // namespace
} // namespace mirvak
