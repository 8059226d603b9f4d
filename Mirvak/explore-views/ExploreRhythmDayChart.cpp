#include "Mirvak/explore-views/ExploreRhythmDayChart.h"

#include "Mirvak/explore-views/ExploreRhythmChartAccessible.h"
#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "Mirvak/explore-views/ExploreRhythmTint.h"
#include "Mirvak/ui/TextStyle.h"

#include <QGraphicsSimpleTextItem>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace mirvak {

ExploreRhythmDayChart::ExploreRhythmDayChart(const Theme& theme, const ExploreRhythm& rhythm, ZonedCalendar calendar,
                                             std::optional<Date> selected, std::function<void(Date)> pick,
                                             QWidget* parent)
    : QChartView(parent), days_(rhythm.days), pick_(std::move(pick)) {
    ExploreRhythmChartAccessible::install();
    setObjectName("rhythmDayChart");
    setFixedHeight(height);
    setRenderHint(QPainter::Antialiasing);
    labels_ = ExploreRhythmRules::axisLabels(rhythm, calendar);

    // Each bar's value goes into the one set of its colour; a stacked series
    // of three sets draws one bar per day in its own colour.
    const QColor weekend = exploreRhythmColor(theme, ExploreRhythmRules::Tint::secondary,
                                              ExploreRhythmRules::weekendBarOpacity);
    const QColor chosen = exploreRhythmColor(theme, ExploreRhythmRules::Tint::accent,
                                             ExploreRhythmRules::selectedBarOpacity);
    const QColor plain = exploreRhythmColor(theme, ExploreRhythmRules::Tint::accent, ExploreRhythmRules::barOpacity);
    auto* plainSet = new QBarSet("Minutes");
    auto* chosenSet = new QBarSet("Selected");
    auto* weekendSet = new QBarSet("Weekend");
    for (QBarSet* set : {plainSet, chosenSet, weekendSet}) {
        set->setBorderColor(Qt::transparent);
    }
    plainSet->setColor(plain);
    chosenSet->setColor(chosen);
    weekendSet->setColor(weekend);
    QStringList categories;
    double largest = 0;
    for (std::size_t at = 0; at < days_.size(); ++at) {
        const ExploreRhythm::Day& day = days_[at];
        const double value = day.seconds() / 60;
        largest = std::max(largest, value);
        minutes_.push_back(value);
        const ExploreRhythmRules::BarColour colour = ExploreRhythmRules::barColour(day.day, selected, calendar);
        QColor drawn = colour.tint == ExploreRhythmRules::Tint::secondary         ? weekend
                       : colour.opacity >= ExploreRhythmRules::selectedBarOpacity ? chosen
                                                                                  : plain;
        colors_.push_back(drawn);
        plainSet->append(drawn == plain ? value : 0);
        chosenSet->append(drawn == chosen && drawn != plain ? value : 0);
        weekendSet->append(drawn == weekend ? value : 0);
        // Categories must be distinct: unlabelled days are told apart by
        // invisible widths of space.
        categories << (labels_[at].empty() ? QString(static_cast<int>(at) + 1, QChar(0x200B))
                                           : QString::fromStdString(labels_[at]));
        rows_.emplace_back(ExploreRhythmRules::shortDate(day.day, calendar), ExploreRhythmRules::minutesText(value));
    }
    description_ = ExploreRhythmRules::chartRangeText(days_);

    auto* series = new QStackedBarSeries;
    series->append(plainSet);
    series->append(chosenSet);
    series->append(weekendSet);
    series->setBarWidth(0.7);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    const QColor secondary = roleColor(theme, ColorRole::secondaryText);

    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(categories);
    xAxis->setGridLineVisible(false);
    xAxis->setTruncateLabels(false);
    xAxis->setLabelsColor(secondary);
    xAxis->setLinePenColor(roleColor(theme, ColorRole::secondaryText, 0.3));
    chart->addAxis(xAxis, Qt::AlignBottom);
    series->attachAxis(xAxis);
    auto* yAxis = new QValueAxis;
    const std::optional<double> average = ExploreRhythmRules::averageRule(rhythm);
    yAxis->setRange(0, std::max({largest, average.value_or(0), 1.0}) * 1.1);
    yAxis->setTitleText("min");
    yAxis->setTitleBrush(secondary);
    yAxis->setLabelsColor(secondary);
    yAxis->setLabelFormat("%.0f");
    yAxis->setGridLineColor(roleColor(theme, ColorRole::secondaryText, 0.15));
    yAxis->setLineVisible(false);
    chart->addAxis(yAxis, Qt::AlignRight);
    series->attachAxis(yAxis);

    if (average && !days_.empty()) {
        hasAverage_ = true;
        auto* rule = new QLineSeries;
        rule->setName("Average");
        rule->append(-0.5, *average);
        rule->append(static_cast<double>(days_.size()) - 0.5, *average);
        QPen pen(secondary, 1);
        pen.setDashPattern({4, 3});
        rule->setPen(pen);
        chart->addSeries(rule);
        rule->attachAxis(xAxis);
        rule->attachAxis(yAxis);
        auto* label = new QGraphicsSimpleTextItem("avg", chart);
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.75);
        label->setFont(small);
        label->setBrush(secondary);
        const auto place = [chart, label, rule, average, this] {
            const QPointF end =
                chart->mapToPosition(QPointF(static_cast<double>(days_.size()) - 0.5, *average), rule);
            label->setPos(end.x() - label->boundingRect().width(), end.y() - label->boundingRect().height());
        };
        connect(chart, &QChart::plotAreaChanged, this, place);
    }
    setChart(chart);

    for (QBarSet* set : {plainSet, chosenSet, weekendSet}) {
        connect(set, &QBarSet::clicked, this, [this](int index) { pickBar(index); });
    }
}

void ExploreRhythmDayChart::pickBar(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= days_.size() || !pick_) {
        return;
    }
    pick_(days_[static_cast<std::size_t>(index)].day);
}

} // namespace mirvak
