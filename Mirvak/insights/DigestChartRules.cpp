/*
 * Turns a meeting digest's totals into the texts, scales, colours and widths its charts draw. The
 * unit is chosen once for a set of weekdays by usesHours, and that flag then has to go unchanged
 * to barValue, scaleTop and axisLabel, or bars and axis would disagree.
 */
#include "Mirvak/insights/DigestChartRules.h"

#include "MirvakCore/analytics/MeetingDigestFormat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace mirvak {

using Format = MeetingDigestFormat;

std::string DigestChartRules::summaryText(const MeetingDigest& digest) {
    // Counts only days that had a meeting, so three busy days out of seven read "across 3 days".
    const auto days = std::count_if(digest.days.begin(), digest.days.end(),
                                    [](const MeetingDigest::DayTotal& day) { return day.count >= 1; });
    return fmt::format("{} across {} {}", Format::duration(digest.current.duration), days, days == 1 ? "day" : "days");
}

bool DigestChartRules::usesHours(const std::vector<MeetingDigest::WeekdayTotal>& weekdays) {
    double longest = 0;
    for (const auto& weekday : weekdays) {
        longest = std::max(longest, weekday.duration);
    }
    // The longest single weekday decides, not the sum: two days of 5,000 seconds stay in minutes.
    return longest >= 7'200;
}

double DigestChartRules::barValue(double duration, bool hours) {
    return std::isfinite(duration) ? duration / unitSeconds(hours) : 0;
}

double DigestChartRules::scaleTop(const std::vector<MeetingDigest::WeekdayTotal>& weekdays, bool hours) {
    double top = 0;
    for (const auto& weekday : weekdays) {
        top = std::max(top, barValue(weekday.duration, hours));
    }
    // At least 1, so a week without meetings still has a scale of nonzero height.
    return std::max(top, 1.0);
}

std::vector<double> DigestChartRules::axisMarks(double top) {
    if (!std::isfinite(top) || top <= 0) {
        return {0};
    }
    // Aims at about three steps, each rounded up to a round number. For a top of 100, rough is
    // 33.3 and power 10; 10, 20 and 25 are too small, so the step is 50 and the marks are 0, 50
    // and 100.
    const double rough = top / 3;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (factor * power >= rough - 1e-12) {
            step = factor * power;
            break;
        }
    }
    std::vector<double> marks;
    for (int index = 0;; ++index) {
        // Multiplied rather than summed, so rounding errors don't pile up; the tolerance below
        // keeps a mark that lands a hair above the top.
        const double mark = index * step;
        if (mark > top + step * 1e-9) {
            break;
        }
        marks.push_back(mark);
    }
    return marks;
}

std::string DigestChartRules::axisLabel(double value, bool hours, const QLocale& numbers) {
    // Built from the locale, so "2,0" is shortened as well.
    QString text = numbers.toString(value, 'f', 1);
    // Up to one fraction digit: "2", not "2.0".
    const QString zero = numbers.decimalPoint() + numbers.zeroDigit();
    if (text.endsWith(zero)) {
        text.chop(zero.size());
    }
    return text.toStdString() + (hours ? "h" : "m");
}

std::string DigestChartRules::barValueText(const MeetingDigest::WeekdayTotal& weekday) {
    return Format::meetings(weekday.count) + ", " + Format::duration(weekday.duration);
}

Theme::Rgb DigestChartRules::providerColor(const MeetingDigestProvider& provider, const Theme& theme) {
    if (!provider.app) {
        return theme.named(Theme::Named::gray);
    }
    switch (*provider.app) {
    case MeetingProvider::meet:
        return theme.named(Theme::Named::green);
    case MeetingProvider::zoom:
        return theme.named(Theme::Named::blue);
    case MeetingProvider::teams:
        return theme.named(Theme::Named::purple);
    }
    return theme.named(Theme::Named::gray);
}

std::string DigestChartRules::providerDetail(const MeetingDigest::ProviderTotal& total) {
    return Format::meetings(total.count) + " \u00B7 " + Format::duration(total.duration);
}

double DigestChartRules::share(double duration, double total) {
    // Written as a negation so that a NaN total is caught too.
    if (!(total > 0) || !std::isfinite(duration) || !std::isfinite(total)) {
        return 0;
    }
    return std::clamp(duration / total, 0.0, 1.0);
}

double DigestChartRules::shareBarWidth(double duration, double total, double available) {
    // Even a zero share gets 4, and so does a bar whose available width is smaller.
    return std::max(available * share(duration, total), 4.0);
}

} // namespace mirvak
