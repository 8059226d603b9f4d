/*
 * Measures and draws a short label in a tinted capsule. The widget and views that draw their own
 * badges share the static size() and paint(), so both look alike as long as they pass the same
 * font. In the widget that font is set once in the constructor and read back through font().
 */
#include "Mirvak/explore-views/ExploreBadge.h"

#include "Mirvak/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mirvak {

namespace {

constexpr double horizontalPadding = 6;
constexpr double verticalPadding = 1;

} // namespace

ExploreBadge::ExploreBadge(const QString& text, const QColor& tint, QWidget* parent)
    : QWidget(parent), text_(text), tint_(tint) {
    setObjectName("exploreBadge");
    setTextStyle(this, TextStyle::caption2, QFont::DemiBold);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void ExploreBadge::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    // The accessible name is a copy of the text and has to be renewed with it.
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void ExploreBadge::setTint(const QColor& tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = tint;
    update();
}

QSizeF ExploreBadge::size(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    // Padding counts on both sides: a text 30 wide gives 30 + 2 * 6 = 42.
    return {metrics.horizontalAdvance(text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ExploreBadge::paint(QPainter& painter, const QRectF& bounds, const QString& text, const QColor& tint,
                         const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint;
    // Scales the tint's own alpha instead of replacing it: a tint at 0.5 fills at 0.07.
    fill.setAlphaF(static_cast<float>(tint.alphaF() * fillOpacity));
    QPainterPath capsule;
    // A radius of half the height makes the ends semicircles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setPen(tint);
    painter.setFont(font);
    painter.drawText(bounds, Qt::AlignCenter, text);
    painter.restore();
}

QSize ExploreBadge::sizeHint() const {
    const QSizeF shown = size(text_, font());
    // Rounded up, since rounding down could leave less room than the text needs.
    return QSize(static_cast<int>(std::ceil(shown.width())), static_cast<int>(std::ceil(shown.height())));
}

void ExploreBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), text_, tint_, font());
}

} // namespace mirvak
