#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/analytics/MeetingDigestProvider.h"

#include <QLocale>

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// The decisions of the digest's two charts as plain functions: the
// weekday chart's subtitle, unit, bar values, scale, axis marks and
// labels, and the application card's colours, texts and share bars.
struct DigestChartRules {
    DigestChartRules() = delete;

    // "3 h 20 min across 4 days": the period's time and the days with at
    // least one meeting.
    static std::string summaryText(const MeetingDigest& digest);
    // Hours when the busiest weekday has 2 h (7,200 s) or more, else
    // minutes; one unit for every bar and label.
    static bool usesHours(const std::vector<MeetingDigest::WeekdayTotal>& weekdays);
    static double unitSeconds(bool hours) { return hours ? 3'600 : 60; }
    // A weekday's bar in the unit.
    static double barValue(double duration, bool hours);
    // The top of the y scale: the tallest bar, at least 1.
    static double scaleTop(const std::vector<MeetingDigest::WeekdayTotal>& weekdays, bool hours);
    // About three round values from 0 to `top` (steps of 1, 2, 2.5 or 5
    // times a power of ten), each at most `top`.
    static std::vector<double> axisMarks(double top);
    // The value in `numbers` with at most one fraction digit, then "h" or
    // "m": "1.5h", "30m".
    static std::string axisLabel(double value, bool hours, const QLocale& numbers = QLocale::system());
    // What a screen reader says of a bar: "2 meetings, 1 h 10 min".
    static std::string barValueText(const MeetingDigest::WeekdayTotal& weekday);

    // Green for Google Meet, blue for Zoom, purple for Microsoft Teams,
    // gray for manual recordings.
    static Theme::Rgb providerColor(const MeetingDigestProvider& provider, const Theme& theme);
    // "3 meetings · 1 h 45 min".
    static std::string providerDetail(const MeetingDigest::ProviderTotal& total);
    // The share of the period's time, at most 1; 0 when the period has no
    // time.
    static double share(double duration, double total);
    // The share bar's width in `available`: the share of it, at least 4.
    static double shareBarWidth(double duration, double total, double available);
};

} // namespace mirvak
