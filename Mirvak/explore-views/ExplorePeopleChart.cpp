/*
 * Builds the whole bar chart in its constructor from month and count pairs: first the bars and
 * their labels, then the series, then the two axes, and last a spoken summary. Qt's chart objects
 * own what is added to them, so the members are plain pointers for access and are not deleted
 * here.
 */
#include "Mirvak/explore-views/ExplorePeopleChart.h"

#include "Mirvak/explore-views/ExplorePeopleRules.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QLinearGradient>
#include <QValueAxis>

#include <algorithm>

namespace mirvak {

ExplorePeopleChart::ExplorePeopleChart(const Theme& theme, const std::vector<std::pair<Date, std::int64_t>>& months,
                                       const ZonedCalendar& calendar, QWidget* parent)
    : QChartView(new QChart(), parent) {
    setObjectName("explorePeopleChart");
    setFixedHeight(height);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet("background: transparent");
    chart()->legend()->hide();
    chart()->setBackgroundVisible(false);
    chart()->setBackgroundRoundness(0);
    chart()->setMargins(QMargins(0, 0, 0, 0));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);

    bars_ = new QBarSet("Meetings");
    QStringList labels;
    std::int64_t largest = 0;
    // Bars and labels are filled in the same pass, so position n means the same month in both.
    // With no months, `largest` stays 0 and the count axis still gets a top of 2.
    for (const auto& [month, count] : months) {
        bars_->append(static_cast<qreal>(count));
        labels << QString::fromStdString(ExplorePeopleRules::monthLabel(month, calendar));
        largest = std::max(largest, count);
    }
    const QColor accent = Theme::toQColor(theme.accent());
    QLinearGradient fill(0, 0, 0, 1);
    // Object mode measures the gradient from 0 to 1 over the shape being filled, so (0, 0) to (0,
    // 1) runs down it whatever its size in pixels.
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, accent);
    fill.setColorAt(1, Theme::toQColor(theme.accent(), 0.7));
    bars_->setBrush(fill);
    bars_->setPen(Qt::NoPen);

    auto* series = new QBarSeries;
    series->append(bars_);
    series->setBarWidth(0.7);
    chart()->addSeries(series);

    const QColor secondary = roleColor(theme, ColorRole::secondaryText);
    QFont caption = textFont(font(), TextStyle::caption2);
    months_ = new QBarCategoryAxis;
    months_->setTitleText("Month");
    months_->setTitleVisible(false);
    // A category axis does not append a label it already holds, so the labels must differ. Up to
    // 12 consecutive months do; a 13th would repeat a name.
    months_->append(labels);
    months_->setGridLineVisible(false);
    months_->setLineVisible(false);
    months_->setLabelsColor(secondary);
    months_->setLabelsFont(caption);
    chart()->addAxis(months_, Qt::AlignBottom);
    // An axis can be attached only once both the series and the axis belong to the chart, so
    // addSeries and addAxis come first.
    series->attachAxis(months_);

    counts_ = new QValueAxis;
    counts_->setTitleText("Meetings");
    counts_->setTitleVisible(false);
    counts_->setRange(0, static_cast<qreal>(axisTop(largest)));
    counts_->setTickCount(valueTicks);
    counts_->setLabelFormat("%d");
    counts_->setLineVisible(false);
    counts_->setGridLineColor(roleColor(theme, ColorRole::secondaryText, 0.25));
    counts_->setLabelsColor(secondary);
    counts_->setLabelsFont(caption);
    chart()->addAxis(counts_, Qt::AlignLeft);
    series->attachAxis(counts_);

    QStringList spoken;
    for (int index = 0; index < labels.size(); ++index) {
        spoken << labels[index] + " " + QString::number(bars_->at(index));
    }
    setAccessibleName("Meetings per month");
    setAccessibleDescription(spoken.join(", "));
}

// Raising the count to at least 1 keeps the axis from shrinking to an empty range: 0 becomes 1,
// then 2. A largest count of 5 gives 6, with marks at 0, 3 and 6, while 8 stays 8.
std::int64_t ExplorePeopleChart::axisTop(std::int64_t largest) {
    // Three marks at 0, top / 2 and top: an even top keeps them whole.
    const std::int64_t top = std::max<std::int64_t>(largest, 1);
    return top % 2 == 0 ? top : top + 1;
}

} // namespace mirvak
