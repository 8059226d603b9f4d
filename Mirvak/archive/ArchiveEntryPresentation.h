#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

namespace mirvak {

// The words every archive presentation describes a meeting with beyond the
// row's own labels (ArchiveEntry::displayTitle and its neighbours): the
// linked calendar event's line, the date and time forms, and the wording of
// opening a meeting. Pure functions of their arguments; none fails.
struct ArchiveEntryPresentation {
    // The event title to show under the display title: absent without a
    // linked event, for an empty event title, and when the event title as
    // stored equals the display title (case-sensitive, canonically
    // equivalent forms equal). The event title is shown untrimmed.
    static std::optional<std::string> calendarEventLine(const ArchiveEntry& entry);

    // "Open " and the display title: the hover help of cards.
    static std::string openTooltip(const ArchiveEntry& entry);
    // The accessibility hint of cards.
    static constexpr const char* openHint = "Open meeting recording";

    // The forms of a start time, in the locale's own order and punctuation.
    enum class DateForm {
        full,     // month abbreviated, day, year, hour (with day period where used), minute
        time,     // hour (with day period where used), minute
        tooltip,  // the medium date style with the short time style
        weekday,  // the weekday written out ("Tuesday")
        longDate, // month written out, day and year ("December 16, 2026")
        // The calendar's forms.
        weekdayMonthDay,    // weekday and month written out, day, no year ("Tuesday, December 16")
        monthYear,          // month written out and year ("December 2026")
        completeDate,       // the full date style without time
        mediumDate,         // the medium date style without time
        shortTime,          // the short time style without date
        weekdayAbbreviated, // "Tue"
        dayNumber,          // the day of the month in the locale's digits
    };
    // `locale` empty: the user's; `timeZone` empty: the machine's current
    // zone, read afresh (so a changed TZ shows at the next drawing).
    static std::string format(Date date, DateForm form, const std::string& locale = {},
                              const std::string& timeZone = {});
    // The days from `first` to `last` as one range of day, abbreviated
    // month and year ("Dec 13 – 19, 2026"), in the locale's own form.
    static std::string formatDayRange(Date first, Date last, const std::string& locale = {},
                                      const std::string& timeZone = {});
};

} // namespace mirvak
