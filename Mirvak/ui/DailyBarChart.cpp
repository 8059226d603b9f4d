/*
 * Shows one bar per day and reports the day under the mouse. setContent() discards the old series,
 * axes and overlays and builds new ones from content_. placeOverlays() then puts the average
 * label, the day marks and the accessible elements where the plot area now is, and runs again
 * whenever that area or the widget's size changes. Mouse handlers go through dayAt() to turn a
 * point into a day index for the pick_ callback. A null series_ means there is nothing to place or
 * pick.
 */
#include "Mirvak/ui/DailyBarChart.h"

#include "Mirvak/ui/TextStyle.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace mirvak {

// The callback is called without a test for emptiness, so it must hold a function. The view is
// transparent and the chart has no margins of its own until setContent() makes room for labels.
DailyBarChart::DailyBarChart(int height, Picking picking, std::function<void(std::optional<std::size_t>)> pick,
                             QWidget* parent)
    : QChartView(new QChart(), parent), picking_(picking), pick_(std::move(pick)) {
    setRenderHint(QPainter::Antialiasing);
    setFixedHeight(height);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet("background: transparent");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chart()->legend()->hide();
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->setBackgroundVisible(false);
    chart()->setMargins(QMargins(0, 0, 0, 0));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
    // The plot area can change without a resize of the widget, for instance when axis labels take
    // more room, and the overlays must follow it.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { placeOverlays(); });
}

// Takes down everything that was drawn for the last content, but leaves the accessible elements,
// which setContent() reuses. Each pointer is reset because placeOverlays() tests it before use.
void DailyBarChart::clear() {
    delete averageLabel_;
    averageLabel_ = nullptr;
    delete averageBack_;
    averageBack_ = nullptr;
    for (const Mark& mark : marks_) {
        delete mark.label;
        delete mark.line;
    }
    marks_.clear();
    // This deletes the series along with their bar sets, the average line included, so series_,
    // sets_ and average_ are only reset below and not deleted.
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
        chart()->removeAxis(axis);
        // removeAxis() hands ownership of the axis back to the caller, which therefore has to
        // delete it.
        delete axis;
    }
    series_ = nullptr;
    sets_.clear();
    average_ = nullptr;
}

// Rebuilds the chart from scratch. The order matters: a series must be in the chart before it is
// attached to an axis, and the overlays can be placed only when series and axes both exist.
void DailyBarChart::setContent(Content content) {
    clear();
    content_ = std::move(content);
    const std::size_t count = content_.values.size();
    const QFont labels = textFont(font(), TextStyle::caption);

    // One set per colour in a stacked series: each day has its value in the
    // set of its colour and nothing in the others, so every bar is drawn
    // whole in its own colour.
    std::vector<QColor> setColors;
    // Collects the distinct colours in order of first use. Days beyond the end of the colour list
    // share the default colour.
    for (std::size_t day = 0; day < count; ++day) {
        const QColor colour = day < content_.colors.size() ? content_.colors[day] : QColor();
        if (std::find(setColors.begin(), setColors.end(), colour) == setColors.end()) {
            setColors.push_back(colour);
        }
    }
    // Without days there is still one set, so the series is never without any.
    if (setColors.empty()) {
        setColors.push_back(content_.colors.empty() ? QColor() : content_.colors.front());
    }
    auto* series = new QStackedBarSeries();
    series->setBarWidth(0.72);
    for (const QColor& colour : setColors) {
        auto* set = new QBarSet(content_.setName);
        set->setColor(colour);
        set->setBorderColor(Qt::transparent);
        set->setPen(Qt::NoPen);
        for (std::size_t day = 0; day < count; ++day) {
            const QColor own = day < content_.colors.size() ? content_.colors[day] : QColor();
            // With values 3, 5, 2 in colours A, B, A, the set of A holds 3, 0, 2 and that of B
            // holds 0, 5, 0. The zeros keep each value at its day's position.
            set->append(own == colour ? content_.values[day] : 0);
        }
        series->append(set);
        sets_.push_back(set);
    }
    chart()->addSeries(series);
    series_ = series;

    const int labelHeight = QFontMetrics(labels).height();
    if (!content_.categories.isEmpty()) {
        auto* x = new QBarCategoryAxis();
        x->append(content_.categories);
        x->setGridLineVisible(false);
        x->setTruncateLabels(false);
        x->setLabelsColor(content_.labelColor);
        x->setLabelsFont(labels);
        x->setLinePenColor(content_.gridColor);
        chart()->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        // Half a label's height above the plot leaves room for the upper half of the top value
        // label.
        chart()->setMargins(QMargins(0, labelHeight / 2, 0, 0));
    } else {
        // Days on a value axis (bar i stands at i). The axis's own labels
        // would drop the first one, which sits at the plot's edge; the chart
        // writes them itself under their lines.
        auto* x = new QCategoryAxis();
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Half a day on either side gives the outer bars their full width: 7 days run from -0.5 to
        // 6.5. No days count as one, so the range is never empty.
        x->setRange(-0.5, static_cast<double>(std::max<std::size_t>(count, 1)) - 0.5);
        x->setStartValue(0);
        for (const DayMark& mark : content_.marks) {
            x->append(mark.text, static_cast<double>(mark.index));
            auto* label = new QGraphicsSimpleTextItem(mark.text, chart());
            label->setFont(labels);
            label->setBrush(content_.labelColor);
            auto* line = new QGraphicsLineItem(chart());
            line->setPen(QPen(content_.gridColor, 1));
            // Under the bars, which the axis's own grid would cross.
            line->setZValue(-1);
            // The day is kept in axis units, so placeOverlays() can find its pixel position again
            // after each change of size.
            marks_.push_back({label, line, static_cast<double>(mark.index)});
        }
        // The axis stays for its scale alone; its labels, line and grid are replaced by the items
        // made above.
        x->setLabelsVisible(false);
        x->setLineVisible(false);
        x->setGridLineVisible(false);
        chart()->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        // Room above for the top value label's upper half, below for the days.
        chart()->setMargins(QMargins(0, labelHeight / 2, 0, labelHeight + 4));
    }

    QAbstractAxis* y = nullptr;
    if (!content_.ticks.empty()) {
        auto* ticks = new QCategoryAxis();
        ticks->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        ticks->setStartValue(0);
        for (const Tick& tick : content_.ticks) {
            // QCategoryAxis wants unique labels and rising values, so the ticks should come in
            // that order.
            ticks->append(tick.text, tick.value);
        }
        y = ticks;
    } else {
        auto* values = new QValueAxis();
        values->setLabelFormat("%.0f");
        y = values;
    }
    y->setRange(0, content_.top);
    y->setLineVisible(false);
    y->setGridLineColor(content_.gridColor);
    y->setLabelsColor(content_.labelColor);
    y->setLabelsFont(labels);
    if (!content_.valueTitle.isEmpty()) {
        y->setTitleText(content_.valueTitle);
        y->setTitleBrush(content_.labelColor);
        y->setTitleFont(labels);
    }
    chart()->addAxis(y, Qt::AlignRight);
    series->attachAxis(y);

    // An average of zero would lie on the baseline, and without days there is no span to draw it
    // over, so both leave average_ and its label null.
    if (content_.average && *content_.average > 0 && count > 0) {
        average_ = new QLineSeries();
        average_->setName("Daily average");
        QPen pen(content_.averageColor);
        pen.setWidthF(1);
        pen.setDashPattern(content_.averageDash);
        average_->setPen(pen);
        // The line spans the whole plot, from half a day before the first bar to half a day after
        // the last.
        average_->append(-0.5, *content_.average);
        average_->append(static_cast<double>(count) - 0.5, *content_.average);
        chart()->addSeries(average_);
        // Sharing both axes with the bars puts the line on the same scale.
        average_->attachAxis(chart()->axes(Qt::Horizontal).front());
        average_->attachAxis(y);
        if (content_.averageBack.isValid()) {
            // On a patch of the card's colour: the label sits over the last
            // days' bars.
            averageBack_ = new QGraphicsRectItem(chart());
            averageBack_->setPen(Qt::NoPen);
            averageBack_->setBrush(content_.averageBack);
            averageBack_->setZValue(9);
        }
        averageLabel_ = new QGraphicsSimpleTextItem("avg", chart());
        averageLabel_->setFont(textFont(font(), TextStyle::caption, QFont::DemiBold));
        averageLabel_->setBrush(content_.averageColor);
        // One above the patch's 9, so that the text is drawn over it.
        averageLabel_->setZValue(10);
    }

    // Accessible elements over the bars; the chart's own drawing has none.
    while (elements_.size() > content_.elements.size()) {
        // Existing elements are kept and only the surplus is deleted or the shortage made up, so a
        // refresh with as many days keeps the same widgets.
        delete elements_.back();
        elements_.pop_back();
    }
    while (elements_.size() < content_.elements.size()) {
        auto* element = new QWidget(this);
        // The elements lie over the bars, and presses must still reach the chart's own mouse
        // handlers.
        element->setAttribute(Qt::WA_TransparentForMouseEvents);
        elements_.push_back(element);
    }
    for (std::size_t index = 0; index < elements_.size(); ++index) {
        elements_[index]->setObjectName(content_.elementName);
        elements_[index]->setAccessibleName(content_.elements[index].name);
        elements_[index]->setAccessibleDescription(content_.elements[index].description);
    }
    // New content may leave the plot area as it was, and then no signal would place the new items.
    placeOverlays();
}

// Reads the labels back from the axis. The result is empty when no ticks were given, since a
// QValueAxis has no categories.
std::vector<QString> DailyBarChart::yLabels() const {
    std::vector<QString> labels;
    for (QAbstractAxis* axis : chart()->axes(Qt::Vertical)) {
        if (auto* category = qobject_cast<QCategoryAxis*>(axis)) {
            for (const QString& label : category->categoriesLabels()) {
                labels.push_back(label);
            }
        }
    }
    return labels;
}

// The middle of a day's bar in the view's coordinates, found at half its value; a null point when
// there is no such day.
QPoint DailyBarChart::barCentre(std::size_t index) const {
    if (!series_ || index >= content_.values.size()) {
        return {};
    }
    const double value = content_.values[index];
    const QPointF scene = chart()->mapToPosition(QPointF(static_cast<double>(index), value / 2), series_);
    return mapFromScene(scene);
}

// The full height of the plot over one day, whatever its value: in a plot 700 wide with 7 days,
// day 2 starts 200 from the left edge and is 100 wide. An index without a day gives a null
// rectangle.
QRect DailyBarChart::dayColumn(std::size_t index) const {
    const std::size_t count = content_.values.size();
    if (!series_ || index >= count) {
        return {};
    }
    const QRectF plot = chart()->plotArea();
    const double step = plot.width() / static_cast<double>(count);
    const QPoint topLeft = mapFromScene(QPointF(plot.left() + step * static_cast<double>(index), plot.top()));
    // At least one pixel each way, so that a day keeps a place even when the plot is very narrow.
    return QRect(topLeft, QSize(std::max(1, static_cast<int>(step)), std::max(1, static_cast<int>(plot.height()))));
}

// Does nothing between clear() and the next series. It may run while setContent() is still
// building, so it relies only on the items made so far.
void DailyBarChart::placeOverlays() {
    if (!series_) {
        return;
    }
    const std::size_t count = content_.values.size();
    if (averageLabel_) {
        const QPointF end =
            chart()->mapToPosition(QPointF(static_cast<double>(count) - 0.5, *content_.average), series_);
        const QRectF box = averageLabel_->boundingRect();
        // The label ends 2 short of the plot's right edge and sits 2 above the average line.
        averageLabel_->setPos(end.x() - box.width() - 2, end.y() - box.height() - 2);
        if (averageBack_) {
            averageBack_->setRect(QRectF(averageLabel_->pos(), box.size()).adjusted(-2, 0, 2, 0));
        }
    }
    const QRectF plot = chart()->plotArea();
    for (const Mark& mark : marks_) {
        const double at = chart()->mapToPosition(QPointF(mark.day, 0), series_).x();
        mark.line->setLine(at, plot.top(), at, plot.bottom());
        // Centred under its line, kept inside the chart at the ends.
        const double wide = mark.label->boundingRect().width();
        // The inner max keeps the upper limit from falling below 0 when a label is wider than the
        // chart. A label 30 wide centred at 5 would start at -10 and is held at 0.
        mark.label->setPos(std::clamp(at - wide / 2, 0.0, std::max(0.0, width() - wide)), plot.bottom() + 4);
    }
    for (std::size_t index = 0; index < elements_.size(); ++index) {
        // Elements beyond the number of values get a null rectangle from dayColumn().
        elements_[index]->setGeometry(dayColumn(index));
    }
}

void DailyBarChart::resizeEvent(QResizeEvent* event) {
    // The base class lays out the chart for the new size first, and the overlays are measured
    // against that layout.
    QChartView::resizeEvent(event);
    placeOverlays();
}

// Finds the day under a point of the view. Without clamp a point outside the plot gives no day;
// with it such a point gives the nearest day, which lets a drag run past the edges.
std::optional<std::size_t> DailyBarChart::dayAt(QPointF point, bool clamp) const {
    if (!series_ || content_.values.empty()) {
        return std::nullopt;
    }
    const QPointF scene = mapToScene(point.toPoint());
    if (!clamp && !chart()->plotArea().contains(scene)) {
        return std::nullopt;
    }
    const double value = chart()->mapToValue(scene, series_).x();
    const long last = static_cast<long>(content_.values.size()) - 1;
    // Bar i covers i - 0.5 to i + 0.5, so rounding finds it: 2.4 is day 2 and 2.6 is day 3. Of 7
    // days, -3.2 becomes 0 and 9.1 becomes 6.
    return static_cast<std::size_t>(std::clamp<long>(std::lround(value), 0, last));
}

void DailyBarChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const auto day = dayAt(event->position(), false)) {
        // Only the dragging mode arms pressing_. In the other mode a press reports its day once,
        // and moving or releasing reports nothing more.
        pressing_ = picking_ == Picking::dragging;
        pick_(day);
    }
}

void DailyBarChart::mouseMoveEvent(QMouseEvent* event) {
    if (pressing_) {
        // A drag that began inside the plot keeps reporting a day wherever the pointer goes.
        pick_(dayAt(event->position(), true));
    }
}

void DailyBarChart::mouseReleaseEvent(QMouseEvent*) {
    if (pressing_) {
        pressing_ = false;
        // An empty value tells the receiver that the drag is over and no day is held any more.
        pick_(std::nullopt);
    }
}

} // namespace mirvak
