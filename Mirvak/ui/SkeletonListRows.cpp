#include "Mirvak/ui/SkeletonListRows.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace mirvak {

SkeletonListRows::SkeletonListRows(int count, const QString& label, QWidget* parent)
    : QWidget(parent), count_(count), timer_(new QTimer(this)) {
    setObjectName("skeletonListRows");
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, [this] {
        phase_ += 0.02;
        if (phase_ > 1.0) {
            phase_ = 0;
        }
        update();
    });
}

QSize SkeletonListRows::sizeHint() const {
    return {320, count_ * rowHeight + std::max(0, count_ - 1) * rowSpacing};
}

void SkeletonListRows::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void SkeletonListRows::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

void SkeletonListRows::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor base = palette().color(QPalette::WindowText);
    base.setAlphaF(0.08);
    QColor band = palette().color(QPalette::WindowText);
    band.setAlphaF(0.16);
    const double center = -0.3 + phase_ * 1.6;
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, base);
    gradient.setColorAt(std::clamp(center - 0.15, 0.0, 1.0), base);
    gradient.setColorAt(std::clamp(center, 0.0, 1.0), band);
    gradient.setColorAt(std::clamp(center + 0.15, 0.0, 1.0), base);
    gradient.setColorAt(1, base);
    for (int row = 0; row < count_; ++row) {
        const int top = row * (rowHeight + rowSpacing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, top, width(), rowHeight), 8, 8);
        painter.fillPath(path, gradient);
    }
}

} // namespace mirvak
