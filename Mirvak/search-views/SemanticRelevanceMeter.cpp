/*
 * Maps a score to a level once, at construction, and paints three bars with those up to that level
 * highlighted. The fixed size and the painting use the same constants, so they must change
 * together.
 */
#include "Mirvak/search-views/SemanticRelevanceMeter.h"

#include "Mirvak/search-views/SemanticSearchViewRules.h"

#include <QPainter>
#include <QPainterPath>

namespace mirvak {

namespace {
constexpr int barWidth = 3;
constexpr int barGap = 2;
constexpr int meterHeight = 13;
} // namespace

SemanticRelevanceMeter::SemanticRelevanceMeter(float score, QWidget* parent)
    : QWidget(parent), level_(SemanticSearchViewRules::relevanceLevel(score)) {
    setObjectName("semanticRelevanceMeter");
    setToolTip(QString::fromStdString(SemanticSearchViewRules::relevanceTooltip(score)));
    setFixedSize(sizeHint());
    setAccessibleName(QString());
}

// Three bars and the two gaps between them: 3 * 3 + 2 * 2 = 13 wide.
QSize SemanticRelevanceMeter::sizeHint() const { return {3 * barWidth + 2 * barGap, meterHeight}; }

void SemanticRelevanceMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor faint = palette().color(QPalette::WindowText);
    faint.setAlphaF(0.18);
    for (int bar = 1; bar <= 3; ++bar) {
        // Gives 7, 10 and 13; the last equals meterHeight, so a taller formula would be cut off at
        // the top.
        const int tall = 3 * bar + 4;
        const QRectF shape((bar - 1) * (barWidth + barGap), height() - tall, barWidth, tall);
        QPainterPath path;
        path.addRoundedRect(shape, 1, 1);
        // Bars count from 1, so level 2 highlights the first two.
        painter.fillPath(path, bar <= level_ ? palette().color(QPalette::Highlight) : faint);
    }
}

} // namespace mirvak
