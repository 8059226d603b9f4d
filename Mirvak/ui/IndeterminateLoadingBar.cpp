#include "Mirvak/ui/IndeterminateLoadingBar.h"

#include "Mirvak/ui/AnimationTimeline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mirvak {

IndeterminateLoadingBar::IndeterminateLoadingBar(const QString& label, QWidget* parent)
    : QWidget(parent), timeline_(new AnimationTimeline(this, true)) {
    setObjectName("indeterminateLoadingBar");
    setAccessibleName(label);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(3);
}

QSize IndeterminateLoadingBar::sizeHint() const {
    return {120, 3};
}

double IndeterminateLoadingBar::segmentWidth(double width) {
    return std::max(0.3 * width, 48.0);
}

double IndeterminateLoadingBar::segmentOffset(double width, double t) {
    const double p = std::fmod(t, period) / period;
    const double eased = p < 0.5 ? 2 * p * p : 1 - std::pow(2 - 2 * p, 2) / 2;
    const double segment = segmentWidth(width);
    return (width + segment) * eased - segment;
}

void IndeterminateLoadingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const bool still = timeline_->isStill();
    QColor tint = palette().color(QPalette::Highlight);
    QColor track = tint;
    track.setAlphaF(trackOpacity(still));
    painter.fillRect(rect(), track);
    if (still) {
        return;
    }
    const double width = this->width();
    const double segment = segmentWidth(width);
    QPainterPath capsule;
    const double radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(segmentOffset(width, AnimationTimeline::now()), 0, segment, height()), radius,
                           radius);
    painter.fillPath(capsule, tint);
}

} // namespace mirvak
