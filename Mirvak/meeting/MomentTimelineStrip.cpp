/*
 * Turns a list of moments into marker buttons on a timeline strip. setMarkers keeps the list and
 * the meeting's length, and relayout then has placeMarkers sort the moments into groups for the
 * current width and make one button per group. A resize runs the same path from the stored values,
 * so they have to outlive the call that set them. Each button holds its own group, which gives its
 * name, tooltip, painted mark and the moment that a click passes to the seek callback.
 */
#include "Mirvak/meeting/MomentTimelineStrip.h"

#include "Mirvak/ui/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mirvak {

namespace {

// One group's marker: the bookmark (one moment) or a circled count (two or
// more) in the accent.
class MomentGroupMarker : public TimelineMarkerButton {
public:
    MomentGroupMarker(std::vector<MomentMarker> group, QWidget* parent)
        : TimelineMarkerButton(parent), group_(std::move(group)) {
        setObjectName("momentStripMarker");
        // Reads the member, as the parameter has been moved from by now. The group must hold at
        // least one moment, or front() has nothing to return.
        setAccessibleName(QString::fromStdString(
            TimelineMarkerLayout::accessibilityLabel(std::int64_t(group_.size()), group_.front().timestamp())));
        setToolTip(QString::fromStdString(MomentTimelineStrip::tooltip(group_)));
    }

    const MomentMarker& first() const { return group_.front(); }

protected:
    void paintMark(QPainter& painter) override {
        // The Active colour is asked for by name, so that the mark looks the same in a window
        // without the focus.
        const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
        const QRectF frame = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (group_.size() == 1) {
            // A filled bookmark, drawn so that it shows on every icon theme.
            const double width = 10;
            const double height = 14;
            const QPointF origin(frame.center().x() - width / 2, frame.center().y() - height / 2);
            QPainterPath path;
            path.moveTo(origin);
            path.lineTo(origin.x() + width, origin.y());
            path.lineTo(origin.x() + width, origin.y() + height);
            // The middle of the lower edge sits 4 points higher, which cuts the notch. In a
            // 24-point square the bookmark spans 7 to 17 across and 5 to 19 down, with the notch
            // at (12, 15).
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
        QFont small = textFont(font(), TextStyle::caption2, QFont::Bold);
        painter.setFont(small);
        painter.setPen(palette().color(QPalette::HighlightedText));
        // 99 moments show as "99" and 100 as "99+", which keeps the text short enough for the
        // circle; the accessible name still has the exact count.
        const QString count = group_.size() > 99 ? QStringLiteral("99+") : QString::number(group_.size());
        painter.drawText(circle, Qt::AlignCenter, count);
    }

private:
    std::vector<MomentMarker> group_;
};

} // namespace

MomentTimelineStrip::MomentTimelineStrip(Seek seek, QWidget* parent)
    : TimelineStrip("Moments on the timeline", parent), seek_(std::move(seek)) {
    setObjectName("momentTimelineStrip");
}

void MomentTimelineStrip::setMarkers(std::vector<MomentMarker> markers, double duration) {
    // NaN is not equal to itself, so two NaN lengths are compared apart; otherwise each call with
    // such a length would make the buttons again.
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
    // The grouping sorts stably, so moments at the same fraction keep the order they have in
    // `markers`.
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

void MomentTimelineStrip::placeMarkers(double width) {
    // Only the items are moved out of a group, so its offset can still be read below.
    for (auto& group : groups(markers_, duration_, width)) {
        auto* button = new MomentGroupMarker(std::move(group.items), this);
        // The strip is the connection's context and the button its sender, so both exist when this
        // runs. An empty callback makes the click do nothing.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (seek_) {
                seek_(button->first());
            }
        });
        place(button, group.offset);
    }
}

} // namespace mirvak
