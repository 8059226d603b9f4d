#include "Mirvak/ui/WallpaperGlow.h"

#include "Mirvak/ui/AppWallpaper.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mirvak {
namespace {

using Choice = AppWallpaper::Choice;
using Scheme = Theme::Scheme;

WallpaperStyle styleOf(Choice choice, Scheme scheme) { return *AppWallpaper::style(choice, scheme); }

// Draws `style` on a fresh image, the canvas at `offset`. With
// `throughQPainter` the caller's clip (the whole image) leaves every layer to
// QPainter's own fills: the pixels the direct glow must reproduce.
QImage drawn(const WallpaperStyle& style, QSize image, QImage::Format format, QPoint offset, QSize canvas,
             bool throughQPainter) {
    QImage picture(image, format);
    picture.fill(QColor(0x20, 0x40, 0x60));
    QPainter painter(&picture);
    if (throughQPainter) {
        painter.setClipRect(picture.rect());
    }
    painter.translate(offset);
    AppWallpaper::draw(painter, style, canvas);
    return picture;
}

// How many pixels differ from `reference`, and where the first lies. Two
// renderings made here and now, not a stored picture: the direct glow
// promises QPainter's own pixels, and a slip of one step in the ramp index
// (a run restarted at the wrong pixel, a transform composed in another
// order) shows as single-step differences.
std::string differences(const QImage& actual, const QImage& reference) {
    int count = 0;
    std::string first;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            if (a != b) {
                if (count++ == 0) {
                    first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                            QColor::fromRgba(a).name(QColor::HexArgb).toStdString() + " instead of " +
                            QColor::fromRgba(b).name(QColor::HexArgb).toStdString();
                }
            }
        }
    }
    return std::to_string(count) + " pixels differ" + first;
}

// Columns: case name, wallpaper, scheme, image size, pixel format, where the
// canvas lies in the image and its size.
struct SameAsQPainterCase {
    const char* name;
    Choice choice;
    Scheme scheme;
    QSize image;
    QImage::Format format;
    QPoint offset;
    QSize canvas;
};

TEST(WallpaperGlowTest, GivesThePixelsOfQPaintersOwnFill) {
    constexpr auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    const SameAsQPainterCase cases[] = {
        {"afterglow light, full HD", Choice::afterglow, Scheme::light, {1920, 1080}, premultiplied, {}, {1920, 1080}},
        {"afterglow dark, full HD, opaque surface", Choice::afterglow, Scheme::dark, {1920, 1080}, QImage::Format_RGB32, {}, {1920, 1080}},
        {"graphite light, tall", Choice::graphite, Scheme::light, {801, 1203}, premultiplied, {}, {801, 1203}},
        {"graphite dark, swatch sized", Choice::graphite, Scheme::dark, {120, 68}, premultiplied, {}, {120, 68}},
        // Rows longer than the raster engine computes in one run.
        {"afterglow light, wider than one run", Choice::afterglow, Scheme::light, {4100, 300}, premultiplied, {}, {4100, 300}},
        {"afterglow dark, one pixel", Choice::afterglow, Scheme::dark, {1, 1}, premultiplied, {}, {1, 1}},
        // The canvas inside a larger surface, as a widget lies in its window.
        {"afterglow light, offset canvas", Choice::afterglow, Scheme::light, {700, 500}, premultiplied, {13, 7}, {650, 470}},
        {"afterglow dark, canvas past the surface", Choice::afterglow, Scheme::dark, {400, 300}, premultiplied, {-30, 50}, {500, 400}},
    };
    for (const SameAsQPainterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WallpaperStyle style = styleOf(c.choice, c.scheme);
        const QImage direct = drawn(style, c.image, c.format, c.offset, c.canvas, false);
        const QImage reference = drawn(style, c.image, c.format, c.offset, c.canvas, true);
        EXPECT_EQ(differences(direct, reference), "0 pixels differ");
    }
}

TEST(WallpaperGlowTest, APartialRepaintMatchesTheWholePicture) {
    // Repainting only some rectangles (as a window repaints behind a
    // changed control) must neither blend the glow twice outside them nor
    // give other pixels inside them.
    const WallpaperStyle style = styleOf(Choice::afterglow, Scheme::light);
    const QSize size(1280, 800);
    const QImage whole = drawn(style, size, QImage::Format_ARGB32_Premultiplied, {}, size, false);
    QImage repainted = whole;
    QRegion region(QRect(101, 430, 333, 77));
    region += QRect(1001, 700, 17, 100);
    region += QRect(3, 1, 5, 799);
    repainted.paintEngine()->setSystemClip(region);
    {
        QPainter painter(&repainted);
        ASSERT_TRUE(WallpaperGlow::canPaint(painter, size));
        AppWallpaper::draw(painter, style, size);
    }
    repainted.paintEngine()->setSystemClip(QRegion());
    EXPECT_EQ(differences(repainted, whole), "0 pixels differ");
}

// Columns: case name, how the painter is set up, whether the direct glow
// applies.
struct CanPaintCase {
    const char* name;
    QImage::Format format;
    std::function<void(QPainter&)> setUp;
    QSizeF canvas;
    bool expected;
};

TEST(WallpaperGlowTest, AppliesOnlyWhereItGivesQPaintersPixels) {
    const auto nothing = [](QPainter&) {};
    const CanPaintCase cases[] = {
        {"premultiplied surface", QImage::Format_ARGB32_Premultiplied, nothing, {200, 100}, true},
        {"opaque surface", QImage::Format_RGB32, nothing, {200, 100}, true},
        {"whole-pixel offset", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.translate(3, -4); }, {200, 100}, true},
        {"non-premultiplied image", QImage::Format_ARGB32, nothing, {200, 100}, false},
        {"16-bit image", QImage::Format_RGB16, nothing, {200, 100}, false},
        {"half-pixel offset", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.translate(0.5, 0); }, {200, 100}, false},
        {"scaled", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.scale(2, 2); }, {200, 100}, false},
        {"translucent", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setOpacity(0.5); }, {200, 100}, false},
        {"another composition", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }, {200, 100}, false},
        {"the caller's clip", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setClipRect(QRect(0, 0, 50, 50)); }, {200, 100}, false},
        {"a window set", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.setWindow(0, 0, 100, 50); }, {200, 100}, false},
        {"fractional canvas", QImage::Format_ARGB32_Premultiplied, nothing, {200.5, 100}, false},
    };
    for (const CanPaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(240, 120, c.format);
        QPainter painter(&image);
        c.setUp(painter);
        EXPECT_EQ(WallpaperGlow::canPaint(painter, c.canvas), c.expected);
    }
    SCOPED_TRACE("device pixel ratio 2");
    QImage hiDpi(240, 120, QImage::Format_ARGB32_Premultiplied);
    hiDpi.setDevicePixelRatio(2);
    QPainter painter(&hiDpi);
    EXPECT_FALSE(WallpaperGlow::canPaint(painter, QSizeF(120, 60)));
}

} // namespace
} // namespace mirvak
