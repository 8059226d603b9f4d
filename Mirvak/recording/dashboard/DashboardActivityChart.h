#pragma once

#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/ui/DailyBarChart.h"
#include "Mirvak/ui/Theme.h"

#include <functional>
#include <optional>
#include <vector>

namespace mirvak {

// The activity card's chart, 170 px high: one bar a day in the accent
// colour (the others at 35 % while a day is selected), a label every
// seventh day, the y axis on the trailing side and the dashed daily
// average with "avg". Pressing or dragging over the plot selects the day
// under the pointer and releasing ends the selection; both go to
// `select`. Each bar is also an accessible element named by its date,
// described by its recordings and time.
class DashboardActivityChart : public DailyBarChart {
public:
    using Day = RecordingDashboardStatistics::Day;
    using Metric = DashboardRules::Metric;

    explicit DashboardActivityChart(std::function<void(std::optional<std::size_t>)> select,
                                    QWidget* parent = nullptr);

    void setDays(const std::vector<Day>& activity, Metric metric, std::optional<std::size_t> selected,
                 const Theme& theme);
};

} // namespace mirvak
