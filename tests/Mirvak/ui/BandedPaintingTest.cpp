#include "Mirvak/ui/BandedPainting.h"

#include "Mirvak/ui/ApplicationStyle.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mirvak {
namespace {

// An image of `size` logical pixels at `ratio` device pixels each, filled
// white, with `paint` run on it.
QImage painted(QSize size, double ratio, const std::function<void(QPainter&)>& paint) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

QLinearGradient acrossGradient(int width) {
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(40, 90, 200, 200));
    gradient.setColorAt(1, QColor(220, 60, 30, 120));
    return gradient;
}

// Every band together paints what one call paints: no row left out or
// painted twice where two bands meet, at whole and fractional pixel ratios,
// for areas of one band, a few bands and a last band that is cut short.
TEST(BandedPaintingTest, BandsPaintTheSamePixelsAsOneCall) {
    const struct {
        QSize size;
        double ratio;
    } cases[] = {
        {{20, 64}, 1},
        {{20, 65}, 1},
        {{20, 300}, 1},
        {{20, 300}, 1.25},
        {{20, 301}, 2},
        {{7, 1000}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " @" << c.ratio);
        const QRect area(QPoint(0, 0), c.size);
        const QColor translucent(10, 120, 60, 90);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(area).adjusted(1.5, 2.5, -1.5, -2.5), 5, 5);
        const QImage whole = painted(c.size, c.ratio, [&](QPainter& painter) {
            painter.fillRect(area, acrossGradient(c.size.width()));
            painter.fillRect(area.adjusted(2, 0, -2, 0), translucent);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(rounded, translucent);
        });
        const QImage banded = painted(c.size, c.ratio, [&](QPainter& painter) {
            BandedPainting::fillRect(painter, area, acrossGradient(c.size.width()));
            BandedPainting::fillRect(painter, area.adjusted(2, 0, -2, 0), translucent);
            painter.setRenderHint(QPainter::Antialiasing);
            BandedPainting::draw(painter, area, [&] { painter.fillPath(rounded, translucent); });
        });
        EXPECT_EQ(banded, whole);
    }
}

// A band's clip narrows the clip already set, never replaces it: what lies
// outside the caller's clip stays as it was.
TEST(BandedPaintingTest, BandsStayInsideTheClipAlreadySet) {
    const QSize size(16, 400);
    const QRect clip(0, 100, 16, 150);
    const QImage drawn = painted(size, 1, [&](QPainter& painter) {
        painter.setClipRect(clip);
        BandedPainting::draw(painter, QRect(QPoint(0, 0), size),
                             [&] { painter.fillRect(QRect(QPoint(0, 0), size), Qt::black); });
    });
    for (int y = 0; y < size.height(); ++y) {
        const bool inside = clip.contains(QPoint(3, y));
        ASSERT_EQ(drawn.pixelColor(3, y) == QColor(Qt::black), inside) << "row " << y;
    }
}

// The application's style draws a long scroll bar as Fusion draws it, on
// devices of one and two pixels a point, and in a zoomed view (whose bands
// would be scaled, and blurred, were they drawn on images).
TEST(BandedPaintingTest, TheApplicationStyleDrawsScrollBarsAsFusionDoes) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ApplicationStyle style;
    const struct {
        double ratio;
        double zoom;
    } views[] = {{1, 1}, {2, 1}, {1, 1.5}};
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        for (const auto& view : views) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " @" << view.ratio << " zoom "
                                            << view.zoom);
            const QSize size = orientation == Qt::Vertical ? QSize(14, 700) : QSize(700, 14);
            QScrollBar bar(orientation);
            bar.resize(size);
            QStyleOptionSlider option;
            option.initFrom(&bar);
            option.rect = QRect(QPoint(0, 0), size);
            option.subControls = QStyle::SC_All;
            option.orientation = orientation;
            option.minimum = 0;
            option.maximum = 10'000;
            option.pageStep = 600;
            option.sliderPosition = option.sliderValue = 2'500;
            const QSize canvas = (QSizeF(size) * view.zoom).toSize();
            const QImage expected = painted(canvas, view.ratio, [&](QPainter& painter) {
                painter.scale(view.zoom, view.zoom);
                fusion->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
            });
            const QImage drawn = painted(canvas, view.ratio, [&](QPainter& painter) {
                painter.scale(view.zoom, view.zoom);
                style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
            });
            EXPECT_EQ(drawn, expected);
        }
    }
}

} // namespace
} // namespace mirvak
