/*
 * Draws meeting lengths as bars on a Qt chart and turns mouse positions into dates. The
 * constructor builds the series and axes once; after that a new selection only refills the two bar
 * outlines. The mouse handlers report a date through the picked callback and leave the selection
 * alone, so the bars change only when setSelectedDate() is called. Bars, axis ends and hit tests
 * share one scale, milliseconds since 1970.
 */
#include "Mirvak/explore-views/ExploreSeriesChart.h"

#include "Mirvak/explore-views/ExploreSeriesRules.h"
#include "Mirvak/ui/TextStyle.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

constexpr double day = 86'400;
// A bar leaves this share of its day free on each side.
constexpr double barInset = 0.15;

// The date axis counts in milliseconds while Date holds seconds; dateAt() divides by 1000 to go
// back.
qreal msecs(double seconds) {
    return static_cast<qreal>(seconds * 1000.0);
}

// ObjectMode makes the coordinates fractions of the painted shape, so the fill fits at any size.
// The opacity scales both ends: 0.7 gives 0.7 at the top and 0.49 at the bottom.
QBrush barBrush(const Theme& theme, double opacity) {
    QLinearGradient fill(0, 0, 0, 1);
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, Theme::toQColor(theme.accent(), opacity));
    fill.setColorAt(1, Theme::toQColor(theme.accent(), 0.7 * opacity));
    return fill;
}

} // namespace

// Expects the occurrences oldest first, since the first and last of them set the ends of the date
// axis. The calendar is moved into its member, so the body must read calendar_ and not the
// parameter. The chart takes ownership of the series and axes added to it.
ExploreSeriesChart::ExploreSeriesChart(const Theme& theme, const ExploreSeries& series, ZonedCalendar calendar,
                                       QWidget* parent)
    : QChartView(new QChart(), parent), occurrences_(series.occurrences), calendar_(std::move(calendar)) {
    setObjectName("exploreSeriesChart");
    setFixedHeight(height);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet("background: transparent");
    setMouseTracking(false);
    chart()->legend()->hide();
    chart()->setBackgroundVisible(false);
    chart()->setBackgroundRoundness(0);
    // Room on the right for the last date label.
    chart()->setMargins(QMargins(0, 0, 14, 0));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);

    // Each of the two bar sets is one area over a line that rises and falls
    // around every bar it holds: two series for any number of meetings.
    fullLine_ = new QLineSeries(this);
    dimmedLine_ = new QLineSeries(this);
    full_ = new QAreaSeries(fullLine_);
    full_->setName("Minutes");
    full_->setBrush(barBrush(theme, 1));
    full_->setPen(Qt::NoPen);
    dimmed_ = new QAreaSeries(dimmedLine_);
    dimmed_->setName("Minutes");
    dimmed_->setBrush(barBrush(theme, dimmed));
    dimmed_->setPen(Qt::NoPen);
    chart()->addSeries(dimmed_);
    chart()->addSeries(full_);

    // Without occurrences the axis still gets a real span, from half a day before 1970 began to a
    // day and a half after.
    double first = 0;
    double last = day;
    // Starting from the typical length keeps the dashed rule inside the plot even when every
    // meeting is shorter.
    double longest = series.typicalDuration / 60;
    if (!occurrences_.empty()) {
        // When no start of day is found the meeting's own start stands in. drawBars() falls back
        // the same way, so the outer bars stay within these ends.
        first = calendar_.startOfDay(occurrences_.front().startedAt).value_or(occurrences_.front().startedAt).secondsSince1970;
        last = calendar_.startOfDay(occurrences_.back().startedAt).value_or(occurrences_.back().startedAt).secondsSince1970 +
               day;
        for (const auto& occurrence : occurrences_) {
            longest = std::max(longest, occurrence.duration / 60);
        }
    }
    // Half a day of room at either end, so that the outer bars stand whole.
    const double from = first - day / 2;
    const double to = last + day / 2;

    typical_ = new QLineSeries;
    typical_->setName("Typical");
    QPen rule(roleColor(theme, ColorRole::secondaryText));
    rule.setWidthF(1);
    rule.setDashPattern({4, 3});
    typical_->setPen(rule);
    // Two points at the very ends of the axis carry the rule across the whole plot.
    typical_->append(msecs(from), series.typicalDuration / 60);
    typical_->append(msecs(to), series.typicalDuration / 60);
    chart()->addSeries(typical_);

    const QColor secondary = roleColor(theme, ColorRole::secondaryText);
    const QFont caption = textFont(font(), TextStyle::caption2);
    dates_ = new QDateTimeAxis;
    dates_->setTitleText("Date");
    dates_->setTitleVisible(false);
    dates_->setFormat("MMM d");
    dates_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs(from))),
                     QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs(to))));
    // One meeting still gives 2 ticks, four give 4, and twenty stop at 6. The ticks are spread
    // evenly over the range, so a label need not fall on a meeting's day.
    dates_->setTickCount(std::clamp(static_cast<int>(occurrences_.size()), 2, 6));
    dates_->setGridLineVisible(false);
    dates_->setLabelsColor(secondary);
    dates_->setLabelsFont(caption);
    dates_->setLinePenColor(roleColor(theme, ColorRole::secondaryText, 0.3));
    chart()->addAxis(dates_, Qt::AlignBottom);

    minutes_ = new QValueAxis;
    minutes_->setTitleText("min");
    minutes_->setTitleFont(caption);
    minutes_->setTitleBrush(secondary);
    // Three marks at 0, top / 2 and top: an even top keeps them whole.
    double top = std::max(2.0, std::ceil(longest * 1.15));
    // With a longest length of 44 minutes, 50.6 rounds up to 51 and then goes to 52, which puts
    // the marks at 0, 26 and 52. The floor of 2 keeps the range open when every length is zero.
    if (std::fmod(top, 2) != 0) {
        top += 1;
    }
    minutes_->setRange(0, top);
    minutes_->setTickCount(3);
    minutes_->setLabelFormat("%d");
    minutes_->setLineVisible(false);
    minutes_->setGridLineColor(roleColor(theme, ColorRole::secondaryText, 0.25));
    minutes_->setLabelsColor(secondary);
    minutes_->setLabelsFont(caption);
    chart()->addAxis(minutes_, Qt::AlignLeft);

    // A series can be attached to an axis only once both are in the chart, so this comes after all
    // the add calls. Sharing both axes puts the bars and the rule on one scale.
    for (QAbstractSeries* each : {static_cast<QAbstractSeries*>(dimmed_), static_cast<QAbstractSeries*>(full_),
                                  static_cast<QAbstractSeries*>(typical_)}) {
        each->attachAxis(dates_);
        each->attachAxis(minutes_);
    }
    drawBars();
    setAccessibleName("Length of each meeting");
}

// Rebuilds both outlines from the occurrences and the selection. A bar is four points: up at its
// left edge, across, and down at its right. Each ends at zero, so the stretch to the next bar
// encloses no area. The edges lie 12,960 and 73,440 seconds after the start of the day, 0.15 and
// 0.85 of it.
void ExploreSeriesChart::drawBars() {
    QList<QPointF> full;
    QList<QPointF> dimmedPoints;
    for (const ExploreSeries::Occurrence& occurrence : occurrences_) {
        const double start =
            calendar_.startOfDay(occurrence.startedAt).value_or(occurrence.startedAt).secondsSince1970;
        const qreal left = msecs(start + day * barInset);
        const qreal right = msecs(start + day * (1 - barInset));
        const qreal minutes = occurrence.duration / 60;
        QList<QPointF>& points =
            ExploreSeriesRules::isHighlighted(occurrence, selected_, calendar_) ? full : dimmedPoints;
        points << QPointF(left, 0) << QPointF(left, minutes) << QPointF(right, minutes) << QPointF(right, 0);
    }
    // Replacing the whole list updates the chart once instead of once per point; an empty list
    // clears that set.
    fullLine_->replace(full);
    dimmedLine_->replace(dimmedPoints);
}

// Does not call the picked callback, so the page may call this from inside it without a loop.
// Dates are compared as exact moments: two within one day differ and redraw the bars.
void ExploreSeriesChart::setSelectedDate(std::optional<Date> date) {
    if (date == selected_) {
        return;
    }
    selected_ = date;
    drawBars();
}

// Goes from view to scene to chart to axis values. The result is the exact moment under the
// pointer, not rounded to a day.
std::optional<Date> ExploreSeriesChart::dateAt(const QPoint& point) const {
    const QPointF inChart = chart()->mapFromScene(mapToScene(point));
    if (!chart()->plotArea().contains(inChart)) {
        return std::nullopt;
    }
    // The mapping comes from the axes, so it works even while the full set holds no points.
    const QPointF value = chart()->mapToValue(inChart, full_);
    return Date{value.x() / 1000.0};
}

// Undoes dateAt() horizontally, to the nearest whole pixel. Only the x of the mapped position is
// used, and a date outside the axis range gives a point beside the plot.
QPoint ExploreSeriesChart::pointOf(Date date) const {
    const QPointF inChart = chart()->mapToPosition(QPointF(msecs(date.secondsSince1970), 0), full_);
    const QPointF scene = chart()->mapToScene(QPointF(inChart.x(), chart()->plotArea().center().y()));
    return mapFromScene(scene);
}

void ExploreSeriesChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    // Set even when the press lands beside the plot, so a drag that begins there starts picking
    // once it enters.
    dragging_ = true;
    const std::optional<Date> date = dateAt(event->position().toPoint());
    if (picked) {
        picked(date);
    }
    event->accept();
}

void ExploreSeriesChart::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    // A drag beyond the plot keeps the last date picked inside it.
    if (const std::optional<Date> date = dateAt(event->position().toPoint()); date && picked) {
        picked(date);
    }
    event->accept();
}

void ExploreSeriesChart::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button ends the drag; releasing another one leaves it running.
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

} // namespace mirvak
