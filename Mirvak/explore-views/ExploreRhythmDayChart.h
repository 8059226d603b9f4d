#pragma once

#include "Mirvak/ui/DailyBarChart.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreRhythm.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The per-day chart of the week and month scopes, 200 high: one bar of
// minutes per day (weekends in the secondary colour, the selected weekday
// at full accent, the others at 0.75), a dashed average rule labelled
// "avg", the minutes axis on the trailing side. A click on a bar picks its
// day. Assistive technology reads it as a table of days and minutes, which
// replaces the shared chart's elements per bar.
class ExploreRhythmDayChart : public DailyBarChart {
    Q_OBJECT

public:
    static constexpr int chartHeight = 200;

    ExploreRhythmDayChart(const Theme& theme, const ExploreRhythm& rhythm, ZonedCalendar calendar,
                          std::optional<Date> selected, std::function<void(Date)> pick, QWidget* parent = nullptr);

    // Minutes of each day, in order, and their axis labels.
    const std::vector<double>& minutes() const { return content().values; }
    const std::vector<std::string>& labels() const { return labels_; }
    // The colour each bar is drawn in.
    const std::vector<QColor>& barColors() const { return content().colors; }
    bool hasAverageRule() const { return averageLine() != nullptr; }
    // Picks the day of bar `index`, as a click on it does.
    void pickBar(int index);

    // The accessible table's rows: the abbreviated date and the minutes text.
    const std::vector<std::pair<std::string, std::string>>& tableRows() const { return rows_; }
    const std::string& tableDescription() const { return description_; }

private:
    // The bars' days (a report's days carry their meetings too).
    std::vector<Date> days_;
    std::function<void(Date)> pick_;
    std::vector<std::string> labels_;
    std::vector<std::pair<std::string, std::string>> rows_;
    std::string description_;
};

} // namespace mirvak
