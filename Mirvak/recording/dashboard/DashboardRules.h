#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/capture/RecordingDashboardStatistics.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// A large figure as the dashboard draws it: value texts with their units
// ("1" "hr", "5" "min"); a unit may be empty.
struct DashboardValuePart {
    std::string value;
    std::string unit;
    bool operator==(const DashboardValuePart&) const = default;
};
using DashboardValueParts = std::vector<DashboardValuePart>;

// The dashboard's decisions, as plain functions: figures, texts, layout
// numbers. Numbers are written in the user's locale (ICU's default).
struct DashboardRules {
    // Seconds as "59 sec", "10 min", "1 hr", "1 hr 30 min" (whole units,
    // fractions dropped; negative or not finite counts as 0).
    static DashboardValueParts durationParts(double seconds);
    // The parts spoken: "1 hr 5 min".
    static std::string accessibilityDuration(double seconds);
    // A byte count in the file manager's words, split at its last space
    // (else its last no-break space) into value and unit.
    static DashboardValueParts byteParts(std::int64_t bytes);
    static DashboardValueParts splitByteText(const std::string& text);

    // The two columns of a weighted row: the first takes `leadingWeight`
    // shares of the width less the spacing, the second one share; a width
    // below the spacing gives both 0. Without a width the row measures
    // 800.
    static constexpr double defaultRowWidth = 800;
    static std::vector<double> widths(double width, int count, double leadingWeight, double spacing = 16);

    // 820 or more is wide: 4 metric columns and the card pairs side by
    // side; below, 2 columns and the pairs stacked.
    static constexpr int wideWidth = 820;
    static bool isWide(int width) { return width >= wideWidth; }
    static int metricColumns(int width) { return isWide(width) ? 4 : 2; }

    // The dashboard's accent: the theme's.
    static Theme::Rgb accent(const Theme& theme) { return theme.accent(); }

    // The five latest entries, newest first; equal start times keep the
    // list's order.
    static std::vector<ArchiveEntry> recentEntries(const std::vector<ArchiveEntry>& entries);
    // The title trimmed, or "Untitled meeting" when nothing is left.
    static std::string displayTitle(const std::string& title);
    static std::string openHelp(const std::string& title); // "Open “…”"
    // "yesterday", "3 days ago", "in 2 hours", …
    static std::string relativeTime(Date start, Date now);
    // "<relative start> · <duration>".
    static std::string recentSubtitle(const ArchiveEntry& entry, Date now);
    // The first listed entry that is the longest recording.
    static std::optional<ArchiveEntry> longestEntry(const RecordingDashboardStatistics& stats,
                                                    const std::vector<ArchiveEntry>& entries);

    // The metric figures.
    static std::string integer(std::int64_t value);
    static std::string oneFraction(double value);             // 0 to 1 fraction digits
    static std::string recordingsDetail(std::int64_t recent); // "3 in the last 28 days"

    // The activity card.
    enum class Metric { recordings,
                        time };
    // "9 recordings on 4 days · Last 28 days", with no plural forms.
    static std::string activitySubtitle(std::int64_t recordings, std::int64_t days);
    static bool usesHours(const std::vector<RecordingDashboardStatistics::Day>& activity);
    // A day's bar: its count, or its duration in hours (usesHours) or
    // minutes.
    static double chartValue(const RecordingDashboardStatistics::Day& day, Metric metric, bool hours);
    static double dailyAverage(const std::vector<RecordingDashboardStatistics::Day>& activity, Metric metric);
    // The y scale's top: the larger of 1 and the tallest bar.
    static double scaleTop(const std::vector<RecordingDashboardStatistics::Day>& activity, Metric metric);
    // "1.5h", "30m", "2".
    static std::string yAxisLabel(double value, Metric metric, bool hours);
    // The header's figure and unit: the chosen day's, or the daily average
    // with one fraction digit at most ("0.3 recordings"; "<0.1" for an
    // average above none too small to show).
    static DashboardValueParts valueParts(const std::vector<RecordingDashboardStatistics::Day>& activity,
                                          Metric metric, const std::optional<RecordingDashboardStatistics::Day>& day);
    // "Daily Average", or the selected day as "Monday, January 5".
    static std::string headerLabel(const std::optional<RecordingDashboardStatistics::Day>& day);
    // A bar's spoken value: "2 recordings, 1 hr 5 min".
    static std::string barValueText(const RecordingDashboardStatistics::Day& day);
    // "Jan 5" for the x axis; "Jan 5, 2026", a bar's spoken label.
    static std::string shortDay(Date day);
    static std::string barLabel(Date day);
    // The y axis's marks from 0 to `top`: multiples of a round step (1, 2,
    // 2.5 or 5 times a power of ten) that gives about three intervals.
    static std::vector<double> yAxisMarks(double top);
    // The daily-average line's colour, the same in every theme.
    static Theme::Rgb averageLineColor(const Theme& theme);
    // A recent row as a screen reader says it: the title, the start as an
    // abbreviated date with a short time, the duration.
    static std::string recentAccessibleName(const ArchiveEntry& entry);

    // The storage card.
    using Storage = RecordingDashboardStatistics::Storage;
    using MediaKind = RecordingDashboardStatistics::MediaKind;
    static std::vector<Storage> storageRows(const std::vector<Storage>& storage);
    static double share(const std::vector<Storage>& storage, MediaKind kind);
    static std::string kindName(MediaKind kind);
    // Its colour; none for other tracks (the secondary text colour).
    static std::optional<Theme::Rgb> kindColor(MediaKind kind, const Theme& theme);
    // The rectangles of the proportion bar: (x, width) from the leading
    // edge, one per kind with bytes, 1 px apart.
    static std::vector<std::pair<double, double>> barSegments(const std::vector<Storage>& storage, double width);
    static std::string trashLine(std::int64_t trashBytes, bool loading);
};

} // namespace mirvak
