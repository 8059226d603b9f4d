/*
 * Turns a rhythm's days into a clickable bar chart of minutes per day. The constructor gathers
 * values, colours, categories and text rows in one pass over the days, fits the vertical scale to
 * the largest value, then hands the finished content to the base chart. A click comes back from
 * the base as a bar index, which pickBar turns into a date for the caller's callback.
 */
#include "Mirvak/explore-views/ExploreRhythmDayChart.h"

#include "Mirvak/explore-views/ExploreRhythmChartAccessible.h"
#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "Mirvak/explore-views/ExploreRhythmTint.h"
#include "Mirvak/ui/TextStyle.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// Minute marks at a round step, at most five of them, the last at or above
// `largest`.
std::vector<DailyBarChart::Tick> minuteTicks(double largest, double& top) {
    static constexpr double steps[] = {1, 2, 5, 10, 15, 20, 30, 60, 90, 120, 180, 240, 300, 600, 1200};
    double step = steps[std::size(steps) - 1];
    // Takes the first step whose fourfold covers the largest value. For 47 minutes, 10 reaches
    // only 40, so 15 is chosen; the top becomes 60 and the marks are 0, 15, 30, 45 and 60.
    for (double candidate : steps) {
        if (candidate * 4 >= largest) {
            step = candidate;
            break;
        }
    }
    top = std::max(step, std::ceil(largest / step) * step);
    std::vector<DailyBarChart::Tick> ticks;
    // The half-step margin keeps the mark at the top in despite any rounding, and still ends
    // before the next one.
    for (double at = 0; at <= top + step / 2; at += step) {
        ticks.push_back({at, QString::number(static_cast<int>(at))});
    }
    return ticks;
}

} // namespace

ExploreRhythmDayChart::ExploreRhythmDayChart(const Theme& theme, const ExploreRhythm& rhythm, ZonedCalendar calendar,
                                             std::optional<Date> selected, std::function<void(Date)> pick,
                                             QWidget* parent)
    : DailyBarChart(
          chartHeight, Picking::clicking,
          [this](std::optional<std::size_t> index) {
              if (index) {
                  pickBar(static_cast<int>(*index));
              }
          },
          parent),
      pick_(std::move(pick)) {
    ExploreRhythmChartAccessible::install();
    setObjectName("rhythmDayChart");
    labels_ = ExploreRhythmRules::axisLabels(rhythm, calendar);

    const QColor weekend = exploreRhythmColor(theme, ExploreRhythmRules::Tint::secondary,
                                              ExploreRhythmRules::weekendBarOpacity);
    const QColor chosen = exploreRhythmColor(theme, ExploreRhythmRules::Tint::accent,
                                             ExploreRhythmRules::selectedBarOpacity);
    const QColor plain = exploreRhythmColor(theme, ExploreRhythmRules::Tint::accent, ExploreRhythmRules::barOpacity);
    const QColor secondary = roleColor(theme, ColorRole::secondaryText);

    Content content;
    content.setName = "Minutes";
    double largest = 0;
    days_.reserve(rhythm.days.size());
    // Each pass adds one entry to the days, values, colours, categories and rows, so an index
    // means the same day in all of them; pickBar depends on that. labels_ must hold an entry for
    // each day too.
    for (std::size_t at = 0; at < rhythm.days.size(); ++at) {
        const ExploreRhythm::Day& day = rhythm.days[at];
        days_.push_back(day.day);
        const double value = day.seconds() / 60;
        largest = std::max(largest, value);
        content.values.push_back(value);
        const ExploreRhythmRules::BarColour colour = ExploreRhythmRules::barColour(day.day, selected, calendar);
        content.colors.push_back(colour.tint == ExploreRhythmRules::Tint::secondary         ? weekend
                                 : colour.opacity >= ExploreRhythmRules::selectedBarOpacity ? chosen
                                                                                            : plain);
        // Categories must be distinct: unlabelled days are told apart by
        // invisible widths of space.
        content.categories << (labels_[at].empty() ? QString(static_cast<int>(at) + 1, QChar(0x200B))
                                                   : QString::fromStdString(labels_[at]));
        rows_.emplace_back(ExploreRhythmRules::shortDate(day.day, calendar), ExploreRhythmRules::minutesText(value));
    }
    description_ = ExploreRhythmRules::chartRangeText(rhythm.days);

    content.average = ExploreRhythmRules::averageRule(rhythm);
    // The average counts towards the scale so that its line fits, and the floor of 1 gives an
    // empty or meeting-free range a scale from 0 to 1. The call also fills in content.top.
    content.ticks = minuteTicks(std::max({largest, content.average.value_or(0), 1.0}), content.top);
    content.valueTitle = "min";
    content.averageColor = secondary;
    content.averageDash = {4, 3};
    content.labelColor = secondary;
    content.gridColor = roleColor(theme, ColorRole::secondaryText, 0.15);
    setContent(std::move(content));
}

void ExploreRhythmDayChart::pickBar(int index) {
    // The sign is checked before the cast, since a negative index would become a huge unsigned
    // one. Without a callback a click does nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= days_.size() || !pick_) {
        return;
    }
    pick_(days_[static_cast<std::size_t>(index)]);
}

} // namespace mirvak
