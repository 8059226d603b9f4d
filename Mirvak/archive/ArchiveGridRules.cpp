#include "Mirvak/archive/ArchiveGridRules.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace mirvak {

std::int64_t ArchiveGridRules::columnCount(double width) {
    if (!std::isfinite(width) || width <= 0) {
        return 1;
    }
    const double count = std::trunc((width + spacing) / (minimumCardWidth + spacing));
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
}

std::optional<std::size_t> ArchiveGridRules::move(const std::vector<ArchiveEntry>& sorted,
                                                  const std::optional<std::string>& selection, std::int64_t columns,
                                                  Move direction, ArchiveTimelinePagination& pagination) {
    if (sorted.empty()) {
        return std::nullopt;
    }
    const auto last = static_cast<std::int64_t>(sorted.size()) - 1;
    std::int64_t target = 0;
    if (const ArchiveEntry* selected = activation(sorted, selection)) {
        const std::int64_t index = selected - sorted.data();
        const std::int64_t step = std::max<std::int64_t>(columns, 1);
        switch (direction) {
        case Move::up:
            target = index - step;
            break;
        case Move::down:
            target = index + step;
            break;
        case Move::left:
            target = index - 1;
            break;
        case Move::right:
            target = index + 1;
            break;
        }
        target = std::clamp<std::int64_t>(target, 0, last);
    }
    const auto total = static_cast<std::int64_t>(sorted.size());
    while (target >= pagination.limit && pagination.limit < total) {
        pagination.loadMore(total);
    }
    return static_cast<std::size_t>(target);
}

const ArchiveEntry* ArchiveGridRules::activation(const std::vector<ArchiveEntry>& sorted,
                                                 const std::optional<std::string>& selection) {
    if (!selection) {
        return nullptr;
    }
    const auto found = std::find_if(sorted.begin(), sorted.end(),
                                    [&](const ArchiveEntry& entry) { return entry.id() == *selection; });
    return found == sorted.end() ? nullptr : &*found;
}

std::string ArchiveGridRules::caughtUpText(std::int64_t total) {
    return std::to_string(total) + " recordings · You’re all caught up";
}

std::string ArchiveGridRules::progressText(std::int64_t shown, std::int64_t total) {
    return std::to_string(shown) + " of " + std::to_string(total);
}

ArchiveGridRules::CardStyle ArchiveGridRules::cardStyle(bool selected, bool hovered) {
    if (selected) {
        return {Tone::accent, 0.07, Tone::accent, 1.0, 2};
    }
    if (hovered) {
        return {Tone::accent, 0.07, Tone::accent, 0.3, 1};
    }
    return {Tone::secondary, 0.055, Tone::secondary, 0.12, 1};
}

ArchiveGridRules::BadgeColor ArchiveGridRules::badgeColor(SessionState state) {
    switch (state) {
    case SessionState::recording:
        return BadgeColor::red;
    case SessionState::paused:
    case SessionState::incomplete:
        return BadgeColor::orange;
    case SessionState::finalized:
        return BadgeColor::secondary;
    }
    return BadgeColor::secondary;
}

std::string ArchiveGridRules::fullDate(Date startedAt) {
    // One format per thread and locale; the zone is read afresh each time,
    // so that a change of TZ shows at the next drawing.
    thread_local std::unique_ptr<icu::SimpleDateFormat> format;
    thread_local std::string formatLocale;
    const icu::Locale& locale = icu::Locale::getDefault();
    if (!format || formatLocale != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            return {};
        }
        const icu::UnicodeString pattern = generator->getBestPattern("yMMMdjmm", status);
        auto created = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) {
            return {};
        }
        format = std::move(created);
        formatLocale = locale.getName();
    }
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(ZonedCalendar::currentZoneID())));
    icu::UnicodeString text;
    format->format(startedAt.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
