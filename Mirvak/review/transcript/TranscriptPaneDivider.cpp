/*
 * Turns mouse movement on the divider into new pane widths and draws its line. A left press
 * records the pointer's position, the first real move reads the starting width, and each further
 * move reports a width until the release ends the drag. The stored width lives elsewhere: it is
 * read and written through the callbacks given to the constructor.
 */
#include "Mirvak/review/transcript/TranscriptPaneDivider.h"

#include "Mirvak/review/ReviewSplitLayout.h"
#include "Mirvak/ui/BandedPainting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace mirvak {

namespace {

// Reports the divider as invisible, so that assistive technologies skip it.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Separator) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// Null leaves an object of another class to the remaining factories.
QAccessibleInterface* hiddenDividerFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("mirvak::TranscriptPaneDivider") && object && object->isWidgetType()) {
        return new HiddenAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

TranscriptPaneDivider::TranscriptPaneDivider(std::function<double()> width, std::function<void(double)> drag,
                                             std::function<void()> ended, QWidget* parent)
    : QWidget(parent), width_(std::move(width)), drag_(std::move(drag)), ended_(std::move(ended)) {
    // Accessibility factories are global to the application, so the static initialiser installs
    // this one once, however many dividers are made.
    static const bool installed = [] {
        QAccessible::installFactory(hiddenDividerFactory);
        return true;
    }();
    (void)installed;
    setObjectName("transcriptPaneDivider");
    setFixedWidth(hitWidth);
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// From 400, a move of 30 to the right gives 370 and one of 30 to the left gives 430, before
// clamping.
double TranscriptPaneDivider::draggedWidth(double start, double translation) {
    return ReviewSplitLayout::clampedTranscriptWidth(start - translation);
}

void TranscriptPaneDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The system separator colour: the window text at low opacity, as the
    // desktop's own separators draw it.
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15);
    // In bands: a translucent line the pane's height would go to Qt's pool.
    BandedPainting::fillRect(painter, QRect(width() / 2, 0, 1, height()), line);
}

void TranscriptPaneDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global, because the divider itself moves as the pane resizes and local coordinates would
    // shift under a still pointer.
    pressX_ = event->globalPosition().x();
    event->accept();
}

void TranscriptPaneDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressX_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double translation = event->globalPosition().x() - *pressX_;
    // A drag begins once the pointer has moved at least 1 px.
    if (!dragStart_ && std::abs(translation) < 1) {
        return;
    }
    if (!dragStart_) {
        dragStart_ = width_();
    }
    // Measured from the width at the start of the drag, so moves beyond the clamp do not add up to
    // an offset.
    drag_(draggedWidth(*dragStart_, translation));
    event->accept();
}

void TranscriptPaneDivider::mouseReleaseEvent(QMouseEvent* event) {
    const bool dragged = dragStart_.has_value();
    // Cleared before the callback, so isDragging() is already false inside ended_; a click without
    // a drag does not call it.
    pressX_.reset();
    dragStart_.reset();
    if (dragged && ended_) {
        ended_();
    }
    event->accept();
}

} // namespace mirvak
