#include "Mirvak/ui/SkeletonShimmer.h"

#include "Mirvak/ui/AnimationTimeline.h"
#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonParagraph.h"

#include <QEvent>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirvak {

// The content's shapes a second time, in white, seen through the moving
// band. Lies over the content and takes no pointer input.
class SkeletonShimmer::Highlight : public QWidget {
public:
    Highlight(SkeletonShimmer* shimmer)
        : QWidget(shimmer), shimmer_(shimmer), timeline_(new AnimationTimeline(this, true)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const AnimationTimeline& timeline() const { return *timeline_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (timeline_->isStill()) {
            return;
        }
        const QWidget* content = shimmer_->content();
        const double width = content->width();
        const double band = bandWidth(width);
        const double offset = bandOffset(width, AnimationTimeline::now());
        const QPoint origin = content->mapTo(shimmer_, QPoint(0, 0));
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        QColor white(Qt::white);
        white.setAlphaF(highlightOpacity(dark));
        QColor clear = white;
        clear.setAlpha(0);
        QLinearGradient gradient(origin.x() + offset, 0, origin.x() + offset + band, 0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(0.5, white);
        gradient.setColorAt(1, clear);

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QWidget* child : content->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(shimmer_)) {
                continue;
            }
            painter.save();
            painter.translate(child->mapTo(shimmer_, QPoint(0, 0)));
            // The gradient is laid out in the shimmer's coordinates.
            QBrush brush(gradient);
            brush.setTransform(QTransform::fromTranslate(-child->mapTo(shimmer_, QPoint(0, 0)).x(), 0));
            if (const auto* block = qobject_cast<const SkeletonBlock*>(child)) {
                block->paintShapes(painter, brush);
            } else if (const auto* paragraph = qobject_cast<const SkeletonParagraph*>(child)) {
                paragraph->paintShapes(painter, brush);
            }
            painter.restore();
        }
    }

private:
    SkeletonShimmer* shimmer_;
    AnimationTimeline* timeline_;
};

SkeletonShimmer::SkeletonShimmer(const QString& label, const Content& content, QWidget* parent) : QWidget(parent) {
    setAccessibleName(label);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = content(this);
    layout->addWidget(content_, 0, 0);
    highlight_ = new Highlight(this);
    layout->addWidget(highlight_, 0, 0);
    highlight_->raise();
    applyShapeColor();
}

const AnimationTimeline& SkeletonShimmer::timeline() const {
    return highlight_->timeline();
}

double SkeletonShimmer::bandWidth(double width) {
    return std::max(0.45 * width, 120.0);
}

double SkeletonShimmer::bandOffset(double width, double t) {
    const double q = std::min(std::fmod(t, cycle) / crossing, 1.0);
    const double band = bandWidth(width);
    return (width + band) * q - band;
}

QColor SkeletonShimmer::quaternaryColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::PlaceholderText);
    color.setAlphaF(color.alphaF() * 0.35);
    return color;
}

void SkeletonShimmer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyShapeColor();
    }
}

void SkeletonShimmer::applyShapeColor() {
    QPalette shapes = content_->palette();
    const QColor color = quaternaryColor(palette());
    if (shapes.color(QPalette::WindowText) != color) {
        shapes.setColor(QPalette::WindowText, color);
        content_->setPalette(shapes);
    }
}

} // namespace mirvak
