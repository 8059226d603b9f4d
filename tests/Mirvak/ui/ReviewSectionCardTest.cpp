/*
 * Checks that a review card painted with knowledge of the colour behind it matches one painted
 * without, pixel for pixel, and when that colour counts as known. The painting test draws each
 * card three ways into equal images filled with the window colour and counts the pixels that
 * differ. The backdrop test keeps one small widget tree, changes one property at a time and puts
 * it back, so each answer comes from a single change.
 */
#include "Mirvak/ui/ReviewSection.h"

#include "Mirvak/ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace mirvak {
namespace {

// The card painted over a filled backdrop, told of it or not.
QImage paintedCard(QImage::Format format, const QPalette& palette, const QRectF& card, const QRect& clip,
                   bool toldBackdrop) {
    const QColor backdrop = palette.color(QPalette::Window);
    QImage image(160, 120, format);
    image.fill(backdrop);
    QPainter painter(&image);
    painter.setClipRect(clip);
    // The colour passed is the one the image was just filled with, which is what makes blending
    // beforehand valid. Without it the card has to be blended onto the pixels already there.
    ReviewSection::paintCard(painter, card, palette, toldBackdrop ? std::optional<QColor>(backdrop) : std::nullopt);
    // The painter works on this very image, so it must finish before the image is handed out.
    painter.end();
    return image;
}

// The card as one antialiased path: what the card's drawing must match.
QImage antialiasedCard(QImage::Format format, const QPalette& palette, const QRectF& card, const QRect& clip) {
    QImage image(160, 120, format);
    image.fill(palette.color(QPalette::Window));
    QPainter painter(&image);
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = ReviewSection::cornerRadius;
    QPainterPath fill;
    fill.addRoundedRect(card, radius, radius);
    painter.fillPath(fill, ReviewSection::cardFill(palette));
    QPainterPath edge;
    // A pen of width 1 is centred on its path. Moving the path in by 0.5 keeps the stroke inside
    // the card: for a card from 10 to 150 the path runs from 10.5 to 149.5 and the stroke covers
    // 10 to 11 and 149 to 150. The smaller radius keeps the corners concentric with the fill.
    edge.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(ReviewSection::cardStroke(palette), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
    painter.end();
    return image;
}

int differingPixels(const QImage& one, const QImage& other) {
    int differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            // A comparison adds 1 or 0. It is exact, so a colour channel off by one counts as a
            // difference.
            differing += one.pixel(x, y) != other.pixel(x, y);
        }
    }
    return differing;
}

TEST(ReviewSectionCardTest, ACardToldItsBackdropPaintsTheSamePixels) {
    // scheme, backing store format, card, clip of the paint
    const struct {
        const char* name;
        Theme::Scheme scheme;
        QImage::Format format;
        // Fractions matter here: the card at 10.5, 10.25 sized 139 by 99.5 ends at 149.5 and
        // 109.75, so each of its edges covers part of a pixel.
        QRectF card;
        QRect clip;
    } rows[] = {
        {"light on ARGB32", Theme::Scheme::light, QImage::Format_ARGB32_Premultiplied, {10, 10, 140, 100}, {0, 0, 160, 120}},
        {"dark on ARGB32", Theme::Scheme::dark, QImage::Format_ARGB32_Premultiplied, {10, 10, 140, 100}, {0, 0, 160, 120}},
        {"light on RGB32", Theme::Scheme::light, QImage::Format_RGB32, {10, 10, 140, 100}, {0, 0, 160, 120}},
        {"dark on RGB32", Theme::Scheme::dark, QImage::Format_RGB32, {10, 10, 140, 100}, {0, 0, 160, 120}},
        {"partly exposed", Theme::Scheme::light, QImage::Format_ARGB32_Premultiplied, {10, 10, 140, 100}, {30, 5, 60, 50}},
        {"off whole pixels", Theme::Scheme::dark, QImage::Format_ARGB32_Premultiplied, {10.5, 10.25, 139, 99.5}, {0, 0, 160, 120}},
        {"too small for corners", Theme::Scheme::light, QImage::Format_ARGB32_Premultiplied, {10, 10, 20, 20}, {0, 0, 160, 120}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QPalette palette = Theme{Theme::Selection::defaultTheme, row.scheme, false}.windowPalette();
        const QImage plain = paintedCard(row.format, palette, row.card, row.clip, false);
        const QImage told = paintedCard(row.format, palette, row.card, row.clip, true);
        const QImage path = antialiasedCard(row.format, palette, row.card, row.clip);
        // Both drawings are held against the same reference, so a failure tells which of the two
        // strays.
        EXPECT_EQ(differingPixels(plain, path), 0) << "the card drawn in parts is its antialiased path";
        EXPECT_EQ(differingPixels(told, path), 0) << "the fill blended beforehand gives the same pixels";
        // The card is there at all: its middle differs from the backdrop.
        EXPECT_NE(told.pixel(row.clip.intersected(row.card.toRect()).center()),
                  palette.color(QPalette::Window).rgb());
    }
}

TEST(ReviewSectionCardTest, TheBackdropIsKnownOnlyUnderAMarkedSolidFill) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    QWidget window;
    window.setPalette(palette);
    auto* host = new QWidget(&window);
    host->setAutoFillBackground(true);
    auto* between = new QWidget(host);
    auto* card = new QWidget(between);

    // Filled but not marked: some other painter may lie between.
    EXPECT_FALSE(ReviewSection::solidBackdrop(card));

    ReviewSection::markSolidBackdrop(host);
    ASSERT_TRUE(ReviewSection::solidBackdrop(card));
    EXPECT_EQ(*ReviewSection::solidBackdrop(card), QColor(236, 236, 236));

    // A nearer filled widget decides, marked or not.
    between->setAutoFillBackground(true);
    // The search ends at the first filled widget above the card. It must not pass over this
    // unmarked one to reach the marked host behind it.
    EXPECT_FALSE(ReviewSection::solidBackdrop(card));
    between->setAutoFillBackground(false);

    // A translucent fill is no backdrop.
    QPalette clear = palette;
    // Alpha 128 of 255 lets whatever lies behind show through, so the mark on the host is not
    // enough by itself.
    clear.setColor(QPalette::Window, QColor(236, 236, 236, 128));
    host->setPalette(clear);
    EXPECT_FALSE(ReviewSection::solidBackdrop(card));
    host->setPalette(palette);

    // An effect paints what lies under it into a clear picture of its own.
    between->setGraphicsEffect(new QGraphicsOpacityEffect);
    EXPECT_FALSE(ReviewSection::solidBackdrop(card));
    between->setGraphicsEffect(nullptr);
    // With everything put back the colour is known again, which shows that the refusals above came
    // from the changes and left nothing behind.
    EXPECT_TRUE(ReviewSection::solidBackdrop(card));

    // Nothing fills up to the window: unknown.
    QWidget bare;
    auto* lone = new QWidget(&bare);
    EXPECT_FALSE(ReviewSection::solidBackdrop(lone));
}

} // namespace
} // namespace mirvak
