#include "MirvakCore/search/ArchiveFilter.h"

#include <cmath>
#include <memory>

#include <unicode/calendar.h>

namespace mirvak {

namespace {

// Start of the day holding `date`, plus `days` whole days; none when the
// calendar fails.
std::optional<Date> startOfDay(const icu::Calendar& prototype, Date date, int days) {
    if (!std::isfinite(date.secondsSince1970)) {
        return std::nullopt;
    }
    std::unique_ptr<icu::Calendar> calendar(prototype.clone());
    if (!calendar) {
        return std::nullopt;
    }
    // A zone whose clocks skip midnight (a daylight-saving change at 00:00)
    // has no 00:00 on that day: the day then starts at its first existing
    // instant, where a strict calendar would refuse and hide the whole day.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.secondsSince1970 * 1000.0, status);
    const int32_t year = calendar->get(UCAL_YEAR, status);
    const int32_t era = calendar->get(UCAL_ERA, status);
    const int32_t month = calendar->get(UCAL_MONTH, status);
    const int32_t day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    calendar->clear();
    calendar->set(UCAL_ERA, era);
    // The later day is formed from fields (the lenient calendar carries an
    // overflowing day into the next month) rather than added to a computed
    // start, which after a skipped midnight lies at 01:00 and would carry
    // that hour into the next day.
    calendar->set(year, month, day + days, 0, 0, 0);
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Date{start / 1000.0};
}

} // namespace

ArchiveFilter ArchiveFilter::make(std::optional<MeetingProvider> provider, std::optional<Date> fromDay,
                                  std::optional<Date> throughDay, const icu::Calendar& calendar) {
    ArchiveFilter filter;
    filter.provider = provider;
    if (fromDay) {
        filter.from = startOfDay(calendar, *fromDay, 0);
        if (!filter.from) {
            // A day the calendar cannot place (a non-finite date) makes the
            // filter invalid rather than silently wider.
            filter.from = Date{std::nan("")};
        }
    }
    if (throughDay) {
        filter.before = startOfDay(calendar, *throughDay, 1);
    }
    return filter;
}

bool ArchiveFilter::isValid() const {
    if (from && !std::isfinite(from->secondsSince1970)) {
        return false;
    }
    if (before && !std::isfinite(before->secondsSince1970)) {
        return false;
    }
    if (from && before) {
        return from->secondsSince1970 < before->secondsSince1970;
    }
    return true;
}

bool ArchiveFilter::includes(Date startedAt, std::optional<MeetingProvider> meetingProvider) const {
    if (!isValid() || !std::isfinite(startedAt.secondsSince1970)) {
        return false;
    }
    if (provider && meetingProvider != provider) {
        return false;
    }
    if (from && startedAt.secondsSince1970 < from->secondsSince1970) {
        return false;
    }
    if (before && !(startedAt.secondsSince1970 < before->secondsSince1970)) {
        return false;
    }
    return true;
}

} // namespace mirvak
