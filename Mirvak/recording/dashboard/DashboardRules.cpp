/*
 * Turns recording statistics and archive entries into the figures, texts, colours and layout
 * numbers of the dashboard. The only state kept between calls is the per-thread formatter cache,
 * so the functions can be called in any order. Counts and chart figures are written through
 * number(), and days through cached date formatters that may be null, each with a fallback. The
 * chart functions lean on one another: usesHours picks one unit for the whole activity list,
 * chartValue applies it, and averages, scale and axis labels agree only while they follow that
 * same choice. The storage bar is likewise laid out from share().
 */
#include "Mirvak/recording/dashboard/DashboardRules.h"

#include "Mirvak/assistant/LiveInsightsPresentation.h"
#include "MirvakCore/platform/ByteCountText.h"
#include "MirvakCore/platform/CountText.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace mirvak {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The formatters of the user's locale and zone, made once: making an ICU
// formatter loads its locale data, which costs far more than formatting,
// and a page writes dozens of figures and days. One set per thread, as
// the formatters are not safe to share; a new default locale or zone
// gets formatters of its own.
template <class Format>
const Format* formatter(const std::string& kind, const std::function<Format*(UErrorCode&)>& make) {
    // Each Format type has a map of its own, so number and date formatters never meet under one
    // key. Nothing is erased from it, which keeps a returned pointer valid for as long as its
    // thread runs; it must not be handed to another thread.
    thread_local std::map<std::string, std::unique_ptr<Format>> made;
    // createDefault returns a new object that the caller has to delete, hence the owning pointer.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    if (zone) {
        zone->getID(zoneID);
    }
    // `make` is not part of the key, so `kind` must name everything that changes what it builds:
    // "number 0" and "number 1" differ in their digits alone. Under a shared name the first one
    // made would serve both.
    const std::string key = kind + '\n' + icu::Locale::getDefault().getName() + '\n' + utf8(zoneID);
    auto found = made.find(key);
    if (found == made.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<Format> format(make(status));
        // ICU may report a failure and still hand back an object; it is dropped, so that callers
        // need only test for null.
        if (U_FAILURE(status)) {
            format.reset();
        }
        // A failure is stored too, as null: this thread does not try that key again, and callers
        // have to be ready for null each time.
        found = made.emplace(key, std::move(format)).first;
    }
    return found->second.get();
}

std::string number(double value, int maximumFractionDigits) {
    const icu::NumberFormat* format =
        formatter<icu::NumberFormat>("number " + std::to_string(maximumFractionDigits), [&](UErrorCode& status) {
            icu::NumberFormat* made = icu::NumberFormat::createInstance(icu::Locale::getDefault(), status);
            if (made) {
                // No minimum digits, so a whole value shows none: with a maximum of 1, 2.0 reads
                // "2" and 1.5 reads "1.5" in an English locale.
                made->setMinimumFractionDigits(0);
                made->setMaximumFractionDigits(maximumFractionDigits);
            }
            return made;
        });
    // Without a formatter the figure is still shown, as plain ungrouped digits with the fraction
    // cut off: 1234.5 becomes "1234".
    if (!format) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    icu::UnicodeString text;
    format->format(value, text);
    return utf8(text);
}

std::string formatDate(const icu::DateFormat* format, Date date) {
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, the entries in seconds.
    format->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

// A date in the user's zone by an ICU skeleton ("MMMd", "EEEEMMMMd").
std::string dateBySkeleton(Date date, const char* skeleton) {
    return formatDate(formatter<icu::DateFormat>(std::string("skeleton ") + skeleton,
                                                 [&](UErrorCode& status) {
                                                     return icu::DateFormat::createInstanceForSkeleton(
                                                         icu::UnicodeString(skeleton), icu::Locale::getDefault(),
                                                         status);
                                                 }),
                      date);
}

// Compares by hand because std::isspace follows the C locale and is undefined for negative char
// values. No byte of a multi-byte UTF-8 character equals one of these, so trimming cannot cut a
// character in half; a no-break space counts as text.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

DashboardValueParts DashboardRules::durationParts(double seconds) {
    const double clean = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    // Converting a double beyond the range of int64 is undefined, so the value is capped first;
    // 9.0e18 lies just below the limit of about 9.22e18.
    const auto whole = static_cast<std::int64_t>(std::min(clean, 9.0e18));
    if (whole < 60) {
        return {{integer(whole), "sec"}};
    }
    // 3900 seconds give 3900 / 3600 = 1 hr and 300 / 60 = 5 min. 3659 leaves 59 / 60 = 0 minutes,
    // and the hour then stands alone.
    if (whole >= 3600) {
        DashboardValueParts parts{{number(static_cast<double>(whole / 3600), 0), "hr"}};
        const std::int64_t minutes = (whole % 3600) / 60;
        if (minutes != 0) {
            parts.push_back({integer(minutes), "min"});
        }
        return parts;
    }
    return {{integer(whole / 60), "min"}};
}

std::string DashboardRules::accessibilityDuration(double seconds) {
    std::string text;
    for (const DashboardValuePart& part : durationParts(seconds)) {
        text += (text.empty() ? "" : " ") + part.value + " " + part.unit;
    }
    return text;
}

DashboardValueParts DashboardRules::byteParts(std::int64_t bytes) { return splitByteText(ByteCountText::file(bytes)); }

DashboardValueParts DashboardRules::splitByteText(const std::string& text) {
    // Searching from the end keeps a number grouped with spaces whole: "1 234 kB" splits into "1
    // 234" and "kB".
    if (const auto space = text.rfind(' '); space != std::string::npos) {
        return {{text.substr(0, space), text.substr(space + 1)}};
    }
    // In UTF-8 this character takes two bytes, so the unit starts noBreak.size() further on, not
    // one; a step of one would leave half a character in front of the unit.
    const std::string noBreak = "\u00A0";
    if (const auto space = text.rfind(noBreak); space != std::string::npos) {
        return {{text.substr(0, space), text.substr(space + noBreak.size())}};
    }
    return {{text, ""}};
}

std::vector<double> DashboardRules::widths(double width, int count, double leadingWeight, double spacing) {
    if (count <= 0) {
        return {};
    }
    if (count == 1) {
        return {std::max(0.0, width)};
    }
    // More than two share what is left after the gaps equally.
    const double available = std::max(0.0, width - spacing * (count - 1));
    // leadingWeight has no say here; it counts for exactly two columns.
    if (count > 2) {
        return std::vector<double>(static_cast<std::size_t>(count), available / count);
    }
    // With width 800, weight 2 and spacing 16, 784 is available: the first column gets 2 * 784 /
    // 3, about 522.7, and the second the remaining 261.3. Taking the rest by subtraction makes the
    // two add up to what is available.
    const double first = leadingWeight * available / (leadingWeight + 1);
    return {first, available - first};
}

std::vector<ArchiveEntry> DashboardRules::recentEntries(const std::vector<ArchiveEntry>& entries) {
    // Sorted by address: only the five kept are copied.
    std::vector<const ArchiveEntry*> sorted;
    sorted.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        sorted.push_back(&entry);
    }
    // The sort has to be stable: entries that started at the same moment would otherwise come out
    // in an unspecified order, and which of them make the cut could change.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ArchiveEntry* a, const ArchiveEntry* b) {
        return a->meeting.startedAt.secondsSince1970 > b->meeting.startedAt.secondsSince1970;
    });
    std::vector<ArchiveEntry> recent;
    for (std::size_t index = 0; index < std::min<std::size_t>(sorted.size(), 5); ++index) {
        recent.push_back(*sorted[index]);
    }
    return recent;
}

std::string DashboardRules::displayTitle(const std::string& title) {
    auto begin = title.begin();
    auto end = title.end();
    while (begin != end && isBlank(*begin)) {
        ++begin;
    }
    while (end != begin && isBlank(*(end - 1))) {
        --end;
    }
    return begin == end ? std::string("Untitled meeting") : std::string(begin, end);
}

std::string DashboardRules::openHelp(const std::string& title) {
    return "Open \u201C" + displayTitle(title) + "\u201D";
}

// The wording comes from LiveInsightsPresentation, so a change there shows in the recent rows as
// well.
std::string DashboardRules::relativeTime(Date start, Date now) { return LiveInsightsPresentation::relativeDate(start, now); }

std::string DashboardRules::recentSubtitle(const ArchiveEntry& entry, Date now) {
    return relativeTime(entry.meeting.startedAt, now) + " \u00B7 " + entry.durationText();
}

// Matches by id and returns a copy. Empty both when the statistics name no longest recording and
// when the list does not hold it, so callers can't take a set longestRecording as proof of a
// result.
std::optional<ArchiveEntry> DashboardRules::longestEntry(const RecordingDashboardStatistics& stats,
                                                         const std::vector<ArchiveEntry>& entries) {
    if (!stats.longestRecording) {
        return std::nullopt;
    }
    for (const ArchiveEntry& entry : entries) {
        if (entry.meeting.id() == stats.longestRecording->id()) {
            return entry;
        }
    }
    return std::nullopt;
}

// Goes through double, which is exact for whole numbers up to 2^53.
std::string DashboardRules::integer(std::int64_t value) { return number(static_cast<double>(value), 0); }

std::string DashboardRules::oneFraction(double value) { return number(value, 1); }

std::string DashboardRules::recordingsDetail(std::int64_t recent) { return integer(recent) + " in the last 28 days"; }

std::string DashboardRules::activitySubtitle(std::int64_t recordings, std::int64_t days) {
    return countText(recordings, integer(recordings), "recording", "recordings") + " on " +
           countText(days, integer(days), "day", "days") + " \u00B7 Last 28 days";
}

// The longest single day decides for the whole chart, so that all bars share one unit. A day of
// 7200 seconds switches to hours; with 7199 as the longest the chart stays in minutes.
bool DashboardRules::usesHours(const std::vector<RecordingDashboardStatistics::Day>& activity) {
    double longest = 0;
    for (const auto& day : activity) {
        longest = std::max(longest, day.duration);
    }
    return !activity.empty() && longest >= 7200;
}

double DashboardRules::chartValue(const RecordingDashboardStatistics::Day& day, Metric metric, bool hours) {
    if (metric == Metric::recordings) {
        return static_cast<double>(day.count);
    }
    return day.duration / (hours ? 3600.0 : 60.0);
}

// Days without recordings count as well: 9 recordings over a list of 28 days average about 0.32.
// For time the result is in the chart's unit, hours or minutes, so it can be drawn on the same
// scale as the bars.
double DashboardRules::dailyAverage(const std::vector<RecordingDashboardStatistics::Day>& activity, Metric metric) {
    if (activity.empty()) {
        return 0;
    }
    const bool hours = usesHours(activity);
    double sum = 0;
    for (const auto& day : activity) {
        sum += chartValue(day, metric, hours);
    }
    return sum / static_cast<double>(activity.size());
}

double DashboardRules::scaleTop(const std::vector<RecordingDashboardStatistics::Day>& activity, Metric metric) {
    const bool hours = usesHours(activity);
    // Starting from 1 keeps the scale above zero when every day is empty, or the list itself is.
    double top = 1;
    for (const auto& day : activity) {
        top = std::max(top, chartValue(day, metric, hours));
    }
    return top;
}

std::string DashboardRules::yAxisLabel(double value, Metric metric, bool hours) {
    const std::string text = oneFraction(value);
    if (metric == Metric::recordings) {
        return text;
    }
    return text + (hours ? "h" : "m");
}

DashboardValueParts DashboardRules::valueParts(const std::vector<RecordingDashboardStatistics::Day>& activity,
                                               Metric metric,
                                               const std::optional<RecordingDashboardStatistics::Day>& day) {
    if (metric == Metric::recordings) {
        if (day) {
            return {{integer(day->count), day->count == 1 ? "recording" : "recordings"}};
        }
        // Follows the daily average when no day is chosen. 1 / 28 is about 0.036, which one
        // fraction digit writes as "0"; comparing the written texts catches exactly the values
        // that would read as zero, in whatever digits the locale uses.
        const double exact = dailyAverage(activity, metric);
        std::string average = oneFraction(exact);
        // One recording in 28 days is no average of none.
        if (exact > 0 && average == oneFraction(0)) {
            average = "<" + oneFraction(0.1);
        }
        // The unit follows the text shown, not the exact value: 1.04 is written "1" and so takes
        // "recording".
        return {{average, average == integer(1) ? "recording" : "recordings"}};
    }
    if (day) {
        return durationParts(day->duration);
    }
    // Averages the raw seconds instead of calling dailyAverage, whose result is in hours or
    // minutes, while durationParts expects seconds. An empty list divides 0 by 1 and shows "0
    // sec".
    double total = 0;
    for (const auto& each : activity) {
        total += each.duration;
    }
    return durationParts(total / static_cast<double>(std::max<std::size_t>(activity.size(), 1)));
}

std::string DashboardRules::headerLabel(const std::optional<RecordingDashboardStatistics::Day>& day) {
    return day ? dateBySkeleton(day->day, "EEEEMMMMd") : std::string("Daily Average");
}

std::string DashboardRules::barValueText(const RecordingDashboardStatistics::Day& day) {
    return integer(day.count) + " recordings, " + accessibilityDuration(day.duration);
}

std::string DashboardRules::shortDay(Date day) { return dateBySkeleton(day, "MMMd"); }

std::string DashboardRules::barLabel(Date day) {
    // This ICU factory takes no status argument, so a failure shows only as a null result, and the
    // skeleton date without the year steps in.
    const icu::DateFormat* format = formatter<icu::DateFormat>("medium date", [](UErrorCode&) {
        return icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault());
    });
    return format ? formatDate(format, day) : shortDay(day);
}

std::vector<double> DashboardRules::yAxisMarks(double top) {
    // log10 below needs a positive, finite number; anything else is treated as a top of 1.
    if (!std::isfinite(top) || top <= 0) {
        top = 1;
    }
    // A top of 10 gives rough 3.33 and power 1. Factors 1, 2 and 2.5 fall short, 5 fits, and the
    // marks are 0, 5, 10. A top of 20 gives rough 6.67, which no factor reaches, so step keeps its
    // initial 10 * power: 0, 10, 20. The last mark may lie below the top: 7 gives 0, 2.5, 5.
    const double rough = top / 3;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    std::vector<double> marks;
    // A little slack so that 3 × 0.1 still reaches a top of 0.3.
    for (int index = 0; index * step <= top * (1 + 1e-9); ++index) {
        marks.push_back(index * step);
    }
    return marks;
}

// Depends on the light or dark scheme alone; the theme's accent and palette have no influence. The
// shifts take red, green and blue out of 0xRRGGBB and scale each to 0 to 1.
Theme::Rgb DashboardRules::averageLineColor(const Theme& theme) {
    const std::uint32_t value = theme.scheme == Theme::Scheme::dark ? 0x88DBA2 : 0x21613B;
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

std::string DashboardRules::recentAccessibleName(const ArchiveEntry& entry) {
    // Made anew for each call, outside the cache; ICU passes ownership to the caller. If none can
    // be made, the start is left empty and the title and duration are still spoken.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    std::string start;
    if (format) {
        icu::UnicodeString text;
        format->format(entry.meeting.startedAt.secondsSince1970 * 1000.0, text);
        start = utf8(text);
    }
    return displayTitle(entry.meeting.title()) + ", " + start + ", " + entry.durationText();
}

// Video, app audio and microphones keep their rows even at 0 bytes; other tracks appear only when
// they take space. The list's order is kept.
std::vector<DashboardRules::Storage> DashboardRules::storageRows(const std::vector<Storage>& storage) {
    std::vector<Storage> rows;
    for (const Storage& record : storage) {
        if (record.kind != MediaKind::other || record.bytes != 0) {
            rows.push_back(record);
        }
    }
    return rows;
}

// A kind's part of all bytes, from 0 to 1 for sizes that aren't negative: 75 of 100 bytes give
// 0.75. Records of the same kind are added up. An empty library gives 0 instead of dividing by
// zero.
double DashboardRules::share(const std::vector<Storage>& storage, MediaKind kind) {
    double total = 0;
    double bytes = 0;
    for (const Storage& record : storage) {
        total += static_cast<double>(record.bytes);
        if (record.kind == kind) {
            bytes += static_cast<double>(record.bytes);
        }
    }
    return total > 0 ? bytes / total : 0;
}

std::string DashboardRules::kindName(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return "Video";
    case MediaKind::applicationAudio:
        return "App audio";
    case MediaKind::microphones:
        return "Microphones";
    case MediaKind::other:
        return "Other tracks";
    }
    // Reached only by a value outside the enumerators, which an enum can hold; without it the
    // function would end without returning.
    return "Other tracks";
}

std::optional<Theme::Rgb> DashboardRules::kindColor(MediaKind kind, const Theme& theme) {
    switch (kind) {
    case MediaKind::video:
        return theme.paletteColor(0);
    case MediaKind::applicationAudio:
        return theme.paletteColor(1);
    case MediaKind::microphones:
        return theme.accent();
    case MediaKind::other:
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::pair<double, double>> DashboardRules::barSegments(const std::vector<Storage>& storage, double width) {
    std::vector<std::pair<double, double>> segments;
    double x = 0;
    for (const Storage& record : storage) {
        if (record.bytes <= 0) {
            continue;
        }
        // A kind too small for a pixel gets width 0 but still an entry. ProportionBar pairs
        // segments with records by counting those with bytes, so leaving one out would shift the
        // colours of all that follow.
        const double segment = std::max(0.0, width * share(storage, record.kind) - 1);
        segments.emplace_back(x, segment);
        x += segment + 1;
    }
    return segments;
}

// While loading, the byte count is ignored, so callers may pass whatever they hold at that point.
std::string DashboardRules::trashLine(std::int64_t trashBytes, bool loading) {
    if (loading) {
        return "Calculating media in Trash\u2026";
    }
    return ByteCountText::file(trashBytes) + " more in Trash. Sizes exclude transcripts, notes, and caches.";
}

} // namespace mirvak
