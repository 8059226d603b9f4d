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

QSize ExploreBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * horizontalPadding)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)));
}

void ExploreBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QColor fill = tint_;
    fill.setAlphaF(static_cast<float>(tint_.alphaF() * fillOpacity));
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setPen(tint_);
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

} // namespace mirvak
