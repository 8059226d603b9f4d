/*
 * Builds a complete bar chart of one topic in the constructor, with no way to feed it new data
 * afterwards. A single pass over the weekly counts fills the bar set, the week labels and the
 * largest count, which then sets the height of the value axis. The labels are used twice, for the
 * axis and for the spoken description, so both name the weeks alike.
 */
#include "Mirvak/explore-views/ExploreTopicsChart.h"

#include "Mirvak/explore-views/ExploreTopicsRules.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QLinearGradient>
#include <QValueAxis>

#include <algorithm>

namespace mirvak {

ExploreTopicsChart::ExploreTopicsChart(const Theme& theme, const ExploreTopic& topic, QWidget* parent)
    : QChartView(new QChart(), parent) {
    setObjectName("exploreTopicsChart");
    setFixedHeight(chartHeight);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet("background: transparent");
    chart()->legend()->hide();
    chart()->setBackgroundVisible(false);
    chart()->setBackgroundRoundness(0);
    chart()->setMargins(QMargins(0, 0, 0, 0));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);

    bars_ = new QBarSet("Mentions");
    QStringList labels;
    std::int64_t largest = 0;
    const std::size_t count = topic.weekly.size();
    for (std::size_t index = 0; index < count; ++index) {
        bars_->append(static_cast<qreal>(topic.weekly[index]));
        labels << QString::fromStdString(ExploreTopicsRules::weekLabel(index, count));
        largest = std::max(largest, topic.weekly[index]);
    }
    const QColor accent = Theme::toQColor(theme.accent());
    QLinearGradient fill(0, 0, 0, 1);
    // Object mode measures the gradient against each bar's own box, so a short bar runs from full
    // accent at its top to 0.6 at its bottom just as a tall one does.
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, accent);
    fill.setColorAt(1, Theme::toQColor(theme.accent(), 0.6));
    bars_->setBrush(fill);
    bars_->setPen(Qt::NoPen);

    auto* series = new QBarSeries;
    // The series takes ownership of the bar set, and the chart takes the series and both axes; the
    // members are plain pointers that last as long as the chart.
    series->append(bars_);
    series->setBarWidth(0.7);
    chart()->addSeries(series);

    const QColor secondary = roleColor(theme, ColorRole::secondaryText);
    const QFont caption = textFont(font(), TextStyle::caption2);
    weeks_ = new QBarCategoryAxis;
    weeks_->setTitleText("Week");
    weeks_->setTitleVisible(false);
    weeks_->append(labels);
    weeks_->setGridLineVisible(false);
    weeks_->setLineVisible(false);
    weeks_->setLabelsColor(secondary);
    weeks_->setLabelsFont(caption);
    // "This wk" is wider than a bar of a narrow chart; it may reach into
    // the next slot rather than be cut.
    weeks_->setTruncateLabels(false);
    chart()->addAxis(weeks_, Qt::AlignBottom);
    // The series and the axis must both belong to the chart before they can be attached, hence the
    // order of these calls.
    series->attachAxis(weeks_);

    mentions_ = new QValueAxis;
    mentions_->setTitleText("Mentions");
    mentions_->setTitleVisible(false);
    // Four steps up to a top they divide evenly, so every mark is a whole
    // number of mentions.
    const std::int64_t top = std::max<std::int64_t>(4, (largest + 3) / 4 * 4);
    // A largest count of 9 gives (9 + 3) / 4 * 4 = 12 with marks at 0, 3, 6, 9 and 12; 8 stays 8,
    // and no mentions at all still gives 4.
    mentions_->setRange(0, static_cast<qreal>(top));
    // Five ticks count both ends, which makes the four steps.
    mentions_->setTickCount(5);
    mentions_->setLabelFormat("%d");
    mentions_->setLineVisible(false);
    mentions_->setGridLineColor(roleColor(theme, ColorRole::secondaryText, 0.25));
    mentions_->setLabelsColor(secondary);
    mentions_->setLabelsFont(caption);
    chart()->addAxis(mentions_, Qt::AlignLeft);
    series->attachAxis(mentions_);

    QStringList spoken;
    for (int index = 0; index < labels.size(); ++index) {
        spoken << labels[index] + " " + QString::number(bars_->at(index));
    }
    setAccessibleName(QString::fromStdString(ExploreTopicsRules::chartAccessibleName(topic)));
    setAccessibleDescription(spoken.join(", "));
}

} // namespace mirvak
