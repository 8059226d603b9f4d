#pragma once

#include "Mirvak/recording/dashboard/DashboardCard.h"
#include "Mirvak/recording/dashboard/DashboardRules.h"

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace mirvak {

class DashboardActivityChart;
class DashboardValue;

// The "Activity" card: the last 28 days as bars of recordings or recorded
// time (the switch in its header), the daily average as a dashed line, and
// a header figure that shows the daily average, or the day under the
// pointer while one is pressed or dragged over the chart.
class DashboardActivityCard : public DashboardCard {
public:
    using Metric = DashboardRules::Metric;
    using Day = RecordingDashboardStatistics::Day;

    // `metricChosen` hears the user's switches, so that the page keeps the
    // choice across its rebuilds.
    DashboardActivityCard(const RecordingDashboardStatistics& stats, Metric metric, const Theme& theme,
                          std::function<void(Metric)> metricChosen, QWidget* parent = nullptr);

    Metric metric() const { return metric_; }
    void setMetric(Metric metric);
    std::optional<std::size_t> selectedDay() const { return selected_; }
    void selectDay(std::optional<std::size_t> index);

    const std::vector<Day>& activity() const { return activity_; }
    QLabel* headerLabel() const { return headerLabel_; }
    DashboardValue* headerValue() const { return headerValue_; }
    DashboardActivityChart* chart() const { return chart_; }
    QAbstractButton* metricButton(Metric metric) const;

private:
    void refreshFigures();

    std::vector<Day> activity_;
    Metric metric_;
    std::optional<std::size_t> selected_;
    std::function<void(Metric)> metricChosen_;
    QLabel* headerLabel_ = nullptr;
    DashboardValue* headerValue_ = nullptr;
    DashboardActivityChart* chart_ = nullptr;
    QAbstractButton* recordingsButton_ = nullptr;
    QAbstractButton* timeButton_ = nullptr;
};

} // namespace mirvak
