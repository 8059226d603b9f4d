/*
 * Translates a list of days into the values, colours, labels and axis marks of a DailyBarChart.
 * setDays builds a whole new Content on each call, so a change of metric, selection or theme needs
 * another call to show.
 */
#include "Mirvak/recording/dashboard/DashboardActivityChart.h"

#include "Mirvak/ui/DashboardColors.h"

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

DashboardActivityChart::DashboardActivityChart(std::function<void(std::optional<std::size_t>)> select,
                                               QWidget* parent)
    : DailyBarChart(170, Picking::dragging, std::move(select), parent) {
    setObjectName("dashboardActivityChart");
    setAccessibleName("Activity");
}

void DashboardActivityChart::setDays(const std::vector<Day>& activity, Metric metric,
                                     std::optional<std::size_t> selected, const Theme& theme) {
    // Decided once from all the days, so that the bars and the axis labels share one unit.
    const bool hours = DashboardRules::usesHours(activity);
    const QColor accent = Theme::toQColor(theme.accent());
    const QColor dimmed = Theme::toQColor(theme.accent(), 0.35);
    // An index past the end counts as no selection; otherwise no bar would match it and all would
    // be dimmed.
    const bool selecting = selected && *selected < activity.size();

    Content content;
    content.setName = metric == Metric::recordings ? "Recordings" : "Time";
    for (std::size_t index = 0; index < activity.size(); ++index) {
        content.values.push_back(DashboardRules::chartValue(activity[index], metric, hours));
        content.colors.push_back(!selecting || index == *selected ? accent : dimmed);
        content.elements.push_back({qt(DashboardRules::barLabel(activity[index].day)),
                                    qt(DashboardRules::barValueText(activity[index]))});
    }
    content.elementName = "dashboardActivityBar";
    // A label and a grid line every seventh day.
    for (std::size_t index = 0; index < activity.size(); index += 7) {
        // For 28 days these are the indices 0, 7, 14 and 21.
        content.marks.push_back({index, qt(DashboardRules::shortDay(activity[index].day))});
    }
    // Set before the loop, since the tick marks are worked out from it.
    content.top = DashboardRules::scaleTop(activity, metric);
    for (double mark : DashboardRules::yAxisMarks(content.top)) {
        content.ticks.push_back({mark, qt(DashboardRules::yAxisLabel(mark, metric, hours))});
    }
    content.gridColor = DashboardColors::quaternary(theme);
    content.labelColor = DashboardColors::secondary(theme);
    // The average is set only when above zero, so a stretch of days without recordings asks for no
    // average line.
    const double mean = DashboardRules::dailyAverage(activity, metric);
    if (mean > 0) {
        content.average = mean;
    }
    content.averageColor = Theme::toQColor(DashboardRules::averageLineColor(theme));
    content.averageDash = {3, 3};
    content.averageBack = DashboardColors::controlBackground(theme);
    setContent(std::move(content));
}

} // namespace mirvak
