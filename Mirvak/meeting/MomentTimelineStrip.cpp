#include "Mirvak/meeting/MomentTimelineStrip.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mirvak {

namespace {

// One group's marker: the bookmark (one moment) or a circled count (two or
// more) in the accent, with a focus ring while the keyboard is on it.
class MomentGroupMarker : public QAbstractButton {
public:
    MomentGroupMarker(std::vector<MomentMarker> group, QWidget* parent)
        : QAbstractButton(parent), group_(std::move(group)) {
        setFixedSize(int(TimelineMarkerLayout::markerSize), int(TimelineMarkerLayout::markerSize));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setObjectName("momentStripMarker");
        setAccessibleName(QString::fromStdString(
            TimelineMarkerLayout::accessibilityLabel(std::int64_t(group_.size()), group_.front().timestamp())));
        setToolTip(QString::fromStdString(MomentTimelineStrip::tooltip(group_)));
    }

    const MomentMarker& first() const { return group_.front(); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Space clicks a button already; Return seeks as well.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
        const QRectF frame = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (hasFocus()) {
            painter.setPen(QPen(accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        }
        if (group_.size() == 1) {
            // A filled bookmark, drawn so that it shows on every icon theme.
            const double width = 10;
            const double height = 14;
            const QPointF origin(frame.center().x() - width / 2, frame.center().y() - height / 2);
            QPainterPath path;
            path.moveTo(origin);
            path.lineTo(origin.x() + width, origin.y());
            path.lineTo(origin.x() + width, origin.y() + height);
            path.lineTo(origin.x() + width / 2, origin.y() + height - 4);
            path.lineTo(origin.x(), origin.y() + height);
            path.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? accent.darker(130) : accent);
            painter.drawPath(path);
            return;
        }
        const double diameter = 17;
        const QRectF circle(frame.center().x() - diameter / 2, frame.center().y() - diameter / 2, diameter, diameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? accent.darker(130) : accent);
        painter.drawEllipse(circle);
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.75);
        small.setWeight(QFont::Bold);
        painter.setFont(small);
        painter.setPen(palette().color(QPalette::HighlightedText));
        const QString count = group_.size() > 99 ? QStringLiteral("99+") : QString::number(group_.size());
        painter.drawText(circle, Qt::AlignCenter, count);
    }

private:
    std::vector<MomentMarker> group_;
};

} // namespace

MomentTimelineStrip::MomentTimelineStrip(Seek seek, QWidget* parent) : QWidget(parent), seek_(std::move(seek)) {
    setObjectName("momentTimelineStrip");
    setAccessibleName("Moments on the timeline");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(stripHeight);
}

void MomentTimelineStrip::setMarkers(std::vector<MomentMarker> markers, double duration) {
    if (markers == markers_ && (duration == duration_ || (std::isnan(duration) && std::isnan(duration_)))) {
        return;
    }
    markers_ = std::move(markers);
    duration_ = duration;
    relayout();
}

std::vector<TimelineMarkerLayout::Group<MomentMarker>>
MomentTimelineStrip::groups(const std::vector<MomentMarker>& markers, double duration, double width) {
    std::vector<TimelineMarkerLayout::Positioned<MomentMarker>> positioned;
    positioned.reserve(markers.size());
    for (const MomentMarker& marker : markers) {
        if (const std::optional<double> fraction = marker.timelineFraction(duration)) {
            positioned.push_back({marker, *fraction});
        }
    }
    return TimelineMarkerLayout::groups(std::move(positioned), width);
}

std::string MomentTimelineStrip::tooltip(const std::vector<MomentMarker>& group) {
    std::string text;
    for (const MomentMarker& marker : group) {
        if (!text.empty()) {
            text += '\n';
        }
        text += marker.timestamp() + " \u00B7 " + marker.displayTitle();
    }
    return text;
}

std::vector<QAbstractButton*> MomentTimelineStrip::markerButtons() const {
    return buttons_;
}

QSize MomentTimelineStrip::sizeHint() const {
    return {240, stripHeight};
}

QSize MomentTimelineStrip::minimumSizeHint() const {
    return {0, stripHeight};
}

void MomentTimelineStrip::relayout() {
    for (QAbstractButton* button : buttons_) {
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    for (auto& group : groups(markers_, duration_, width())) {
        auto* button = new MomentGroupMarker(std::move(group.items), this);
        button->move(int(std::lround(group.offset)), (height() - button->height()) / 2);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (seek_) {
                seek_(button->first());
            }
        });
        button->show();
        buttons_.push_back(button);
    }
    update();
}

void MomentTimelineStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MomentTimelineStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.12);
    const QRectF bar(0, (height() - trackHeight) / 2, width(), trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, trackHeight / 2, trackHeight / 2);
}

} // namespace mirvak
