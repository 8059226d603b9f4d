// The tone section's derived values and the passage badge's texts and
// colours, without a display.
#include "Mirvak/insights/SentimentReviewRules.h"
#include "Mirvak/insights/SentimentSignalBadge.h"
#include "Mirvak/insights/SentimentSignalLook.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Rules = SentimentReviewRules;

// Both serve as input that has no place on a scale from -1 to +1; the rules are expected to turn
// them into 0.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Four plain doubles in a row, so the order matters: concern, frustration, excitement, confusion.
// Swapped arguments would still compile.
SentimentSignalScores scores(double concern, double frustration, double excitement, double confusion) {
    return SentimentSignalScores{concern, frustration, excitement, confusion};
}

// One passage of three seconds, 12 to 15 unless a start is given. The flag and the scores are set
// independently, which lets a case have scores without a flag or a flag without scores.
UtteranceSentiment reading(bool flagged, SentimentSignalScores given, std::vector<std::string> evidence = {},
                           double start = 12) {
    UtteranceSentiment utterance;
    utterance.utteranceID = "u1";
    utterance.start = start;
    utterance.end = start + 3;
    utterance.flagged = flagged;
    utterance.scores = given;
    utterance.evidence = std::move(evidence);
    return utterance;
}

// The transcript and source are the same for every moment made here; the cases vary the speaker
// and the passage.
SentimentMeetingSummary::Moment moment(std::string speaker, UtteranceSentiment utterance) {
    return {"T1", "mic", std::move(speaker), std::move(utterance)};
}

// The bar is 200 points wide, so zero sits at 100 and a full value covers 100 points to either
// side. For -0.4 the width is 0.4 * 100 = 40 and the left edge is 100 - 40 = 60. Positive values
// keep their left edge at 100. Values outside -1 to +1 are clamped first, and non-finite ones
// count as 0.
TEST(SentimentReviewRules, ValenceTextAndBar) {
    // valence; text in US English; the value capsule on a 200-point bar
    struct Case {
        const char* name;
        double valence;
        std::string text;
        Rules::Bar bar;
    };
    // The case of -0.001 shows text and bar parting ways. The text rounds to 0.00 and loses its
    // sign, while the bar stays negative with its left edge at 100 - 0.1 = 99.9. Its width of 0.1
    // is raised to the 2-point minimum without moving that edge.
    const Case cases[] = {
        {"zero has no sign and a 2-point mark at the centre", 0, "0.00", {100, 2, false}},
        {"a full positive value", 1, "+1.00", {100, 100, false}},
        {"beyond +1 is +1", 1.7, "+1.00", {100, 100, false}},
        {"a negative value grows leftwards", -0.4, "-0.40", {60, 40, true}},
        {"beyond -1 is -1", -3, "-1.00", {0, 100, true}},
        {"a small positive value", 0.25, "+0.25", {100, 25, false}},
        {"a value that rounds to zero", -0.001, "0.00", {99.9, 2, true}},
        {"not a number is 0", nan, "0.00", {100, 2, false}},
        {"infinity is 0", -infinity, "0.00", {100, 2, false}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Rules::valenceText(each.valence, "en_US"), each.text);
        const Rules::Bar bar = Rules::bar(each.valence, 200);
        // Compared with a tolerance because products such as 0.4 * 100 need not be exact in binary
        // floating point.
        EXPECT_NEAR(bar.x, each.bar.x, 1e-9);
        EXPECT_NEAR(bar.width, each.bar.width, 1e-9);
        EXPECT_EQ(bar.negative, each.bar.negative);
    }
    // Half a point left of the middle at 100, so that a line one point wide lies evenly across it.
    EXPECT_EQ(Rules::centreLine(200), 99.5);
    // The locale's own minus and decimal signs.
    EXPECT_EQ(Rules::valenceText(-0.4, "sv_SE"), "\u22120,40");
    // The plus sign is kept in other locales too; only the decimal sign changes here.
    EXPECT_EQ(Rules::valenceText(0.25, "de_DE"), "+0,25");
    EXPECT_EQ(Rules::gaugeHelp("+0.25"), "Average valence +0.25, from \u22121 (negative) to +1 (positive)");
}

TEST(SentimentReviewRules, EvidenceAndMomentTexts) {
    // The words "tone" and "voice" are codes that become fixed phrases. Anything else is taken as
    // words from the passage and set in curly quotes, even a single letter.
    EXPECT_EQ(Rules::evidenceText(reading(true, scores(1, 0, 0, 0), {"tone", "voice", "P"})),
              "overall tone, raised voice, \u201CP\u201D");
    // The order given is kept: the quoted words stay first although a code follows them.
    EXPECT_EQ(Rules::evidenceText(reading(true, scores(1, 0, 0, 0), {"not sure", "tone"})),
              "\u201Cnot sure\u201D, overall tone");
    EXPECT_EQ(Rules::evidenceText(reading(true, scores(1, 0, 0, 0))), "");

    // speaker; reading; the signal a row and badge show; the title line
    struct Case {
        const char* name;
        std::string speaker;
        UtteranceSentiment utterance;
        std::optional<SentimentSignal> signal;
        std::string title;
    };
    // The signal is the highest score above 0 of a flagged passage. In the tie at 0.6 concern wins
    // over confusion, and an unflagged passage has no signal even at 0.9. An empty speaker name
    // also drops the dot that would separate it from the signal.
    const Case cases[] = {
        {"a named speaker with concern", "S", reading(true, scores(0.8, 0, 0, 0)), SentimentSignal::concern,
         "S \u00B7 possible concern"},
        {"no name", "", reading(true, scores(0.8, 0, 0, 0)), SentimentSignal::concern, "possible concern"},
        {"flagged with every score 0: the speaker alone", "S", reading(true, scores(0, 0, 0, 0)), std::nullopt, "S"},
        {"equal concern and confusion show concern", "S", reading(true, scores(0.6, 0, 0, 0.6)),
         SentimentSignal::concern, "S \u00B7 possible concern"},
        {"the highest score wins", "Ana", reading(true, scores(0.2, 0, 0.9, 0.3)), SentimentSignal::excitement,
         "Ana \u00B7 possible excitement"},
        {"not flagged: no signal whatever the scores", "S", reading(false, scores(0, 0.9, 0, 0)), std::nullopt, "S"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const SentimentMeetingSummary::Moment shown = moment(each.speaker, each.utterance);
        // Passage, title and badge are checked against the same expected signal, so a row cannot
        // name a signal that its badge leaves out.
        EXPECT_EQ(each.utterance.signal(), each.signal);
        EXPECT_EQ(Rules::momentTitle(shown), each.title);
        const SentimentSignalBadge badge{Theme{}, each.utterance};
        EXPECT_EQ(badge.isShown(), each.signal.has_value());
        // A badge without a signal has empty texts and an empty size, so it takes up no room in a
        // layout.
        if (!each.signal) {
            EXPECT_EQ(badge.helpText(), "");
            EXPECT_EQ(badge.accessibleLabel(), "");
            EXPECT_TRUE(badge.size(QFont()).isEmpty());
        }
    }

    // Timestamps in the row and its tooltip.
    EXPECT_EQ(Rules::timestamp(3725.9), "1:02:05");
    EXPECT_EQ(Rules::timestamp(65), "1:05");
    // 3725.9 is 3600 + 2 * 60 + 5.9 and reads 1:02:05: the fraction is cut off, not rounded up.
    // The context is only mentioned in the text; the time shown is the start of the passage
    // itself.
    EXPECT_EQ(Rules::momentHelp(moment("S", reading(true, scores(1, 0, 0, 0), {}, 3725.9))),
              "Play from 1:02:05 with three seconds of context");
    EXPECT_EQ(Rules::momentEvidence(moment("S", reading(true, scores(1, 0, 0, 0), {"worried"}))),
              "Evidence: \u201Cworried\u201D");
}

TEST(SentimentReviewRules, CountsSpeakersAndSpeakingTimes) {
    // Counts are doubles that are cut to whole numbers, so 0.99 is still none, and a value that is
    // not a number counts as 0.
    EXPECT_EQ(Rules::count(2.9), 2);
    EXPECT_EQ(Rules::count(0.99), 0);
    EXPECT_EQ(Rules::count(nan), 0);
    // The noun stays plural for every count, so a count of 1 reads "1 concern moments".
    EXPECT_EQ(Rules::chipHelp(SentimentSignal::concern, 0), "0 concern moments");
    EXPECT_EQ(Rules::chipHelp(SentimentSignal::confusion, 2), "2 confusion moments");

    SpeakerSentiment speaker;
    speaker.name = "Ana";
    EXPECT_EQ(Rules::speakerSignal(speaker), std::nullopt) << "no count above 0";
    // Frustration and confusion tie at 3.6 and frustration wins; the count is cut to 3. Concern at
    // 1 is above 0 but lower, so it is not shown.
    speaker.flaggedCounts = scores(1, 3.6, 0, 3.6);
    EXPECT_EQ(Rules::speakerSignal(speaker), std::make_optional(std::make_pair(SentimentSignal::frustration,
                                                                               std::string("3 frustration"))));

    // seconds; narrow US English units, zero units left out, whole seconds
    // rounded half away from zero
    const std::pair<double, std::string> times[] = {
        {3725, "1h 2m 5s"},
        {45.5, "46s"},
        {45.49, "45s"},
        {120, "2m"},
        {3600.4, "1h"},
        {0, "0s"},
        {nan, "0s"},
    };
    // Unlike counts and timestamps, speaking times are rounded: 45.5 gives 46s and 45.49 gives
    // 45s. 3600.4 rounds to 3600, which leaves zero minutes and seconds, and both are dropped.
    // Zero itself still needs a unit and becomes 0s.
    for (const auto& [seconds, text] : times) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(Rules::speakingTime(seconds, "en_US"), text);
    }
}

TEST(SentimentSignalLook, OneTableOfTitlesSymbolsAndColours) {
    // signal; title; symbol; colour in the light and the dark scheme
    struct Case {
        SentimentSignal signal;
        std::string title;
        std::string lower;
        std::string symbol;
        std::uint32_t light;
        std::uint32_t dark;
    };
    // The colours are written out as numbers, so a changed theme colour fails here instead of
    // passing unnoticed.
    const Case cases[] = {
        {SentimentSignal::concern, "Concern", "concern", "exclamationmark.bubble", 0x794100, 0xFFD080},
        {SentimentSignal::frustration, "Frustration", "frustration", "flame", 0xA40016, 0xFF9A9E},
        {SentimentSignal::excitement, "Excitement", "excitement", "sparkles", 0x21613B, 0x88DBA2},
        // Palette colour 1 of the default theme.
        {SentimentSignal::confusion, "Confusion", "confusion", "questionmark.bubble", 0x623A93, 0xCFB3FF},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.title);
        const SentimentSignalLook& look = SentimentSignalLook::of(each.signal);
        EXPECT_EQ(look.signal, each.signal);
        EXPECT_EQ(look.title, each.title);
        EXPECT_EQ(look.lowerCaseTitle, each.lower);
        EXPECT_EQ(look.systemImage, each.symbol);
        const Theme light{Theme::Selection::defaultTheme, Theme::Scheme::light, false};
        const Theme dark{Theme::Selection::defaultTheme, Theme::Scheme::dark, false};
        // QRgb is built from a number without alpha bits, but QColor ignores the alpha of a QRgb
        // and makes the colour opaque, so the two sides can be equal.
        EXPECT_EQ(Theme::toQColor(look.color(light)), QColor(QRgb(each.light)));
        EXPECT_EQ(Theme::toQColor(look.color(dark)), QColor(QRgb(each.dark)));
    }
    // Confusion follows the theme's palette: the Ocean theme moves it on.
    const Theme ocean{Theme::Selection::ocean, Theme::Scheme::light, false};
    // Compared with the palette entry, not a number, since what matters is that the colour comes
    // from the theme.
    EXPECT_EQ(SentimentSignalLook::of(SentimentSignal::confusion).color(ocean), ocean.paletteColor(1));
}

// The badge of a flagged passage: its texts, and the symbol painted in the
// signal's own colour.
TEST(SentimentSignalBadge, TextsAndTheSymbolInTheSignalsColour) {
    // The tooltip joins the signal and its evidence with a dot, while the accessible label leaves
    // the evidence out.
    const SentimentSignalBadge concern{Theme{}, reading(true, scores(0.7, 0, 0, 0), {"worried"})};
    EXPECT_EQ(concern.signal(), SentimentSignal::concern);
    EXPECT_EQ(concern.helpText(), "Possible concern \u00B7 \u201Cworried\u201D");
    EXPECT_EQ(concern.accessibleLabel(), "Possible concern signal");

    const SentimentSignalBadge frustration{Theme{}, reading(true, scores(0, 0.9, 0, 0), {"tone", "voice"})};
    EXPECT_EQ(frustration.helpText(), "Possible frustration \u00B7 overall tone, raised voice");
    EXPECT_EQ(frustration.accessibleLabel(), "Possible frustration signal");
    // A pixel size, not a point size, keeps the badge independent of the screen's resolution.
    QFont base;
    base.setPixelSize(30);
    const QSizeF size = frustration.size(base);
    // Checked as fatal because an empty size would give a null image, and nothing could be painted
    // on it.
    ASSERT_FALSE(size.isEmpty());
    EXPECT_EQ(size.width(), size.height());
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this fill leftover pixels could be counted
    // as drawn.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        frustration.paint(painter, QRectF(QPointF(0, 0), size), base);
    }
    int inColour = 0;
    int otherColour = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Skips the background and the soft edges. In a premultiplied format the colour of a
            // nearly transparent pixel is rounded coarsely, so it would not match the exact colour
            // even when painted with it.
            if (pixel.alpha() < 250) {
                continue;
            }
            (pixel.rgb() == QColor(0xA40016).rgb() ? inColour : otherColour) += 1;
        }
    }
    // Needed next to the check for other colours, which an empty image would pass as well.
    EXPECT_GT(inColour, 10) << "the symbol is drawn in frustration's light colour";
    EXPECT_EQ(otherColour, 0);
}

} // namespace
} // namespace mirvak::test
