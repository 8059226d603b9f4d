#include "Mirvak/recording/dashboard/DashboardActivityChart.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recording/dashboard/DashboardCard.h"
#include "Mirvak/ui/DashboardColors.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

DashboardActivityChart::DashboardActivityChart(std::function<void(std::optional<std::size_t>)> select,
                                               QWidget* parent)
    : QChartView(new QChart(), parent), select_(std::move(select)) {
    setObjectName("dashboardActivityChart");
    setAccessibleName("Activity");
    setRenderHint(QPainter::Antialiasing);
    setFixedHeight(170);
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
    connect(chart(), &QChart::plotAreaChanged, this, [this] { placeOverlays(); });
}

void DashboardActivityChart::setDays(const std::vector<Day>& activity, Metric metric,
                                     std::optional<std::size_t> selected, const Theme& theme) {
    activity_ = activity;
    metric_ = metric;
    delete averageLabel_;
    averageLabel_ = nullptr;
    for (const DayMark& mark : dayLabels_) {
        delete mark.label;
        delete mark.line;
    }
    dayLabels_.clear();
    delete averageBack_;
    averageBack_ = nullptr;
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
        chart()->removeAxis(axis);
        delete axis;
    }
    average_ = nullptr;
    const bool hours = DashboardRules::usesHours(activity);
    const QColor accent = Theme::toQColor(theme.accent());
    const QColor dimmed = Theme::toQColor(theme.accent(), 0.35);
    const QFont labels = textFont(font(), TextStyle::caption);

    bars_ = new QBarSet(metric == Metric::recordings ? "Recordings" : "Time");
    bars_->setColor(selected ? dimmed : accent);
    bars_->setBorderColor(Qt::transparent);
    bars_->setPen(Qt::NoPen);
    bars_->setSelectedColor(accent);
    for (const Day& day : activity) {
        bars_->append(DashboardRules::chartValue(day, metric, hours));
    }
    if (selected && *selected < activity.size()) {
        bars_->selectBar(static_cast<int>(*selected));
    }
    auto* series = new QBarSeries();
    series->setBarWidth(0.72);
    series->append(bars_);
    chart()->addSeries(series);
    series_ = series;

    const QColor grid = DashboardColors::quaternary(theme);
    // Days on a value axis (bar i stands at i), a grid line every seventh
    // day. The axis's own labels would drop the first one, which sits at
    // the plot's edge; the chart writes them itself under their lines.
    auto* x = new QCategoryAxis();
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, static_cast<double>(std::max<std::size_t>(activity.size(), 1)) - 0.5);
    x->setStartValue(0);
    for (std::size_t index = 0; index < activity.size(); index += 7) {
        const QString text = qt(DashboardRules::shortDay(activity[index].day));
        x->append(text, static_cast<double>(index));
        auto* label = new QGraphicsSimpleTextItem(text, chart());
        label->setFont(labels);
        label->setBrush(DashboardColors::secondary(theme));
        auto* line = new QGraphicsLineItem(chart());
        line->setPen(QPen(grid, 1));
        // Under the bars, which the axis's own grid would cross.
        line->setZValue(-1);
        dayLabels_.push_back({label, line, static_cast<double>(index)});
    }
    x->setLabelsVisible(false);
    x->setLineVisible(false);
    x->setGridLineVisible(false);
    chart()->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // Room above for the top y label's upper half, below for the days.
    const int labelHeight = QFontMetrics(labels).height();
    chart()->setMargins(QMargins(0, labelHeight / 2, 0, labelHeight + 4));

    top_ = DashboardRules::scaleTop(activity, metric);
    auto* y = new QCategoryAxis();
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setRange(0, top_);
    y->setStartValue(0);
    for (double mark : DashboardRules::yAxisMarks(top_)) {
        y->append(qt(DashboardRules::yAxisLabel(mark, metric, hours)), mark);
    }
    y->setLineVisible(false);
    y->setGridLineColor(grid);
    y->setLabelsColor(DashboardColors::secondary(theme));
    y->setLabelsFont(labels);
    chart()->addAxis(y, Qt::AlignRight);
    series->attachAxis(y);

    mean_ = DashboardRules::dailyAverage(activity, metric);
    if (mean_ > 0) {
        const QColor colour = Theme::toQColor(DashboardRules::averageLineColor(theme));
        average_ = new QLineSeries();
        average_->setName("Daily average");
        QPen pen(colour);
        pen.setWidthF(1);
        pen.setDashPattern({3, 3});
        average_->setPen(pen);
        average_->append(-0.5, mean_);
        average_->append(static_cast<double>(activity.size()) - 0.5, mean_);
        chart()->addSeries(average_);
        average_->attachAxis(x);
        average_->attachAxis(y);
        // On a patch of the card's colour: the label sits over the last
        // days' bars.
        averageBack_ = new QGraphicsRectItem(chart());
        averageBack_->setPen(Qt::NoPen);
        averageBack_->setBrush(DashboardColors::controlBackground(theme));
        averageBack_->setZValue(9);
        averageLabel_ = new QGraphicsSimpleTextItem("avg", chart());
        averageLabel_->setFont(textFont(font(), TextStyle::caption, QFont::DemiBold));
        averageLabel_->setBrush(colour);
        averageLabel_->setZValue(10);
    }

    // One accessible element per bar; the chart's own drawing has none.
    while (barElements_.size() > activity.size()) {
        delete barElements_.back();
        barElements_.pop_back();
    }
    while (barElements_.size() < activity.size()) {
        auto* element = new QWidget(this);
        element->setAttribute(Qt::WA_TransparentForMouseEvents);
        element->setObjectName("dashboardActivityBar");
        barElements_.push_back(element);
    }
    for (std::size_t index = 0; index < activity.size(); ++index) {
        barElements_[index]->setAccessibleName(qt(DashboardRules::barLabel(activity[index].day)));
        barElements_[index]->setAccessibleDescription(qt(DashboardRules::barValueText(activity[index])));
    }
    placeOverlays();
}

std::vector<QString> DashboardActivityChart::yLabels() const {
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

QPoint DashboardActivityChart::barCentre(std::size_t index) const {
    if (!series_ || !bars_ || index >= activity_.size()) {
        return {};
    }
    const double value = bars_->at(static_cast<int>(index));
    const QPointF scene = chart()->mapToPosition(QPointF(static_cast<double>(index), value / 2), series_);
    return mapFromScene(scene);
}

void DashboardActivityChart::placeOverlays() {
    if (!series_) {
        return;
    }
    if (averageLabel_) {
        const QPointF end =
            chart()->mapToPosition(QPointF(static_cast<double>(activity_.size()) - 0.5, mean_), series_);
        const QRectF box = averageLabel_->boundingRect();
        averageLabel_->setPos(end.x() - box.width() - 2, end.y() - box.height() - 2);
        averageBack_->setRect(QRectF(averageLabel_->pos(), box.size()).adjusted(-2, 0, 2, 0));
    }
    const QRectF plot = chart()->plotArea();
    for (const DayMark& mark : dayLabels_) {
        const double at = chart()->mapToPosition(QPointF(mark.day, 0), series_).x();
        mark.line->setLine(at, plot.top(), at, plot.bottom());
        // Centred under its line, kept inside the chart at the ends.
        const double wide = mark.label->boundingRect().width();
        mark.label->setPos(std::clamp(at - wide / 2, 0.0, std::max(0.0, width() - wide)), plot.bottom() + 4);
    }
    const double step = activity_.empty() ? 0 : plot.width() / static_cast<double>(activity_.size());
    for (std::size_t index = 0; index < barElements_.size(); ++index) {
        const QPoint topLeft = mapFromScene(QPointF(plot.left() + step * static_cast<double>(index), plot.top()));
        barElements_[index]->setGeometry(topLeft.x(), topLeft.y(), std::max(1, static_cast<int>(step)),
                                         std::max(1, static_cast<int>(plot.height())));
    }
}

void DashboardActivityChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    placeOverlays();
}

std::optional<std::size_t> DashboardActivityChart::dayAt(QPointF point, bool clamp) const {
    if (!series_ || activity_.empty()) {
        return std::nullopt;
    }
    const QPointF scene = mapToScene(point.toPoint());
    if (!clamp && !chart()->plotArea().contains(scene)) {
        return std::nullopt;
    }
    const double value = chart()->mapToValue(scene, series_).x();
    const long last = static_cast<long>(activity_.size()) - 1;
    return static_cast<std::size_t>(std::clamp<long>(std::lround(value), 0, last));
}

void DashboardActivityChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const auto day = dayAt(event->position(), false)) {
        pressing_ = true;
        select_(day);
    }
}

void DashboardActivityChart::mouseMoveEvent(QMouseEvent* event) {
    if (pressing_) {
        select_(dayAt(event->position(), true));
    }
}

void DashboardActivityChart::mouseReleaseEvent(QMouseEvent*) {
    if (pressing_) {
        pressing_ = false;
        select_(std::nullopt);
    }
}

} // namespace mirvak
