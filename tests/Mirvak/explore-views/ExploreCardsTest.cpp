// The cards, statistic tiles and their row, badges and sparklines: what
// they hold, how the row wraps below 640 points, and pictures of them in
// the light and dark appearance.

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/explore-views/ExploreFlowLayout.h"
#include "Mirvak/explore-views/ExploreMasonryLayout.h"
#include "Mirvak/explore-views/ExploreSparkline.h"
#include "Mirvak/explore-views/ExploreStatRow.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace mirvak::test {
namespace {

// Builds the widgets with fixed contents, lays them out without a visible window and checks their
// geometry, texts, accessible names and single pixels. Showing a widget with WA_DontShowOnScreen
// and then running processEvents() is what makes its layout take effect, so positions are read
// only after both. drawn() renders a widget for comparison with another, while save() writes a PNG
// for people to look at and compares nothing. fillGallery() puts the widgets together on one page
// for those pictures, with the tiles of fourTiles() at the top.
void save(QWidget& widget, const std::string& name) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QApplication::processEvents();
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper only:
    // the calling test goes on to its next picture.
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

// The tiles are new on each call and have no parent, so the caller has to hand them to a row. They
// differ on purpose: one has neither detail nor symbol, and the last has a title and a detail too
// long for one line.
std::vector<QWidget*> fourTiles(const Theme& theme) {
    return {
        new ExploreStatTile("Meetings", "42", std::string("this quarter"), std::string("calendar"),
                            Theme::toQColor(theme.accent())),
        new ExploreStatTile("Time in meetings", exploreDurationText(5400 * 14), std::string("about 6 h a week"),
                            std::string("clock"), Theme::toQColor(theme.paletteColor(1))),
        new ExploreStatTile("Open questions", "7", std::nullopt, std::nullopt, Theme::toQColor(theme.paletteColor(3))),
        new ExploreStatTile("Longest streak without a meeting-free afternoon", "12 days",
                            std::string("a detail long enough to need a second line, and then some more words"),
                            std::string("timer"), Theme::toQColor(theme.paletteColor(5))),
    };
}

TEST(ExploreStatRowTest, TilesSitSideBySideFrom640AndInTwoColumnsBelow) {
    const Theme theme;
    ExploreStatRow row(fourTiles(theme));
    row.setAttribute(Qt::WA_DontShowOnScreen);
    // Nothing outside manages this row, so the test asks for the height that belongs to the width
    // and sets both itself.
    row.resize(800, row.heightForWidth(800));
    row.show();
    QApplication::processEvents();
    const std::vector<QWidget*>& tiles = row.tiles();
    for (QWidget* tile : tiles) {
        EXPECT_EQ(tile->y(), 0);
        // Three gaps of 10 leave 770 of the 800 points, and the whole-number division gives each
        // tile 192. The second tile then starts at 192 + 10 = 202.
        EXPECT_EQ(tile->width(), (800 - 30) / 4);
        EXPECT_GE(tile->height(), ExploreStatTile::leastHeight);
    }
    EXPECT_EQ(tiles[1]->x(), tiles[0]->width() + 10);

    // Two columns with one gap of 10 get (600 - 10) / 2 = 295 points each, which puts the second
    // column at 295 + 10 = 305.
    row.resize(600, row.heightForWidth(600));
    QApplication::processEvents();
    EXPECT_EQ(tiles[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(tiles[1]->pos(), QPoint(305, 0));
    EXPECT_EQ(tiles[2]->x(), 0);
    EXPECT_EQ(tiles[2]->y(), tiles[0]->height() + 10);
    EXPECT_EQ(tiles[3]->x(), 305);
    // No space is left over below the second line of tiles: the row is as high as its two lines
    // and the gap.
    EXPECT_EQ(row.height(), tiles[0]->height() + 10 + tiles[2]->height());
}

TEST(ExploreStatTileTest, ShowsItsTitleWithoutAnIconWhenItHasNoSymbol) {
    const QColor tint(Qt::darkCyan);
    ExploreStatTile plain("Open questions", "7", std::nullopt, std::nullopt, tint);
    EXPECT_EQ(plain.symbolLabel(), nullptr);
    EXPECT_EQ(plain.detailLabel(), nullptr);
    EXPECT_EQ(plain.titleLabel()->text(), "Open questions");
    // A label paints its text in the WindowText colour of its palette, so this is the colour the
    // title is seen in.
    EXPECT_EQ(plain.titleLabel()->palette().color(QPalette::WindowText), tint);
    EXPECT_EQ(plain.accessibleName(), "Open questions, 7");

    ExploreStatTile full("Meetings", "42", std::string("this quarter"), std::string("calendar"), tint);
    EXPECT_NE(full.symbolLabel(), nullptr);
    ASSERT_NE(full.detailLabel(), nullptr);
    EXPECT_EQ(full.detailLabel()->maxLines(), 2);
    // Title, value and detail are joined by commas; the tile above has no detail and its name ends
    // at the value, with no comma left hanging.
    EXPECT_EQ(full.accessibleName(), "Meetings, 42, this quarter");

    // The value shrinks to fit, but not below 0.7 of its size.
    QFont font;
    // A size in pixels keeps the font independent of the screen's resolution, and the widths below
    // are taken from the font itself, so no measured number is written down.
    font.setPixelSize(20);
    const double natural = QFontMetricsF(font).horizontalAdvance("1,234,567");
    EXPECT_EQ(ExploreStatTile::valueScale("1,234,567", font, natural + 1), 1);
    EXPECT_NEAR(ExploreStatTile::valueScale("1,234,567", font, natural * 0.8), 0.8, 1e-9);
    // Half the natural width would call for a scale of 0.5, but the result stops at 0.7, so this
    // text still needs 1.4 times the room it has.
    EXPECT_EQ(ExploreStatTile::valueScale("1,234,567", font, natural * 0.5), 0.7);
}

TEST(ExploreCardTest, ACardWithoutATitleHoldsOnlyItsContent) {
    ExploreCard bare(std::nullopt, std::string("not shown"), new QLabel("Content"));
    EXPECT_EQ(bare.titleLabel(), nullptr);
    EXPECT_EQ(bare.subtitleLabel(), nullptr) << "a subtitle needs a title";
    bare.setAttribute(Qt::WA_DontShowOnScreen);
    bare.resize(300, 120);
    bare.show();
    QApplication::processEvents();
    EXPECT_EQ(bare.content()->pos(), QPoint(16, 16)) << "no header gap";

    ExploreCard titled(std::string("Talk time"), std::string("Last 12 weeks"), new QLabel("Content"));
    ASSERT_NE(titled.subtitleLabel(), nullptr);
    titled.setAttribute(Qt::WA_DontShowOnScreen);
    titled.resize(300, 200);
    titled.show();
    QApplication::processEvents();
    EXPECT_EQ(titled.titleLabel()->pos(), QPoint(16, 16));
    // QRect::bottom() is the last row inside the rectangle, y + height - 1. The 1 leads to the
    // edge below the subtitle, and 12 is the gap before the content.
    EXPECT_EQ(titled.content()->y(), titled.subtitleLabel()->geometry().bottom() + 1 + 12);
}

TEST(ExploreSparklineTest, DrawsOneBarPerWeekTheNewestInFullColour) {
    const Theme theme;
    const QColor accent = Theme::toQColor(theme.accent());
    ExploreSparkline one(theme, {5}, 20);
    EXPECT_EQ(one.tint(), accent);
    EXPECT_EQ(one.accessibleName(), "Weekly trend, oldest to newest: 5");
    one.resize(60, 20);
    const QImage single = one.grab().toImage();
    // The only value is also the largest and the newest, so the middle of the widget must lie
    // inside a bar of full colour.
    EXPECT_EQ(single.pixelColor(30, 10).rgb(), accent.rgb()) << "a single full-colour bar";

    ExploreSparkline none(theme, {}, 16);
    // With no counts the spoken text keeps its opening and ends after the colon, and the widget
    // keeps the height it was given.
    EXPECT_EQ(none.accessibleName(), "Weekly trend, oldest to newest: ");
    EXPECT_EQ(none.height(), 16);

    ExploreSparkline series(theme, {1, 4, 2, 0, 6}, 20, QColor(Qt::darkGreen));
    series.resize(100, 20);
    QImage image(series.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the image clear wherever the line paints
    // nothing. Only then can the alpha values below tell a light bar from no bar.
    series.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Five counts over 100 points take 20 each, so x = 90, 30 and 70 are the middles of the fifth,
    // second and fourth. Bars stand on the bottom edge, so row 19 meets even a low one.
    EXPECT_EQ(image.pixelColor(90, 10), QColor(Qt::darkGreen)) << "the newest week in full";
    EXPECT_NEAR(image.pixelColor(30, 19).alphaF(), 0.45, 0.01) << "older weeks lighter";
    EXPECT_EQ(image.pixelColor(70, 19).alpha(), 0) << "a week without mentions draws nothing";
}

// Gives the widget and the image the same size and leaves the background clear. QImage compares
// pixel by pixel, so two results are equal only if the widgets painted the same.
QImage drawn(QWidget& widget, QSize size) {
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A sparkline or badge filled again (as a list row that stays takes a newer
// report) reads, measures and draws as one made with the new contents, and
// a shown layout gives it its new width.
TEST(ExploreSparklineTest, FilledAgainItIsTheLineOfItsNewCounts) {
    const Theme theme;
    ExploreSparkline fresh(theme, {4, 0, 2, 6}, 20, QColor(Qt::darkGreen));
    // Count, values and colour all differ from the fresh line at first, so anything kept from the
    // old contents would show up in one of the comparisons.
    ExploreSparkline refilled(theme, {1, 2, 3}, 20, QColor(Qt::red));
    refilled.setValues({4, 0, 2, 6});
    refilled.setTint(QColor(Qt::darkGreen));
    EXPECT_EQ(refilled.values(), fresh.values());
    EXPECT_EQ(refilled.tint(), fresh.tint());
    EXPECT_EQ(refilled.accessibleName(), "Weekly trend, oldest to newest: 4, 0, 2, 6");
    EXPECT_EQ(refilled.sizeHint(), fresh.sizeHint());
    EXPECT_EQ(drawn(refilled, QSize(100, 20)), drawn(fresh, QSize(100, 20)));

    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* row = new QHBoxLayout(&host);
    auto* line = new ExploreSparkline(theme, {1, 2}, 16);
    // A fixed policy holds the line to its size hint, and the stretch behind it takes the rest of
    // the 300 points.
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(line);
    row->addStretch(1);
    host.resize(300, 40);
    host.show();
    QApplication::processEvents();
    ASSERT_EQ(line->width(), 12);
    // Each bar asks for 6 points, so two make 12 and five make 30. The layout gives the new width
    // only if the line reports that its size hint has changed.
    line->setValues({1, 2, 3, 4, 5});
    QApplication::processEvents();
    EXPECT_EQ(line->width(), 30) << "five bars ask for their width";
}

TEST(ExploreBadgeTest, FilledAgainItIsTheCapsuleOfItsNewText) {
    ExploreBadge fresh("12 new", QColor(Qt::blue));
    ExploreBadge refilled("1 new", QColor(Qt::red));
    refilled.setText("12 new");
    refilled.setTint(QColor(Qt::blue));
    EXPECT_EQ(refilled.text(), "12 new");
    EXPECT_EQ(refilled.accessibleName(), "12 new");
    EXPECT_EQ(refilled.tint(), fresh.tint());
    EXPECT_EQ(refilled.sizeHint(), fresh.sizeHint());
    EXPECT_EQ(drawn(refilled, fresh.sizeHint()), drawn(fresh, fresh.sizeHint()));

    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* row = new QHBoxLayout(&host);
    auto* badge = new ExploreBadge("1 new", QColor(Qt::red));
    row->addWidget(badge);
    row->addStretch(1);
    host.resize(300, 40);
    host.show();
    QApplication::processEvents();
    const int narrow = badge->width();
    badge->setText("1,204 new");
    QApplication::processEvents();
    // The width of a text depends on the font in use, so the badge is held against its own hint
    // and its earlier width, not against a number.
    EXPECT_EQ(badge->width(), badge->sizeHint().width());
    EXPECT_GT(badge->width(), narrow) << "the capsule grows with its text";
}

// Everything made here ends up below the gallery through a layout or a parent, so it is deleted
// with the gallery and needs no owner of its own.
void fillGallery(QWidget& gallery, const Theme& theme) {
    gallery.setPalette(theme.windowPalette());
    gallery.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&gallery);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(new ExploreStatRow(fourTiles(theme)));

    auto* chips = new QWidget;
    auto* flow = new ExploreFlowLayout(6, chips);
    for (const char* name : {"Ana", "Bo", "Design", "Q3 budget", "Hiring", "ACME", "Onboarding", "Roadmap"}) {
        // The length of the name picks the colour: \"Ana\" takes colour 3, while \"Design\" and
        // \"Hiring\" both take 6.
        flow->addWidget(new ExploreBadge(name, Theme::toQColor(theme.paletteColor(std::string(name).size()))));
    }
    auto* trends = new QWidget;
    auto* lines = new QVBoxLayout(trends);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(new ExploreSparkline(theme, {1, 0, 3, 2, 5, 4, 8, 6, 7, 9, 3, 12}, 20));
    lines->addWidget(new ExploreSparkline(theme, {2, 2, 1, 0, 0, 1, 0, 0, 0, 1, 0, 4}, 16, Theme::toQColor(theme.paletteColor(4))));
    lines->addWidget(new ExploreSparkline(theme, {7}, 16));

    auto* cards = new QWidget;
    auto* masonry = new ExploreMasonryLayout(280, 12, cards);
    masonry->addWidget(new ExploreCard(std::string("People"), std::string("Who you meet most"), chips));
    masonry->addWidget(new ExploreCard(std::string("Trending"), std::string("Mentions by week"), trends));
    auto* note = new LineLimitedLabel(4);
    note->setText("A card without a subtitle whose text runs over several lines, so that the columns of the "
                  "masonry stand at different heights and the next card goes into the shorter one.");
    masonry->addWidget(new ExploreCard(std::string("Notes"), std::nullopt, note));
    masonry->addWidget(new ExploreCard(std::nullopt, std::nullopt, new QLabel("A card with content alone.")));
    column->addWidget(cards);
    // The stretch takes up spare height, so in a window taller than its contents the cards stay at
    // the top.
    column->addStretch(1);
}

TEST(ExploreCardsPictureTest, LightAndDark) {
    // The palette belongs to the whole application, so it is kept here and put back after the loop
    // for the tests that follow.
    const QPalette previous = QApplication::palette();
    for (const Theme& theme : {Theme{}, Theme{Theme::Selection::ocean, Theme::Scheme::dark, false}}) {
        // As the application does: the window palette is the theme's.
        QApplication::setPalette(theme.windowPalette());
        QWidget gallery;
        fillGallery(gallery, theme);
        // heightForWidth() is -1 for a widget whose layout has no such rule; the height is then
        // 760. The margins leave the row 760 - 40 = 720 points, enough for four tiles side by
        // side.
        gallery.resize(760, gallery.heightForWidth(760) > 0 ? gallery.heightForWidth(760) : 760);
        save(gallery, theme.scheme == Theme::Scheme::dark ? "explore-cards-dark.png" : "explore-cards-light.png");

        QWidget narrow;
        fillGallery(narrow, theme);
        // Here the row gets 560 - 40 = 520 points, below 640, so this picture shows the tiles in
        // two columns.
        narrow.resize(560, 900);
        save(narrow, theme.scheme == Theme::Scheme::dark ? "explore-cards-narrow-dark.png"
                                                         : "explore-cards-narrow-light.png");
    }
    QApplication::setPalette(previous);
}

} // namespace
} // namespace mirvak::test
