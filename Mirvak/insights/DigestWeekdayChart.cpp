/*
 * Sets up a Qt chart of the time per weekday and paints its bars by hand. The constructor settles
 * the unit and the scale, fills an invisible bar series, and attaches the two axes. The view
 * inside then asks that series where each bar belongs and draws a rounded rectangle there, while
 * transparent child widgets over the columns carry the accessible texts. The public getters read
 * back from the view and its axes, so they report what the chart holds.
 */
#include "Mirvak/insights/DigestWeekdayChart.h"

#include "Mirvak/insights/DigestChartRules.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The chart, with an accessible element over each bar's column. The bars
// are painted here rather than by the series, whose bars have square
// corners: each is a rounded rectangle where the series would put its bar.
class WeekdayChartView : public QChartView {
public:
    static constexpr double barRadius = 3;

    // The base class takes ownership of the new chart.
    WeekdayChartView(std::vector<MeetingDigest::WeekdayTotal> weekdays, QWidget* parent)
        : QChartView(new QChart(), parent), weekdays_(std::move(weekdays)) {
        for (const auto& weekday : weekdays_) {
            // The elements are created in weekday order, so element 2 lies over bar 2. They draw
            // nothing and let the pointer through.
            auto* element = new QWidget(this);
            element->setAttribute(Qt::WA_TransparentForMouseEvents);
            element->setObjectName("digestWeekdayBar");
            element->setAccessibleName(qt(weekday.name));
            element->setAccessibleDescription(qt(DigestChartRules::barValueText(weekday)));
            elements_.push_back(element);
        }
        // The plot area can also change without a resize, for example when axes or margins are
        // set, and the elements must follow it then too.
        connect(chart(), &QChart::plotAreaChanged, this, [this] { placeElements(); });
    }

    // The series that places the bars (its own drawn transparent) and
    // holds their values; the colour they are painted in.
    void setBars(QBarSeries* series, QBarSet* bars, QColor color) {
        series_ = series;
        bars_ = bars;
        color_ = std::move(color);
    }
    const QColor& barColor() const { return color_; }

    // The rectangle of bar `index` in scene coordinates; empty for a bar
    // of 0.
    QRectF barRect(int index) const {
        // Before setBars has run, or for an index out of range, there is nothing to map, so the
        // result is an empty rectangle.
        if (!series_ || !bars_ || index < 0 || index >= bars_->count() || bars_->at(index) <= 0) {
            return {};
        }
        // One set: the bar is the series' bar width of its category wide,
        // centred on the category.
        const double half = series_->barWidth() / 2;
        // The category axis centres category 2 on x = 2. A bar width of 0.6 makes half 0.3, so
        // that bar runs from 1.7 to 2.3, and from 0 up to its value.
        const QPointF top = chart()->mapToPosition(QPointF(index - half, bars_->at(index)), series_);
        const QPointF bottom = chart()->mapToPosition(QPointF(index + half, 0), series_);
        // mapToPosition answers in the chart's coordinates, but drawForeground paints in the
        // scene's, hence the second mapping.
        return QRectF(chart()->mapToScene(top), chart()->mapToScene(bottom)).normalized();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base class resizes the chart here, so it has to run before the elements are placed
        // by the plot area.
        QChartView::resizeEvent(event);
        placeElements();
    }

    void drawForeground(QPainter* painter, const QRectF& rect) override {
        // The foreground comes after the scene's items, so the bars cover the grid lines.
        QChartView::drawForeground(painter, rect);
        if (!bars_) {
            return;
        }
        // The painter is shared with the rest of the view's drawing, so the clip, pen and brush
        // are undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipRect(chart()->mapToScene(chart()->plotArea()).boundingRect());
        painter->setPen(Qt::NoPen);
        painter->setBrush(color_);
        for (int index = 0; index < bars_->count(); ++index) {
            const QRectF bar = barRect(index);
            if (bar.isEmpty()) {
                continue;
            }
            // A bar lower than two corners is rounded as far as it can be.
            const double radius = std::min({barRadius, bar.width() / 2, bar.height() / 2});
            // A bar 20 px wide and 2 px high gets a radius of 1 instead of 3.
            painter->drawRoundedRect(bar, radius, radius);
        }
        painter->restore();
    }

private:
    // Gives each weekday an equal slice of the plot at its full height, so a day with no bar can
    // still be found by a screen reader. With 7 days in 350 px each slice is 50 px and element 3
    // starts 150 px from the left. Sizes are kept at 1 px or more, even while the plot has no area
    // yet.
    void placeElements() {
        const QRectF plot = chart()->plotArea();
        const double step = elements_.empty() ? 0 : plot.width() / static_cast<double>(elements_.size());
        for (std::size_t index = 0; index < elements_.size(); ++index) {
            const QPoint topLeft = mapFromScene(QPointF(plot.left() + step * static_cast<double>(index), plot.top()));
            elements_[index]->setGeometry(topLeft.x(), topLeft.y(), std::max(1, static_cast<int>(step)),
                                          std::max(1, static_cast<int>(plot.height())));
        }
    }

    std::vector<MeetingDigest::WeekdayTotal> weekdays_;
    std::vector<QWidget*> elements_;
    // Neither pointer is owned here: the chart owns the series once it is added, and the series
    // owns its set.
    QBarSeries* series_ = nullptr;
    QBarSet* bars_ = nullptr;
    QColor color_;
};

} // namespace

DigestWeekdayChart::DigestWeekdayChart(const MeetingDigest& digest, const Theme& theme, QWidget* parent)
    : DigestCard("Time by Day", DigestChartRules::summaryText(digest), theme, parent) {
    setObjectName("digestWeekdayChart");
    // The unit comes first, since the scale, the bar values and the axis labels all depend on it.
    // With a busiest day of 5,400 s the unit is minutes and the scale ends at 90; with 7,200 s it
    // is hours and ends at 2.
    hours_ = DigestChartRules::usesHours(digest.weekdays);
    top_ = DigestChartRules::scaleTop(digest.weekdays, hours_);

    auto* view = new WeekdayChartView(digest.weekdays, this);
    view_ = view;
    view->setObjectName("digestWeekdayChartView");
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(170);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet("background: transparent");
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QChart* chart = view->chart();
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    const QFont labels = textFont(font(), TextStyle::caption);
    const QColor grid = DashboardColors::quaternary(theme);
    bars_ = new QBarSet("Time");
    // The series has to stay in the chart because it supplies the positions, but its own square
    // bars must not show behind the rounded ones.
    bars_->setColor(Qt::transparent);
    bars_->setBorderColor(Qt::transparent);
    bars_->setPen(Qt::NoPen);
    QStringList days;
    for (const auto& weekday : digest.weekdays) {
        bars_->append(DigestChartRules::barValue(weekday.duration, hours_));
        // QBarCategoryAxis drops a repeated category, so the short names must differ for the bars
        // and labels to line up.
        days << qt(weekday.shortName);
    }
    auto* series = new QBarSeries();
    series->setBarWidth(0.6);
    series->append(bars_);
    chart->addSeries(series);
    // The view paints the bars, with their rounded corners.
    view->setBars(series, bars_, Theme::toQColor(theme.accent()));

    auto* x = new QBarCategoryAxis();
    x->append(days);
    x->setLineVisible(false);
    x->setGridLineVisible(false);
    x->setLabelsFont(labels);
    x->setLabelsColor(DashboardColors::secondary(theme));
    chart->addAxis(x, Qt::AlignBottom);
    // An axis can be attached only after both it and the series have been added to the chart.
    series->attachAxis(x);

    // Values with labels of the chart's unit ("1.5h", "30m"), which a
    // value axis cannot write: a category axis with a label at each mark.
    auto* y = new QCategoryAxis();
    // By default a label stands in the middle of its category's range; here it has to stand at the
    // mark, beside its grid line.
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setRange(0, top_);
    y->setStartValue(0);
    // QCategoryAxis accepts a category only if its label is new and its end lies above the
    // previous one, so the marks must rise.
    for (double mark : DigestChartRules::axisMarks(top_)) {
        y->append(qt(DigestChartRules::axisLabel(mark, hours_)), mark);
    }
    y->setLineVisible(false);
    y->setGridLineColor(grid);
    y->setLabelsColor(DashboardColors::secondary(theme));
    y->setLabelsFont(labels);
    chart->addAxis(y, Qt::AlignRight);
    series->attachAxis(y);
    // Room above for the top label's upper half.
    chart->setMargins(QMargins(0, QFontMetrics(labels).height() / 2, 0, 0));

    content()->addWidget(view);
}

// The cast holds because the constructor stores a WeekdayChartView in view_ and nothing replaces
// it.
QColor DigestWeekdayChart::barColor() const { return static_cast<const WeekdayChartView*>(view_)->barColor(); }

QRectF DigestWeekdayChart::barRect(int index) const {
    const auto* view = static_cast<const WeekdayChartView*>(view_);
    const QRectF scene = view->barRect(index);
    // mapFromScene gives whole pixels, so this rectangle can differ slightly from the painted one.
    // An empty rectangle is passed on unmapped, so that it stays empty.
    return scene.isEmpty() ? scene : QRectF(view->mapFromScene(scene).boundingRect());
}

// The labels are read from the axis, so a category the axis refused would be missing here as well.
std::vector<QString> DigestWeekdayChart::xLabels() const {
    std::vector<QString> labels;
    for (QAbstractAxis* axis : view_->chart()->axes(Qt::Horizontal)) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) {
            for (const QString& label : categories->categories()) {
                labels.push_back(label);
            }
        }
    }
    return labels;
}

// The cast picks out the category axis, and its labels come in the order the marks were appended,
// from the bottom up.
std::vector<QString> DigestWeekdayChart::yLabels() const {
    std::vector<QString> labels;
    for (QAbstractAxis* axis : view_->chart()->axes(Qt::Vertical)) {
        if (auto* category = qobject_cast<QCategoryAxis*>(axis)) {
            for (const QString& label : category->categoriesLabels()) {
                labels.push_back(label);
            }
        }
    }
    return labels;
}

} // namespace mirvak
