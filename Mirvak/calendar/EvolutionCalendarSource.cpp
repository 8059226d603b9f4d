#include "Mirvak/calendar/EvolutionCalendarSource.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/platform/HexDigit.h"

#include <libecal/libecal.h>
#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <utility>

namespace mirvak {

namespace {

constexpr const char* registryBusName = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* untitled = "Calendar meeting";

const SystemLog& log() {
    static const SystemLog instance("SystemCalendar");
    return instance;
}

std::string takeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

icaltimezone* machineZone() {
    icaltimezone* zone = icaltimezone_get_builtin_timezone(ZonedCalendar::currentZoneID().c_str());
    return zone ? zone : icaltimezone_get_utc_timezone();
}

// A floating time is read in `floating`'s zone.
Date dateOf(icaltimetype time, icaltimezone* floating) {
    const icaltimezone* zone = time.zone;
    if (!zone) {
        zone = icaltime_is_utc(time) ? icaltimezone_get_utc_timezone() : floating;
    }
    return Date{static_cast<double>(icaltime_as_timet_with_zone(time, zone))};
}

std::string utcText(icaltimetype time, icaltimezone* floating) {
    if (!time.zone && !icaltime_is_utc(time)) {
        time.zone = floating;
    }
    const icaltimetype utc = icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.year, utc.month, utc.day, utc.hour,
                  utc.minute, utc.second);
    return text;
}

std::optional<std::string> parameterText(icalproperty* property, icalparameter_kind kind) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, kind);
    if (!parameter) {
        return std::nullopt;
    }
    const char* text = kind == ICAL_CN_PARAMETER ? icalparameter_get_cn(parameter) : nullptr;
    if (!text || !*text) {
        return std::nullopt;
    }
    return std::string(text);
}

icalparameter_partstat partstat(icalproperty* property) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_PARTSTAT_PARAMETER);
    return parameter ? icalparameter_get_partstat(parameter) : ICAL_PARTSTAT_NONE;
}

CalendarAttendee attendee(const char* value, icalproperty* property, const EvolutionCalendarSource::Context& context) {
    CalendarAttendee result;
    result.name = parameterText(property, ICAL_CN_PARAMETER);
    result.email = EvolutionCalendarSource::email(value ? value : "");
    result.isSelf = result.email && context.userAddresses.count(lowerASCII(*result.email)) > 0;
    return result;
}

std::optional<std::string> propertyText(icalcomponent* component, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property) {
        return std::nullopt;
    }
    const char* text = icalproperty_get_value_as_string(property);
    return std::string(text ? text : "");
}

} // namespace

std::optional<std::string> EvolutionCalendarSource::email(std::string_view uri) {
    constexpr std::string_view scheme = "mailto:";
    if (uri.substr(0, scheme.size()) != scheme) {
        return std::nullopt;
    }
    std::string_view path = uri.substr(scheme.size());
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    for (std::size_t index = 0; index < path.size(); ++index) {
        if (path[index] != '%') {
            decoded += path[index];
            continue;
        }
        // A broken escape makes the text no URI at all.
        if (index + 2 >= path.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(path[index + 1]);
        const int low = hexDigitValue(path[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    if (decoded.empty()) {
        return std::nullopt;
    }
    return decoded;
}

std::vector<CalendarSelection> EvolutionCalendarSource::sortedByTitle(std::vector<CalendarSelection> calendars) {
    std::stable_sort(calendars.begin(), calendars.end(), [](const CalendarSelection& a, const CalendarSelection& b) {
        return text::localizedStandardCompare(a.title, b.title) < 0;
    });
    return calendars;
}

std::optional<CalendarEvent> EvolutionCalendarSource::calendarEvent(icalcomponent_impl* component, const Context& context,
                                                                const std::optional<Occurrence>& occurrence) {
    if (!component || icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT) {
        return std::nullopt;
    }
    icaltimezone* floating = machineZone();
    const icaltimetype dtstart = icalcomponent_get_dtstart(component);

    // The user's own entry among the attendees: the first one whose
    // address is the user's. Beyond the bound of attendees only that one
    // is looked for, and kept as `boundAttendees` keeps it.
    std::vector<CalendarAttendee> attendees;
    std::optional<icalparameter_partstat> selfStatus;
    std::optional<CalendarAttendee> selfLeftOut;
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
        if (attendees.size() >= eventAttendeeLimit && selfStatus) {
            break;
        }
        CalendarAttendee entry = attendee(icalproperty_get_attendee(property), property, context);
        if (entry.isSelf && !selfStatus) {
            selfStatus = partstat(property);
            if (attendees.size() >= eventAttendeeLimit) {
                selfLeftOut = std::move(entry);
                continue;
            }
        }
        if (attendees.size() < eventAttendeeLimit) {
            attendees.push_back(std::move(entry));
        }
    }
    if (selfLeftOut) {
        attendees.back() = std::move(*selfLeftOut);
    }

    if (!icaltime_is_null_time(dtstart) && dtstart.is_date) {
        return std::nullopt; // all-day
    }
    if (icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED) {
        return std::nullopt;
    }
    if (selfStatus == ICAL_PARTSTAT_DECLINED) {
        return std::nullopt;
    }
    const char* uid = icalcomponent_get_uid(component);
    if (!uid || !*uid) {
        return std::nullopt;
    }
    Date start;
    Date end;
    std::optional<std::string> recurrenceID;
    if (occurrence) {
        start = occurrence->start;
        end = occurrence->end;
        recurrenceID = occurrence->recurrenceID;
    } else {
        if (icaltime_is_null_time(dtstart)) {
            return std::nullopt;
        }
        const bool hasEnd = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY) ||
                            icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
        if (!hasEnd) {
            return std::nullopt;
        }
        start = dateOf(dtstart, floating);
        end = dateOf(icalcomponent_get_dtend(component), floating);
        if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
            recurrenceID = utcText(icalcomponent_get_recurrenceid(component), floating);
        }
    }

    std::optional<CalendarAttendee> organizer;
    if (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ORGANIZER_PROPERTY)) {
        organizer = attendee(icalproperty_get_organizer(property), property, context);
    }

    std::optional<std::string> joinURL;
    const std::optional<std::string> url = propertyText(component, ICAL_URL_PROPERTY);
    if (CalendarMatcher::provider(url)) {
        joinURL = url;
    } else {
        const char* text = icalcomponent_get_location(component);
        std::optional<std::string> location = text ? std::optional<std::string>(text) : std::nullopt;
        boundEventLocation(location);
        joinURL = CalendarMatcher::joinURL(location);
    }

    const bool accepted = selfStatus == ICAL_PARTSTAT_ACCEPTED || (organizer && organizer->isSelf);
    std::string title = untitled;
    if (icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY)) {
        const char* summary = icalcomponent_get_summary(component);
        title = summary ? summary : "";
    }
    std::string id = uid;
    if (recurrenceID) {
        // Occurrences of one series share the UID; the recurrence keeps
        // them apart.
        id += "/" + *recurrenceID;
    }
    return CalendarEvent::make(std::move(id), CalendarProvider::apple, context.calendarID, std::move(title), start,
                               end, std::move(attendees), std::move(organizer), std::move(joinURL), std::nullopt,
                               accepted, false, false);
}

namespace {

// Cancellation is looked at every `stepsBetweenChecks` steps.
constexpr std::int64_t stepsBetweenChecks = 4'096;

void throwIfCancelled(GCancellable* cancellable) {
    if (g_cancellable_is_cancelled(cancellable)) {
        throw CancellationError();
    }
}

// "20250310T090000Z", as recurrence ids and the service's queries write
// times.
std::string utcText(std::int64_t seconds) {
    const auto time = static_cast<time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// How far one refresh follows repeat rules. Every rule without COUNT
// starts at the refresh window, which any real meeting reaches in a few
// steps; a rule with COUNT is stepped from its start (a daily one of thirty
// years takes 11,000 steps). The steps of all rules of all series of one
// refresh are drawn from `refreshSteps`, those of one series' rules from at
// most `seriesSteps` of them, so that a few invitations of absurd rules
// leave steps for the others and no refresh outlasts its bound; a series
// whose rules need more is left out and named. A step is one interval of a
// rule followed here, or one time libical hands out, counted as the days,
// weeks, months or years (by its frequency) it moved on, since libical
// looks at each of them on the way.
constexpr std::int64_t refreshSteps = 600'000;
constexpr std::int64_t seriesSteps = 50'000;

class StepBudget {
public:
    StepBudget(std::int64_t refresh, std::int64_t series) : refreshLeft_(refresh), seriesShare_(series) {}

    // Gives the next series its share of what is left.
    void startSeries() { seriesLeft_ = std::min(seriesShare_, refreshLeft_); }

    // Takes `steps`; false, taking none, when the series' share has not that
    // many left. Throws `CancellationError` once `cancellable` is cancelled.
    bool take(std::int64_t steps, GCancellable* cancellable) {
        if (steps > seriesLeft_) {
            return false;
        }
        seriesLeft_ -= steps;
        refreshLeft_ -= steps;
        sinceCheck_ += steps;
        if (sinceCheck_ >= stepsBetweenChecks) {
            sinceCheck_ = 0;
            throwIfCancelled(cancellable);
        }
        return true;
    }

private:
    std::int64_t refreshLeft_;
    std::int64_t seriesShare_;
    std::int64_t seriesLeft_ = 0;
    std::int64_t sinceCheck_ = 0;
};

bool overlaps(std::int64_t start, std::int64_t duration, std::int64_t from, std::int64_t until) {
    return start < until && start + duration > from;
}

// The zones of one calendar's times: UTC, a TZID the calendar (or the
// built-in list) knows, or the machine's for floating times and unknown
// zones, each TZID asked for once.
class Zones {
public:
    Zones(ECalClient* client, GCancellable* cancellable) : client_(client), cancellable_(cancellable) {}

    icaltimezone* floating() const { return floating_; }

    // The zone `time`, read from `property`, is in.
    icaltimezone* of(const icaltimetype& time, icalproperty* property) {
        if (icaltime_is_utc(time)) {
            return icaltimezone_get_utc_timezone();
        }
        icalparameter* parameter = property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr;
        const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (time.is_date || !tzid || !*tzid) {
            return floating_;
        }
        if (const auto known = known_.find(tzid); known != known_.end()) {
            return known->second;
        }
        icaltimezone* zone = nullptr;
        ICalTimezone* stored = nullptr;
        GError* error = nullptr;
        if (e_cal_client_get_timezone_sync(client_, tzid, &stored, cancellable_, &error) && stored) {
            zone = static_cast<icaltimezone*>(i_cal_object_get_native(I_CAL_OBJECT(stored)));
        }
        g_clear_error(&error);
        throwIfCancelled(cancellable_);
        if (!zone) {
            zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
        }
        if (!zone) {
            zone = icaltimezone_get_builtin_timezone(tzid);
        }
        return known_[tzid] = zone ? zone : floating_;
    }

    std::int64_t seconds(icaltimetype time, icaltimezone* zone) const {
        return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, zone));
    }

private:
    ECalClient* client_;
    GCancellable* cancellable_;
    icaltimezone* floating_ = machineZone();
    std::map<std::string, icaltimezone*, std::less<>> known_;
};

// A VEVENT's start with its zone set, and its length in seconds (DTEND or
// DURATION; none is an instant).
struct Timing {
    icaltimetype start;
    icaltimezone* zone;
    std::int64_t startSeconds;
    std::int64_t duration;
};

std::optional<Timing> timing(icalcomponent* component, Zones& zones) {
    icaltimetype start = icalcomponent_get_dtstart(component);
    if (icaltime_is_null_time(start) || start.is_date) {
        return std::nullopt; // no start, or all-day: never listed
    }
    Timing result;
    result.zone = zones.of(start, icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY));
    start.zone = result.zone;
    result.start = start;
    result.startSeconds = zones.seconds(start, result.zone);
    result.duration = 0;
    if (icalproperty* property = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(property);
        if (!icaltime_is_null_time(end)) {
            result.duration = zones.seconds(end, zones.of(end, property)) - result.startSeconds;
        }
    } else if (icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        result.duration = icaldurationtype_as_int(icalcomponent_get_duration(component));
    }
    result.duration = std::max<std::int64_t>(result.duration, 0);
    return result;
}

// What a series leaves out: its EXDATEs (a date leaves out the whole day in
// the series' zone) and the starts of its EXRULEs.
struct Exclusions {
    std::set<std::int64_t> starts;
    std::set<std::array<int, 3>> days;

    bool excludes(std::int64_t start, icaltimezone* zone) const {
        if (starts.count(start)) {
            return true;
        }
        if (days.empty()) {
            return false;
        }
        const icaltimetype local = icaltime_from_timet_with_zone(static_cast<time_t>(start), 0, zone);
        return days.count({local.year, local.month, local.day}) > 0;
    }
};

enum class Walk { finished,
                  givenUp,
                  neverOccurs };

// The civil calendar by day numbers (days since 1970-01-01), proleptic
// Gregorian, for the rule checks below that must not step through time.
struct CivilDay {
    int year;
    int month;   // 1…12
    int day;     // 1…31
    int weekday; // 0 Sunday … 6 Saturday
    int yearDay; // 1…366
};

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDay civilFromDays(std::int64_t days) {
    const std::int64_t shifted = days + 719'468;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
    const std::int64_t dayOfEra = shifted - era * 146'097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilDay civil{};
    civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2));
    civil.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    civil.yearDay = static_cast<int>(days - daysFromCivil(civil.year, 1, 1) + 1);
    return civil;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// The values of one BY part of a rule, up to its end mark.
std::vector<int> partValues(const short* values, std::size_t size) {
    std::vector<int> result;
    for (std::size_t index = 0; index < size && values[index] != ICAL_RECURRENCE_ARRAY_MAX; ++index) {
        result.push_back(values[index]);
    }
    return result;
}

// Leaves each value of one BY part of a rule once, in its first place.
void dropRepeats(short* values, std::size_t size) {
    std::size_t kept = 0;
    std::size_t index = 0;
    for (; index < size && values[index] != ICAL_RECURRENCE_ARRAY_MAX; ++index) {
        if (std::find(values, values + kept, values[index]) == values + kept) {
            values[kept++] = values[index];
        }
    }
    std::fill(values + kept, values + index, static_cast<short>(ICAL_RECURRENCE_ARRAY_MAX));
}

// Whether `value` names `actual` of `count` (a negative one counts from
// the end: -1 is the last).
bool names(int value, int actual, int count) { return value == actual || value == actual - count - 1; }

// The BY parts of a rule that select days and times of day, read once. A
// part that is absent selects everything. The ordinal of a BYDAY weekday
// ("2MO", "-1FR") counts within the month for a monthly rule and a yearly
// one with BYMONTH, within the year for another yearly one, and is not
// looked at otherwise (RFC 5545 allows it nowhere else), which selects no
// fewer days than the rule does.
struct RuleParts {
    icalrecurrencetype_frequency frequency = ICAL_NO_RECURRENCE;
    bool otherCalendar = false; // RSCALE: its months and days are not these
    std::vector<int> months;
    std::vector<int> monthDays;
    std::vector<int> yearDays;
    struct Weekday {
        int weekday;  // 0 Sunday … 6 Saturday; outside that, none
        int position; // 0 for every one
    };
    std::vector<Weekday> weekdays;
    bool ordinals = false;
    bool weekNumbers = false;
    std::vector<int> hours;
    std::vector<int> minutes;
    std::vector<int> seconds;
    std::vector<int> setPositions;

    explicit RuleParts(const icalrecurrencetype& rule) : frequency(rule.freq) {
        otherCalendar = rule.rscale && *rule.rscale && lowerASCII(rule.rscale) != "gregorian";
        for (int month : partValues(rule.by_month, ICAL_BY_MONTH_SIZE)) {
            months.push_back(icalrecurrencetype_month_month(static_cast<short>(month)));
        }
        monthDays = partValues(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
        yearDays = partValues(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
        weekNumbers = !partValues(rule.by_week_no, ICAL_BY_WEEKNO_SIZE).empty();
        ordinals = frequency == ICAL_MONTHLY_RECURRENCE || (frequency == ICAL_YEARLY_RECURRENCE && !weekNumbers);
        for (int day : partValues(rule.by_day, ICAL_BY_DAY_SIZE)) {
            weekdays.push_back({icalrecurrencetype_day_day_of_week(static_cast<short>(day)) - ICAL_SUNDAY_WEEKDAY,
                                ordinals ? icalrecurrencetype_day_position(static_cast<short>(day)) : 0});
        }
        hours = partValues(rule.by_hour, ICAL_BY_HOUR_SIZE);
        minutes = partValues(rule.by_minute, ICAL_BY_MINUTE_SIZE);
        seconds = partValues(rule.by_second, ICAL_BY_SECOND_SIZE);
        std::sort(minutes.begin(), minutes.end());
        std::sort(seconds.begin(), seconds.end());
        setPositions = partValues(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    }

    bool subDaily() const {
        return frequency == ICAL_SECONDLY_RECURRENCE || frequency == ICAL_MINUTELY_RECURRENCE ||
               frequency == ICAL_HOURLY_RECURRENCE;
    }
    bool selectsDays() const {
        return !months.empty() || !monthDays.empty() || !yearDays.empty() || !weekdays.empty();
    }

    // Whether the day can hold an occurrence as far as the parts that
    // limit or expand days go. BYMONTHDAY means nothing to a weekly rule,
    // BYYEARDAY nothing to a daily, weekly or monthly one (RFC 5545's
    // table); BYWEEKNO is not looked at.
    bool admits(const CivilDay& civil) const {
        if (!months.empty() && std::find(months.begin(), months.end(), civil.month) == months.end()) {
            return false;
        }
        const int length = monthLength(civil.year, civil.month);
        const int yearLength = leapYear(civil.year) ? 366 : 365;
        if (!weekdays.empty()) {
            // The day's place among the same weekdays of its month or year.
            const bool inMonth = frequency == ICAL_MONTHLY_RECURRENCE || !months.empty();
            const int day = inMonth ? civil.day : civil.yearDay;
            const int count = inMonth ? length : yearLength;
            const int fromStart = (day - 1) / 7 + 1;
            const int fromEnd = -((count - day) / 7 + 1);
            if (std::none_of(weekdays.begin(), weekdays.end(), [&](const Weekday& entry) {
                    return entry.weekday == civil.weekday &&
                           (entry.position == 0 || entry.position == fromStart || entry.position == fromEnd);
                })) {
                return false;
            }
        }
        if (frequency != ICAL_WEEKLY_RECURRENCE && !monthDays.empty() &&
            std::none_of(monthDays.begin(), monthDays.end(),
                         [&](int value) { return names(value, civil.day, length); })) {
            return false;
        }
        const bool yearDaysCount = subDaily() || frequency == ICAL_YEARLY_RECURRENCE;
        if (yearDaysCount && !yearDays.empty() &&
            std::none_of(yearDays.begin(), yearDays.end(),
                         [&](int value) { return names(value, civil.yearDay, yearLength); })) {
            return false;
        }
        return true;
    }

    // How many times one interval of the rule can hold at most, before
    // BYSETPOS picks among them, when it holds at most `days` days.
    std::size_t largestSet(std::size_t days) const {
        const auto count = [](const std::vector<int>& values) { return std::max<std::size_t>(values.size(), 1); };
        switch (frequency) {
        case ICAL_SECONDLY_RECURRENCE:
            return 1;
        case ICAL_MINUTELY_RECURRENCE:
            return count(seconds);
        case ICAL_HOURLY_RECURRENCE:
            return count(minutes) * count(seconds);
        default:
            return days * count(hours) * count(minutes) * count(seconds);
        }
    }
};

// Whether the rule can ever give a time: some day admits it (the Gregorian
// calendar repeats every 400 years, 146,097 days, a whole number of weeks,
// so one cycle holds every combination of month, day and weekday there
// is), each time part names a time of day, and BYSETPOS names a place that
// one interval can have. Only a rule that can never occur by this measure
// is refused: the measure selects no fewer times than the rule. libical is
// not asked first: for some such rules (a sixth Monday of a month) even
// making its iterator takes long.
bool canOccur(const RuleParts& parts) {
    const auto within = [](const std::vector<int>& values, int lowest, int highest) {
        return values.empty() ||
               std::any_of(values.begin(), values.end(), [&](int value) { return value >= lowest && value <= highest; });
    };
    if (!within(parts.hours, 0, 23) || !within(parts.minutes, 0, 59) || !within(parts.seconds, 0, 60)) {
        return false;
    }
    if (std::any_of(parts.weekdays.begin(), parts.weekdays.end(),
                    [](const RuleParts::Weekday& entry) { return entry.weekday < 0 || entry.weekday > 6; })) {
        return true; // a weekday libical does not know: its iterator refuses the rule
    }
    // The most days one interval of a weekly, monthly or yearly rule holds.
    std::size_t perMonth = 0;
    std::size_t perYear = 0;
    bool admitted = !parts.selectsDays() || parts.otherCalendar;
    if (!admitted || (!parts.setPositions.empty() && !parts.otherCalendar)) {
        const std::int64_t first = daysFromCivil(2000, 1, 1);
        std::size_t inMonth = 0;
        std::size_t inYear = 0;
        for (std::int64_t day = first; day < first + 146'097; ++day) {
            const CivilDay civil = civilFromDays(day);
            if (civil.day == 1) {
                inMonth = 0;
            }
            if (civil.yearDay == 1) {
                inYear = 0;
            }
            if (parts.admits(civil)) {
                admitted = true;
                if (parts.setPositions.empty()) {
                    break;
                }
                perMonth = std::max(perMonth, ++inMonth);
                perYear = std::max(perYear, ++inYear);
            }
        }
    } else {
        perMonth = 31;
        perYear = 385; // the longest year of the calendars RSCALE may name
    }
    if (!admitted) {
        return false;
    }
    if (parts.setPositions.empty()) {
        return true;
    }
    const std::size_t days = parts.frequency == ICAL_WEEKLY_RECURRENCE    ? std::min<std::size_t>(perYear, 7)
                             : parts.frequency == ICAL_MONTHLY_RECURRENCE ? perMonth
                             : parts.frequency == ICAL_YEARLY_RECURRENCE  ? perYear
                                                                          : 1;
    const std::size_t largest = parts.largestSet(days);
    return std::any_of(parts.setPositions.begin(), parts.setPositions.end(), [&](int position) {
        return position != 0 && static_cast<std::size_t>(std::abs(position)) <= largest;
    });
}

// A zone's local time of an instant, its offset looked up once per quarter
// hour (no zone changes its offset within one).
class LocalClock {
public:
    explicit LocalClock(icaltimezone* zone) : zone_(zone) {}

    std::int64_t local(std::int64_t seconds) {
        const std::int64_t slot = floorDivide(seconds, 900);
        if (slot != slot_) {
            slot_ = slot;
            const icaltimetype time = icaltime_from_timet_with_zone(static_cast<time_t>(slot * 900), 0, zone_);
            offset_ = daysFromCivil(time.year, time.month, time.day) * 86'400 + time.hour * 3600 + time.minute * 60 +
                      time.second - slot * 900;
        }
        return seconds + offset_;
    }

    // The instant the local day after `seconds`'s begins.
    std::int64_t nextDay(std::int64_t seconds) {
        const CivilDay next = civilFromDays(floorDivide(local(seconds), 86'400) + 1);
        icaltimetype midnight = icaltime_null_time();
        midnight.year = next.year;
        midnight.month = next.month;
        midnight.day = next.day;
        midnight.zone = zone_;
        return std::max<std::int64_t>(static_cast<std::int64_t>(icaltime_as_timet_with_zone(midnight, zone_)),
                                      seconds + 1);
    }

    static std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
        return value / divisor - (value % divisor < 0 ? 1 : 0);
    }

private:
    icaltimezone* zone_;
    std::int64_t slot_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t offset_ = 0;
};

// Whether an interval of a rule that repeats within a day can begin at a
// time of day that its BYHOUR, BYMINUTE and BYSECOND let through, as far as
// they look at the interval's start (BYSECOND does not for MINUTELY, only
// BYHOUR does for HOURLY). Intervals begin a whole step apart, so in UTC
// their times of day are the start's plus multiples of the step's greatest
// common divisor with a day, and in the zone each of them shifted by an
// offset the zone has: those at the series' start, on each day of the
// interval and through the year after it. A rule stepping a whole day from
// 03:00 never begins an interval at 03:30.
bool reachesItsTimesOfDay(const RuleParts& parts, std::int64_t step, const Timing& series, std::int64_t from,
                          std::int64_t until) {
    const bool secondly = parts.frequency == ICAL_SECONDLY_RECURRENCE;
    const bool byMinute = parts.frequency != ICAL_HOURLY_RECURRENCE && !parts.minutes.empty();
    const bool bySecond = secondly && !parts.seconds.empty();
    if (parts.hours.empty() && !byMinute && !bySecond) {
        return true;
    }
    constexpr std::int64_t day = 86'400;
    const std::int64_t gap = std::gcd(step, day);
    LocalClock clock(series.zone);
    std::set<std::int64_t> offsets{clock.local(series.startSeconds) - series.startSeconds};
    for (std::int64_t at = from, days = 0; at <= until && days < 400; at += day, ++days) {
        offsets.insert(clock.local(at) - at);
    }
    for (int month = 0; month <= 12; ++month) {
        const std::int64_t at = from + month * 30 * day;
        offsets.insert(clock.local(at) - at);
    }
    const auto has = [](const std::vector<int>& values, int value) {
        return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
    };
    for (const std::int64_t offset : offsets) {
        const std::int64_t first = ((series.startSeconds + offset) % gap + gap) % gap;
        for (std::int64_t ofDay = first; ofDay < day; ofDay += gap) {
            if (has(parts.hours, static_cast<int>(ofDay / 3600)) &&
                (!byMinute || has(parts.minutes, static_cast<int>(ofDay / 60 % 60))) &&
                (!bySecond || has(parts.seconds, static_cast<int>(ofDay % 60)))) {
                return true;
            }
        }
    }
    return false;
}

// Follows a rule that repeats within a day (SECONDLY, MINUTELY, HOURLY)
// from `series.startSeconds` by whole intervals of elapsed time, itself
// rather than through libical: libical looks for the next time second by
// second, with no bound, and a rule whose days are rare (or never come)
// keeps one call busy for as long as the process runs. Here a day, hour or
// minute that the rule leaves out is jumped over whole, a rule without
// COUNT starts at the interval, and every interval looked at counts as a
// step. BYHOUR, BYMINUTE and BYSECOND limit or expand as RFC 5545 says;
// BYSETPOS picks among one interval's times.
Walk walkWithinDays(const icalrecurrencetype& rule, const RuleParts& parts, const Timing& series,
                    std::optional<std::int64_t> untilSeconds, std::int64_t from, std::int64_t until,
                    StepBudget& budget, GCancellable* cancellable, const std::function<bool(std::int64_t)>& take) {
    const std::int64_t unit = parts.frequency == ICAL_SECONDLY_RECURRENCE   ? 1
                              : parts.frequency == ICAL_MINUTELY_RECURRENCE ? 60
                                                                            : 3600;
    const std::int64_t step = unit * std::max<std::int64_t>(rule.interval, 1);
    // The times of one interval lie within its own minute (MINUTELY) or
    // hour (HOURLY) of local time, the one its start falls in.
    const bool expandsSeconds = parts.frequency != ICAL_SECONDLY_RECURRENCE && !parts.seconds.empty();
    const bool expandsMinutes = parts.frequency == ICAL_HOURLY_RECURRENCE && !parts.minutes.empty();
    const bool limitsMinutes = parts.frequency != ICAL_HOURLY_RECURRENCE && !parts.minutes.empty();
    const bool limitsSeconds = parts.frequency == ICAL_SECONDLY_RECURRENCE && !parts.seconds.empty();
    const bool local = parts.selectsDays() || !parts.hours.empty() || !parts.minutes.empty() || !parts.seconds.empty();
    const auto contains = [](const std::vector<int>& values, int value) {
        return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
    };
    LocalClock clock(series.zone);

    // Without COUNT nothing before the interval matters: start one
    // interval before its first. Each interval of a rule without BY parts
    // that look at the clock holds one time, its start, so there the
    // intervals jumped over are counted towards COUNT instead.
    std::int64_t index = 0;
    const std::int64_t earliest = from - series.duration - unit;
    if ((rule.count == 0 || !local) && earliest > series.startSeconds) {
        index = std::max<std::int64_t>((earliest - series.startSeconds) / step - 1, 0);
    }
    std::int64_t counted = local ? 0 : index;
    std::vector<std::int64_t> times;
    while (true) {
        if (!budget.take(1, cancellable)) {
            return Walk::givenUp;
        }
        // An interval's times may come before its start (up to the start
        // of its minute or hour), never a whole unit before it.
        const std::int64_t begin = series.startSeconds + index * step;
        if (begin - unit >= until || (untilSeconds && begin - unit > *untilSeconds)) {
            return Walk::finished;
        }
        times.clear();
        std::int64_t skipTo = 0; // the next instant worth looking at, when the whole interval is left out
        if (!local) {
            times.push_back(begin);
        } else {
            const std::int64_t localBegin = clock.local(begin);
            const std::int64_t dayNumber = LocalClock::floorDivide(localBegin, 86'400);
            const std::int64_t ofDay = localBegin - dayNumber * 86'400;
            const int hour = static_cast<int>(ofDay / 3600);
            const int minute = static_cast<int>(ofDay / 60 % 60);
            const int second = static_cast<int>(ofDay % 60);
            if (!parts.admits(civilFromDays(dayNumber))) {
                skipTo = clock.nextDay(begin);
            } else if (!contains(parts.hours, hour)) {
                skipTo = begin + 3600 - ofDay % 3600;
            } else if (limitsMinutes && !contains(parts.minutes, minute)) {
                skipTo = begin + 60 - second;
            } else if (limitsSeconds && !contains(parts.seconds, second)) {
                // stepped over one interval at a time
            } else {
                const std::int64_t hourStart = begin - ofDay % 3600;
                const std::int64_t minuteStart = begin - second;
                const std::vector<int> ownMinute{minute};
                const std::vector<int> ownSecond{second};
                const std::vector<int>& minutes = expandsMinutes ? parts.minutes : ownMinute;
                const std::vector<int>& seconds = expandsSeconds ? parts.seconds : ownSecond;
                for (int atMinute : minutes) {
                    for (int atSecond : seconds) {
                        if (atMinute < 0 || atMinute > 59 || atSecond < 0 || atSecond > 60) {
                            continue;
                        }
                        times.push_back(parts.frequency == ICAL_HOURLY_RECURRENCE
                                            ? hourStart + atMinute * 60 + atSecond
                                            : minuteStart + atSecond);
                    }
                }
            }
        }
        if (!parts.setPositions.empty() && !times.empty()) {
            std::vector<std::int64_t> picked;
            const auto size = static_cast<std::int64_t>(times.size());
            for (int position : parts.setPositions) {
                const std::int64_t at = position > 0 ? position - 1 : size + position;
                if (position != 0 && at >= 0 && at < size) {
                    picked.push_back(times[static_cast<std::size_t>(at)]);
                }
            }
            std::sort(picked.begin(), picked.end());
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            times = std::move(picked);
        }
        for (const std::int64_t start : times) {
            if (start < series.startSeconds) {
                continue; // nothing of a series comes before its start
            }
            if (start >= until || (untilSeconds && start > *untilSeconds)) {
                return Walk::finished;
            }
            if (rule.count > 0 && ++counted > rule.count) {
                return Walk::finished;
            }
            if (start + series.duration > from && !take(start)) {
                return Walk::finished;
            }
        }
        std::int64_t next = index + 1;
        if (skipTo > begin) {
            next = std::max(next, (skipTo - series.startSeconds + step - 1) / step);
        }
        index = next;
    }
}

// Sorts the values of one BY part of a rule in place, up to its end mark:
// libical hands out an interval's times in the order the part gives them.
void sortPart(short* values, std::size_t size) {
    std::size_t length = 0;
    while (length < size && values[length] != ICAL_RECURRENCE_ARRAY_MAX) {
        ++length;
    }
    std::sort(values, values + length);
}

// The period of a daily or weekly rule that `seconds` falls in, as a number
// that grows with time: its local day, or its week from the rule's first
// day of the week (WKST, Monday unless given).
std::int64_t periodOf(std::int64_t seconds, icalrecurrencetype_frequency frequency, int weekStart,
                      LocalClock& clock) {
    const std::int64_t day = LocalClock::floorDivide(clock.local(seconds), 86'400);
    if (frequency != ICAL_WEEKLY_RECURRENCE) {
        return day;
    }
    // Day 0, 1 January 1970, was a Thursday (weekday 4).
    return LocalClock::floorDivide(day + 4 - weekStart, 7);
}

// The local midnight that a period of `periodOf` begins at.
icaltimetype periodStart(std::int64_t period, icalrecurrencetype_frequency frequency, int weekStart,
                         icaltimezone* zone) {
    const CivilDay civil = civilFromDays(frequency == ICAL_WEEKLY_RECURRENCE ? period * 7 + weekStart - 4 : period);
    icaltimetype midnight = icaltime_null_time();
    midnight.year = civil.year;
    midnight.month = civil.month;
    midnight.day = civil.day;
    midnight.zone = zone;
    return midnight;
}

// Follows one RRULE or EXRULE of the series and hands `take` every start
// whose occurrence overlaps [from, until), in order, until `take` answers
// false. UNTIL as a date includes that whole day, as libecal reads it. A
// rule that can never occur is not followed at all; one libical cannot
// follow, or one that needs more steps than `budget` has left, is given up.
Walk walk(icalrecurrencetype rule, const Timing& series, std::int64_t from, std::int64_t until, StepBudget& budget,
          GCancellable* cancellable, const std::function<bool(std::int64_t)>& take) {
    std::optional<std::int64_t> untilSeconds;
    if (!icaltime_is_null_time(rule.until)) {
        if (!icaltime_is_utc(rule.until)) {
            rule.until.zone = series.zone;
        }
        if (rule.until.is_date) {
            icaltime_adjust(&rule.until, 1, 0, 0, 0);
            rule.until.is_date = 0;
            rule.until.hour = rule.until.minute = rule.until.second = 0;
        }
        const icaltimezone* zone = icaltime_is_utc(rule.until) ? icaltimezone_get_utc_timezone() : series.zone;
        untilSeconds = static_cast<std::int64_t>(icaltime_as_timet_with_zone(rule.until, zone));
        if (*untilSeconds + series.duration <= from) {
            return Walk::finished; // ended before the interval
        }
    }
    const RuleParts parts(rule);
    if (!canOccur(parts)) {
        return Walk::neverOccurs;
    }
    if (parts.subDaily()) {
        const std::int64_t unit = parts.frequency == ICAL_SECONDLY_RECURRENCE   ? 1
                                  : parts.frequency == ICAL_MINUTELY_RECURRENCE ? 60
                                                                                : 3600;
        if (!reachesItsTimesOfDay(parts, unit * std::max<std::int64_t>(rule.interval, 1), series, from, until)) {
            return Walk::neverOccurs;
        }
    }
    // libical matches a daily rule's BYMONTHDAY only as a day from the
    // start of the month: one counted from the end ("-1") it never finds,
    // and it looks for it as far as its calendar goes within one call.
    // Every day (INTERVAL=1) with no weekday ordinals, the monthly rule of
    // the same parts names the same days, which libical follows (BYSETPOS
    // still picks within each day, below); any other such rule is not
    // followed and is named.
    if (parts.frequency == ICAL_DAILY_RECURRENCE &&
        std::any_of(parts.monthDays.begin(), parts.monthDays.end(), [](int value) { return value < 0; })) {
        const std::vector<int> days = partValues(rule.by_day, ICAL_BY_DAY_SIZE);
        if (rule.interval > 1 || std::any_of(days.begin(), days.end(), [](int day) {
                return icalrecurrencetype_day_position(static_cast<short>(day)) != 0;
            })) {
            return Walk::givenUp;
        }
        rule.freq = ICAL_MONTHLY_RECURRENCE;
    }
    // A value given twice in a BY part gives libical's iterator the same
    // time twice, which would read as the end of the rule below.
    dropRepeats(rule.by_second, ICAL_BY_SECOND_SIZE);
    dropRepeats(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    dropRepeats(rule.by_hour, ICAL_BY_HOUR_SIZE);
    dropRepeats(rule.by_day, ICAL_BY_DAY_SIZE);
    dropRepeats(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    dropRepeats(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    dropRepeats(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
    dropRepeats(rule.by_month, ICAL_BY_MONTH_SIZE);
    dropRepeats(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    sortPart(rule.by_second, ICAL_BY_SECOND_SIZE);
    sortPart(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    sortPart(rule.by_hour, ICAL_BY_HOUR_SIZE);
    if (parts.subDaily()) {
        if (parts.otherCalendar && parts.selectsDays()) {
            return Walk::givenUp; // its days are another calendar's: not bounded here
        }
        const std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> check(
            icalrecur_iterator_new(rule, series.start), icalrecur_iterator_free);
        if (!check) {
            return Walk::givenUp; // a rule libical refuses is no rule to follow
        }
        return walkWithinDays(rule, parts, series, untilSeconds, from, until, budget, cancellable, take);
    }

    // libical ignores BYSETPOS in a daily or weekly rule: there the rule's
    // times of each day or week are gathered, and picked among, here, and
    // COUNT, which counts the times picked, is counted here too.
    const bool picksHere = !parts.setPositions.empty() &&
                           (parts.frequency == ICAL_DAILY_RECURRENCE || parts.frequency == ICAL_WEEKLY_RECURRENCE);
    const int count = rule.count;
    if (picksHere) {
        rule.by_set_pos[0] = ICAL_RECURRENCE_ARRAY_MAX;
        rule.count = 0;
    }
    const int weekStart =
        (rule.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : rule.week_start) - ICAL_SUNDAY_WEEKDAY;
    LocalClock clock(series.zone);
    icaltimetype first = series.start;
    if (picksHere) {
        // libical hands out no time before DTSTART, yet BYSETPOS picks among
        // the times of the whole day or week that DTSTART falls in: the
        // iterator starts where that period begins, with the parts DTSTART
        // stood for written out, and the times before DTSTART are left out
        // below.
        const auto fill = [](short* values, int value) {
            if (values[0] == ICAL_RECURRENCE_ARRAY_MAX) {
                values[0] = static_cast<short>(value);
                values[1] = ICAL_RECURRENCE_ARRAY_MAX;
            }
        };
        fill(rule.by_hour, series.start.hour);
        fill(rule.by_minute, series.start.minute);
        fill(rule.by_second, series.start.second);
        if (parts.frequency == ICAL_WEEKLY_RECURRENCE) {
            fill(rule.by_day, icaltime_day_of_week(series.start));
        }
        first = periodStart(periodOf(series.startSeconds, parts.frequency, weekStart, clock), parts.frequency,
                            weekStart, series.zone);
    }
    const std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> iterator(
        icalrecur_iterator_new(rule, first), icalrecur_iterator_free);
    if (!iterator) {
        return Walk::givenUp; // a rule libical refuses is no rule to follow
    }

    // Without COUNT nothing before the interval matters: the iterator
    // starts there (libical keeps the rule's intervals where DTSTART puts
    // them), at the start of its day or week where times are picked here.
    std::int64_t previous = series.startSeconds;
    if (count == 0) {
        icaltimetype target = icaltime_from_timet_with_zone(static_cast<time_t>(from - series.duration), 0,
                                                            series.zone);
        if (picksHere) {
            target = periodStart(periodOf(from - series.duration, parts.frequency, weekStart, clock), parts.frequency,
                                 weekStart, series.zone);
        }
        const auto targetSeconds = static_cast<std::int64_t>(icaltime_as_timet_with_zone(target, series.zone));
        if (targetSeconds > series.startSeconds && icalrecur_iterator_set_start(iterator.get(), target)) {
            previous = targetSeconds;
        }
    }
    const std::int64_t unitSeconds = rule.freq == ICAL_DAILY_RECURRENCE     ? 86'400
                                     : rule.freq == ICAL_WEEKLY_RECURRENCE  ? 7 * 86'400
                                     : rule.freq == ICAL_MONTHLY_RECURRENCE ? 28 * 86'400
                                                                            : 365 * 86'400;
    std::int64_t counted = 0;
    // Hands one start on; false once the rule has ended for this walk.
    const auto offer = [&](std::int64_t start) {
        if (start < series.startSeconds) {
            return true; // nothing of a series comes before its start
        }
        if (start >= until || (picksHere && count > 0 && ++counted > count)) {
            return false;
        }
        return start + series.duration <= from || take(start);
    };
    std::vector<std::int64_t> period;
    std::int64_t periodKey = 0;
    // The times of the period gathered, picked by BYSETPOS and handed on.
    const auto offerPeriod = [&] {
        std::sort(period.begin(), period.end());
        const auto size = static_cast<std::int64_t>(period.size());
        std::vector<std::int64_t> picked;
        for (int position : parts.setPositions) {
            const std::int64_t at = position > 0 ? position - 1 : size + position;
            if (position != 0 && at >= 0 && at < size) {
                picked.push_back(period[static_cast<std::size_t>(at)]);
            }
        }
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        period.clear();
        return std::all_of(picked.begin(), picked.end(), offer);
    };
    icaltimetype last = icaltime_null_time();
    while (true) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        // libical repeats its last time when a rule cannot go on.
        if (icaltime_is_null_time(next) || (!icaltime_is_null_time(last) && icaltime_compare(next, last) == 0)) {
            if (picksHere && !period.empty()) {
                offerPeriod();
            }
            return Walk::finished;
        }
        last = next;
        const std::int64_t start = static_cast<std::int64_t>(icaltime_as_timet_with_zone(next, series.zone));
        if (!picksHere) {
            if (!offer(start)) {
                return Walk::finished;
            }
        } else {
            const std::int64_t key = periodOf(start, parts.frequency, weekStart, clock);
            if (!period.empty() && key != periodKey && !offerPeriod()) {
                return Walk::finished;
            }
            if (period.empty() && start >= until) {
                return Walk::finished;
            }
            periodKey = key;
            period.push_back(start);
        }
        if (!budget.take(std::max<std::int64_t>((start - previous) / unitSeconds, 1), cancellable)) {
            return Walk::givenUp;
        }
        previous = start;
    }
}

// A series' own occurrences that overlap [from, until), at most `limit`,
// the earliest: DTSTART, its RRULEs and RDATEs, less its EXDATEs and
// EXRULEs and the starts in `replaced` (which detached occurrences stand
// in for). `found` maps start → duration. `leftOut` tells of a series that
// is left out whole, `found` then empty: an RRULE that never occurs, or an
// RRULE or EXRULE that could not be followed to the end (without its
// exclusions the series would list times it does not have): the first
// such rule ends the expansion. The steps of all its rules come from
// `budget`.
struct Expansion {
    std::map<std::int64_t, std::int64_t> found;
    Walk leftOut = Walk::finished;
};

Expansion expand(icalcomponent* component, const Timing& series, Zones& zones, std::int64_t from, std::int64_t until,
                 std::size_t limit, const std::set<std::int64_t>& replaced, StepBudget& budget,
                 GCancellable* cancellable) {
    const char* uid = icalcomponent_get_uid(component);
    Expansion result;
    budget.startSeries();
    auto leftOut = [&](const char* what, Walk walked) {
        if (walked == Walk::finished) {
            return;
        }
        if (walked == Walk::neverOccurs) {
            log().error(std::string("left out the ") + what + " of the series " + (uid ? uid : "") +
                        ": it names times that never occur");
        } else {
            log().error(std::string("stopped following the ") + what + " of the series " + (uid ? uid : "") +
                        ": libical cannot follow it, or it needs more steps than the refresh has left for it");
        }
        // An exclusion that never occurs leaves nothing out.
        if (std::string_view(what) != "EXRULE" || walked != Walk::neverOccurs) {
            result.leftOut = walked;
        }
    };
    Exclusions exclusions;
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype time = icalproperty_get_exdate(property);
        if (icaltime_is_null_time(time)) {
            continue;
        }
        if (time.is_date) {
            exclusions.days.insert({time.year, time.month, time.day});
        } else {
            exclusions.starts.insert(zones.seconds(time, zones.of(time, property)));
        }
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_EXRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_EXRULE_PROPERTY)) {
        const Walk walked = walk(icalproperty_get_exrule(property), series, from, until, budget, cancellable,
                                 [&](std::int64_t start) {
                                     exclusions.starts.insert(start);
                                     return true;
                                 });
        leftOut("EXRULE", walked);
    }
    if (result.leftOut != Walk::finished) {
        return result;
    }
    auto wanted = [&](std::int64_t start) {
        return !replaced.count(start) && !exclusions.excludes(start, series.zone);
    };

    std::map<std::int64_t, std::int64_t>& found = result.found;
    if (overlaps(series.startSeconds, series.duration, from, until) && wanted(series.startSeconds)) {
        found.emplace(series.startSeconds, series.duration);
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
        // The earliest `limit` of all rules together are among each rule's
        // earliest `limit`.
        std::size_t taken = 0;
        const Walk walked = walk(icalproperty_get_rrule(property), series, from, until, budget, cancellable,
                                 [&](std::int64_t start) {
                                     if (!wanted(start)) {
                                         return true;
                                     }
                                     found.emplace(start, series.duration);
                                     return ++taken < limit;
                                 });
        leftOut("RRULE", walked);
        if (result.leftOut != Walk::finished) {
            found.clear();
            return result;
        }
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
        icaltimetype time = date.time;
        std::int64_t duration = series.duration;
        if (icaltime_is_null_time(time)) {
            time = date.period.start;
            if (icaltime_is_null_time(time)) {
                continue;
            }
            if (!icaltime_is_null_time(date.period.end)) {
                duration = zones.seconds(date.period.end, zones.of(date.period.end, property)) -
                           zones.seconds(time, zones.of(time, property));
            } else if (!icaldurationtype_is_null_duration(date.period.duration)) {
                duration = icaldurationtype_as_int(date.period.duration);
            }
        }
        if (time.is_date) {
            continue; // a day within a timed series: no time to begin at
        }
        // A time without a zone of its own is in the series' zone.
        icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        icaltimezone* zone = icaltime_is_utc(time) || tzid ? zones.of(time, property) : series.zone;
        const std::int64_t start = zones.seconds(time, zone);
        duration = std::max<std::int64_t>(duration, 0);
        if (overlaps(start, duration, from, until) && wanted(start)) {
            found.emplace(start, duration);
        }
    }
    while (found.size() > limit) {
        found.erase(std::prev(found.end()));
    }
    return result;
}

// A component of the service's list, held until the list is freed.
icalcomponent* native(gpointer item) {
    return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(item)));
}

} // namespace

// Everything of GLib lives here, touched only on the service's thread
// (apart from starting and ending the thread, the change callback and
// cancellation, which take `mutex`). The work a call posts holds the
// service by a plain pointer: it runs only on the thread, which holds the
// service for as long as it runs.
struct EvolutionCalendarSource::Service : std::enable_shared_from_this<Service> {
    std::mutex mutex;
    // Woken when a call ends and when the source is cancelled.
    std::condition_variable wake;
    bool cancelled = false;
    std::function<void()> changed;
    // The note of the last `events` call; under `mutex`.
    std::optional<std::string> problem;
    // Set before the first call.
    std::function<Date()> now = [] { return Date::now(); };
    std::chrono::milliseconds answerBound = defaultAnswerBound;
    // Cancelled by `cancel()`.
    GCancellable* sourceCancellable = g_cancellable_new();
    GCancellable* cancellable = sourceCancellable;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::future<void> threadEnded;

    // The service thread's own.
    ESourceRegistry* registry = nullptr;
    struct Client {
        ECalClient* client = nullptr;
        std::set<std::string> addresses;
    };
    std::map<std::string, Client> clients;
    std::map<std::string, ECalClientView*> views;
    bool watchingRegistry = false;
    // The calendars that left a call unanswered since the last `events`
    // began; not watched until they answer.
    std::set<std::string> silent;

    // How long the service may leave one call for a calendar unanswered:
    // while a call waits (`Waiting`), a thread of the bound's own cancels
    // the calendar's cancellable once `answerBound` has passed without an
    // answer. The cancellable is cancelled with the source's, too.
    class AnswerBound {
    public:
        AnswerBound(GCancellable* source, std::chrono::milliseconds bound)
            : source_(source), bound_(bound), own_(g_cancellable_new()) {
            link_ = g_cancellable_connect(source_, G_CALLBACK(cancelOwn), own_, nullptr);
            timer_ = std::thread([this] { watch(); });
        }
        ~AnswerBound() {
            {
                const std::lock_guard lock(mutex_);
                ended_ = true;
            }
            wake_.notify_all();
            timer_.join();
            g_cancellable_disconnect(source_, link_);
            g_object_unref(own_);
        }
        AnswerBound(const AnswerBound&) = delete;
        AnswerBound& operator=(const AnswerBound&) = delete;

        GCancellable* cancellable() const { return own_; }
        // The bound, not the source, cancelled the calendar's calls.
        bool expired() {
            const std::lock_guard lock(mutex_);
            return expired_;
        }
        void begin() {
            {
                const std::lock_guard lock(mutex_);
                ++call_;
                waiting_ = true;
            }
            wake_.notify_all();
        }
        void end() {
            const std::lock_guard lock(mutex_);
            waiting_ = false;
        }

    private:
        static void cancelOwn(GCancellable*, gpointer own) { g_cancellable_cancel(G_CANCELLABLE(own)); }

        void watch() {
            std::unique_lock lock(mutex_);
            while (!ended_) {
                if (!waiting_) {
                    wake_.wait(lock);
                    continue;
                }
                const std::uint64_t call = call_;
                if (wake_.wait_for(lock, bound_, [&] { return ended_ || !waiting_ || call_ != call; })) {
                    continue;
                }
                expired_ = true;
                lock.unlock();
                g_cancellable_cancel(own_);
                return;
            }
        }

        GCancellable* source_;
        std::chrono::milliseconds bound_;
        GCancellable* own_;
        gulong link_ = 0;
        std::mutex mutex_;
        std::condition_variable wake_;
        std::uint64_t call_ = 0;
        bool waiting_ = false;
        bool expired_ = false;
        bool ended_ = false;
        std::thread timer_;
    };
    // The bound of the calendar whose calls run, if any.
    AnswerBound* answering = nullptr;

    // One call to the service that the running calendar's bound holds.
    struct Waiting {
        explicit Waiting(AnswerBound* bound) : bound(bound) {
            if (bound) {
                bound->begin();
            }
        }
        ~Waiting() {
            if (bound) {
                bound->end();
            }
        }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        AnswerBound* bound;
    };

    // While it lives, the service thread's calls are one calendar's, held
    // by a bound of their own.
    struct Bounded {
        explicit Bounded(Service& service)
            : service(service), bound(service.sourceCancellable, service.answerBound), before(service.cancellable) {
            service.cancellable = bound.cancellable();
            service.answering = &bound;
        }
        ~Bounded() {
            service.cancellable = before;
            service.answering = nullptr;
        }
        Bounded(const Bounded&) = delete;
        Bounded& operator=(const Bounded&) = delete;
        Service& service;
        AnswerBound bound;
        GCancellable* before;
    };

    // Reached once the thread has ended (or was let go and has ended).
    ~Service() {
        if (loop) {
            g_main_loop_unref(loop);
        }
        if (context) {
            g_main_context_unref(context);
        }
        g_object_unref(sourceCancellable);
    }

    void cancel() {
        {
            const std::lock_guard lock(mutex);
            cancelled = true;
        }
        g_cancellable_cancel(sourceCancellable);
        wake.notify_all();
    }

    // Cancels, then has the thread let go of the service's objects and end;
    // waits for that only `shutdownGraceMilliseconds`.
    void shutDown() {
        cancel();
        {
            const std::lock_guard lock(mutex);
            if (!thread.joinable()) {
                return;
            }
        }
        invoke([this] {
            release();
            g_main_loop_quit(loop);
        });
        if (threadEnded.wait_for(std::chrono::milliseconds(shutdownGraceMilliseconds)) == std::future_status::ready) {
            thread.join();
            return;
        }
        log().error("the calendar service does not answer; its calls are left to end with the application");
        thread.detach();
    }

    // Under `mutex`.
    void ensureThread() {
        if (thread.joinable()) {
            return;
        }
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        std::promise<void> ended;
        threadEnded = ended.get_future();
        thread = std::thread([self = shared_from_this(), ended = std::move(ended)]() mutable {
            g_main_context_push_thread_default(self->context);
            g_main_loop_run(self->loop);
            g_main_context_pop_thread_default(self->context);
            ended.set_value();
        });
    }

    void invoke(std::function<void()> work) {
        auto* heap = new std::function<void()>(std::move(work));
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Runs `work` on the service's thread and waits for its result, or
    // throws `CancellationError` as soon as the source is cancelled (the
    // work, which captures nothing of the caller's by reference, then ends
    // on its own).
    template <class F>
    auto run(F work) -> decltype(work()) {
        using Result = decltype(work());
        struct Call {
            std::packaged_task<Result()> task;
            bool done = false;
        };
        auto call = std::make_shared<Call>();
        call->task = std::packaged_task<Result()>(std::move(work));
        std::future<Result> result = call->task.get_future();
        {
            const std::lock_guard lock(mutex);
            if (cancelled) {
                throw CancellationError();
            }
            ensureThread();
        }
        invoke([this, call] {
            call->task();
            const std::lock_guard lock(mutex);
            call->done = true;
            wake.notify_all();
        });
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return call->done || cancelled; });
            if (!call->done) {
                throw CancellationError();
            }
        }
        return result.get();
    }

    void release() {
        // Letting go of a view stops it; no call of ours waits for that.
        for (auto& [uid, view] : views) {
            g_signal_handlers_disconnect_by_data(view, this);
            g_object_unref(view);
        }
        views.clear();
        for (auto& [uid, client] : clients) {
            g_object_unref(client.client);
        }
        clients.clear();
        if (registry) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
            registry = nullptr;
        }
    }

    void notify() {
        std::function<void()> callback;
        {
            const std::lock_guard lock(mutex);
            callback = changed;
        }
        if (callback) {
            callback();
        }
    }

    bool observing() {
        const std::lock_guard lock(mutex);
        return static_cast<bool>(changed);
    }

    // Whether the bus has, or can start, the registry of calendar sources.
    CalendarAuthorization state() {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
        if (!bus) {
            throwIfCancelled(cancellable);
            log().info("no session bus: " + takeMessage(error));
            return CalendarAuthorization::restricted;
        }
        // GLib's shared connection would end the whole process when the
        // bus goes away; losing the calendar is no reason to.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
            g_variant_new("(su)", registryBusName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
            &error);
        g_object_unref(bus);
        if (!reply) {
            throwIfCancelled(cancellable);
            log().info("the calendar service cannot be started: " + takeMessage(error));
            return CalendarAuthorization::restricted;
        }
        g_variant_unref(reply);
        return CalendarAuthorization::authorized;
    }

    void ensureRegistry() {
        if (registry) {
            return;
        }
        GError* error = nullptr;
        registry = e_source_registry_new_sync(cancellable, &error);
        if (!registry) {
            throwIfCancelled(cancellable);
            throw Error("The system calendar could not be read: " + takeMessage(error));
        }
    }

    // The enabled calendars, in the registry's order; the caller frees.
    GList* enabledCalendars() {
        return e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
    }

    std::set<std::string> identityAddresses() {
        std::set<std::string> addresses;
        GList* identities = e_source_registry_list_sources(registry, E_SOURCE_EXTENSION_MAIL_IDENTITY);
        for (GList* item = identities; item; item = item->next) {
            auto* extension = static_cast<ESourceMailIdentity*>(
                e_source_get_extension(E_SOURCE(item->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
            if (const gchar* address = e_source_mail_identity_get_address(extension); address && *address) {
                addresses.insert(lowerASCII(address));
            }
        }
        g_list_free_full(identities, g_object_unref);
        return addresses;
    }

    Client& clientFor(ESource* source) {
        const std::string uid = e_source_get_uid(source);
        if (auto found = clients.find(uid); found != clients.end()) {
            return found->second;
        }
        const Waiting waiting(answering);
        GError* error = nullptr;
        // No wait for the backend to go online: on a headless bus the
        // wait would last its whole length.
        EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1),
                                                    cancellable, &error);
        if (!client) {
            throwIfCancelled(cancellable);
            const char* title = e_source_get_display_name(source);
            throw Error(std::string("The system calendar \u201c") + (title ? title : uid.c_str()) +
                        "\u201d could not be opened: " + takeMessage(error));
        }
        Client entry;
        entry.client = E_CAL_CLIENT(client);
        gchar* value = nullptr;
        if (e_client_get_backend_property_sync(client, E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &value, cancellable,
                                               &error)) {
            // Some backends list several addresses, separated by commas.
            std::string list = value ? value : "";
            std::size_t begin = 0;
            while (begin <= list.size()) {
                const std::size_t comma = std::min(list.find(',', begin), list.size());
                std::string address = list.substr(begin, comma - begin);
                address.erase(0, address.find_first_not_of(' '));
                address.erase(address.find_last_not_of(' ') + 1);
                if (!address.empty()) {
                    entry.addresses.insert(lowerASCII(address));
                }
                begin = comma + 1;
            }
        } else {
            g_clear_error(&error);
        }
        g_free(value);
        if (g_cancellable_is_cancelled(cancellable)) {
            g_object_unref(client);
            throw CancellationError();
        }
        return clients.emplace(uid, std::move(entry)).first->second;
    }

    static void sourceSignal(ESourceRegistry*, ESource*, gpointer self) {
        auto* service = static_cast<Service*>(self);
        service->notify();
        service->watchCalendars();
    }

    static void objectsSignal(ECalClientView*, gpointer, gpointer self) { static_cast<Service*>(self)->notify(); }

    // Watches the list of calendars and every enabled calendar's events
    // once a caller observes.
    void watchCalendars() {
        if (!observing() || !registry || g_cancellable_is_cancelled(cancellable)) {
            return;
        }
        if (!watchingRegistry) {
            watchingRegistry = true;
            for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled",
                                       "source-disabled"}) {
                g_signal_connect(registry, signal, G_CALLBACK(sourceSignal), this);
            }
        }
        GList* calendars = enabledCalendars();
        for (GList* item = calendars; item && !g_cancellable_is_cancelled(cancellable); item = item->next) {
            ESource* source = E_SOURCE(item->data);
            const std::string uid = e_source_get_uid(source);
            if (views.count(uid) || silent.count(uid)) {
                continue;
            }
            Bounded bounded(*this);
            try {
                Client& client = clientFor(source);
                ECalClientView* view = nullptr;
                GError* error = nullptr;
                const Waiting waiting(answering);
                if (!e_cal_client_get_view_sync(client.client, "#t", &view, cancellable, &error)) {
                    log().error("cannot watch calendar " + uid + ": " + takeMessage(error));
                    continue;
                }
                // Only changes from now on; the initial contents are known.
                e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
                for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
                    g_signal_connect(view, signal, G_CALLBACK(objectsSignal), this);
                }
                e_cal_client_view_start(view, &error);
                if (error) {
                    log().error("cannot watch calendar " + uid + ": " + takeMessage(error));
                }
                views.emplace(uid, view);
            } catch (const CancellationError&) {
                if (!bounded.bound.expired()) {
                    break;
                }
                log().error("cannot watch calendar " + uid + ": it does not answer");
                silent.insert(uid);
            } catch (const std::exception& failure) {
                log().error(std::string("cannot watch a calendar: ") + failure.what());
            }
        }
        g_list_free_full(calendars, g_object_unref);
    }

    // The components of the calendar that `query` selects; the caller
    // frees the list (g_slist_free_full with g_object_unref).
    GSList* objects(ECalClient* client, const std::string& query, ESource* source) {
        const Waiting waiting(answering);
        GSList* list = nullptr;
        GError* error = nullptr;
        if (!e_cal_client_get_object_list_sync(client, query.c_str(), &list, cancellable, &error)) {
            throwIfCancelled(cancellable);
            const char* title = e_source_get_display_name(source);
            throw Error(std::string("The system calendar \u201c") + (title ? title : e_source_get_uid(source)) +
                        "\u201d could not be read: " + takeMessage(error));
        }
        return list;
    }

    // One series as it is collected: what its kept occurrences are made
    // from, released once none of them is kept.
    struct CollectedSeries {
        std::string uid;
        std::size_t calendar = 0;
        // The series' texts and people, made once from its first
        // occurrence of the rule; absent when none is shown. Apart, so that
        // a series none of whose occurrences is kept costs little.
        std::unique_ptr<CalendarEvent> model;
        // Its detached occurrences in the interval.
        std::vector<CalendarEvent> detached;
        std::size_t kept = 0;
    };
    // One occurrence of a series that may be kept: its place in the series
    // counted from now (`rank`: 0 for the series' next occurrence, its
    // first at or after now, else its last; then the others by their
    // distance from now, later ones first among equals) and its times; the
    // event itself is made only for the kept ones.
    struct Place {
        std::uint32_t rank = 0;
        std::int64_t start = 0;
        // Of the start from now, either way.
        std::int64_t distance = 0;
        std::size_t series = 0;
        std::int64_t duration = 0;
        // Into the series' `detached`; negative for an occurrence of the rule.
        std::int32_t detached = -1;

        // Which of two comes first in the cut: the place in the series, then
        // the distance from now, then the series in the order collected.
        static bool before(const Place& a, const Place& b) {
            return std::tie(a.rank, a.distance, a.series) < std::tie(b.rank, b.distance, b.series);
        }
    };
    // What one call collects: the events without recurrences, calendar by
    // calendar, the series, and the places of all series together that are
    // kept, at most `maximumSeriesOccurrences`: every series its next
    // occurrence before any its second nearest to now, and so on, nearer
    // ones first at the same place, so that a calendar of many busy series
    // keeps what the briefs, reminders and titles need of each (the next
    // meetings, then the last ones) rather than all of a few. The places
    // are chosen while the series are read, in a heap whose last place is
    // on top, so that memory grows with the places kept and not with
    // series × their bound.
    struct Collection {
        // What the places are counted from.
        std::int64_t now = 0;
        std::vector<std::vector<CalendarEvent>> singles;
        std::vector<CollectedSeries> series;
        std::vector<Place> kept;
        // The summaries of the series whose rule was left out, for the note.
        std::vector<std::string> neverOccur;
        std::vector<std::string> notFollowed;
        // The titles of the calendars that did not answer, for the note.
        std::vector<std::string> notAnswering;
        // The steps the call's repeat rules may take, all series together.
        StepBudget steps{refreshSteps, seriesSteps};

        // How many of its places a series still read can bring into the
        // cut: none beyond the top's place.
        std::size_t usefulOccurrences() const {
            if (kept.size() < maximumSeriesOccurrences) {
                return maximumOccurrencesPerSeries;
            }
            return std::min<std::size_t>(kept.front().rank + 1, maximumOccurrencesPerSeries);
        }

        void offer(const Place& place) {
            if (kept.size() >= maximumSeriesOccurrences) {
                if (!Place::before(place, kept.front())) {
                    return;
                }
                std::pop_heap(kept.begin(), kept.end(), Place::before);
                release(kept.back().series);
                kept.pop_back();
            }
            kept.push_back(place);
            std::push_heap(kept.begin(), kept.end(), Place::before);
            ++series[place.series].kept;
        }

        void release(std::size_t index) {
            CollectedSeries& entry = series[index];
            if (--entry.kept == 0) {
                entry.model.reset();
                entry.detached = {};
            }
        }

        // Leaves out all that was collected of one calendar. The places of
        // other calendars that its places pushed out of the cut stay out.
        void drop(std::size_t calendar) {
            if (calendar < singles.size()) {
                singles[calendar] = {};
            }
            std::erase_if(kept, [&](const Place& place) { return series[place.series].calendar == calendar; });
            std::make_heap(kept.begin(), kept.end(), Place::before);
            for (CollectedSeries& entry : series) {
                if (entry.calendar == calendar) {
                    entry.kept = 0;
                    entry.model.reset();
                    entry.detached = {};
                }
            }
        }
    };

    // The UIDs of the calendar's series, listed by a view that reads no
    // more of them than their UIDs: the service would otherwise answer with
    // every series whole at once, which for series of many invitees costs
    // the service and this process many times the calendar's size.
    std::set<std::string> seriesUIDs(ECalClient* client, ESource* source) {
        struct Listing {
            std::set<std::string> uids;
            bool complete = false;
            std::optional<std::string> failure;
            // Each part of the listing is an answer: the bound starts anew.
            AnswerBound* bound = nullptr;
        } listing;
        listing.bound = answering;
        auto failed = [&](GError* error) {
            throwIfCancelled(cancellable);
            const char* title = e_source_get_display_name(source);
            throw Error(std::string("The system calendar \u201c") + (title ? title : e_source_get_uid(source)) +
                        "\u201d could not be read: " + takeMessage(error));
        };
        // The view tells of its objects in the context that is the
        // thread's default as it is made: one of its own, so that nothing
        // else posted to the service's thread runs while it is served.
        GMainContext* own = g_main_context_new();
        g_main_context_push_thread_default(own);
        ECalClientView* view = nullptr;
        GSource* cancelled = g_cancellable_source_new(cancellable);
        // Wakes the loop below once the calls are cancelled.
        g_source_set_callback(cancelled,
                              G_SOURCE_FUNC(+[](GCancellable*, gpointer) -> gboolean {
                                  return G_SOURCE_CONTINUE;
                              }),
                              nullptr, nullptr);
        g_source_attach(cancelled, own);
        auto release = [&] {
            if (view) {
                g_signal_handlers_disconnect_by_data(view, &listing);
                e_cal_client_view_stop(view, nullptr);
                g_object_unref(view);
            }
            g_source_destroy(cancelled);
            g_source_unref(cancelled);
            while (g_main_context_iteration(own, FALSE)) {
            }
            g_main_context_pop_thread_default(own);
            g_main_context_unref(own);
        };
        try {
            const Waiting waiting(answering);
            GError* error = nullptr;
            if (!e_cal_client_get_view_sync(client, "(has-recurrences?)", &view, cancellable, &error)) {
                failed(error);
            }
            GSList fields{const_cast<char*>("UID"), nullptr};
            e_cal_client_view_set_fields_of_interest(view, &fields, nullptr);
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NOTIFY_INITIAL, nullptr);
            g_signal_connect(view, "objects-added",
                             G_CALLBACK(+[](ECalClientView*, const GSList* objects, gpointer data) {
                                 auto* found = static_cast<Listing*>(data);
                                 if (found->bound) {
                                     found->bound->begin();
                                 }
                                 for (const GSList* item = objects; item; item = item->next) {
                                     icalcomponent* component = native(item->data);
                                     const char* uid = component ? icalcomponent_get_uid(component) : nullptr;
                                     if (uid && *uid) {
                                         found->uids.insert(uid);
                                     }
                                 }
                             }),
                             &listing);
            g_signal_connect(view, "complete", G_CALLBACK(+[](ECalClientView*, const GError* error, gpointer data) {
                                 auto* found = static_cast<Listing*>(data);
                                 found->complete = true;
                                 if (error) {
                                     found->failure = error->message ? error->message : "unknown error";
                                 }
                             }),
                             &listing);
            e_cal_client_view_start(view, &error);
            if (error) {
                failed(error);
            }
            while (!listing.complete && !g_cancellable_is_cancelled(cancellable)) {
                g_main_context_iteration(own, TRUE);
            }
            throwIfCancelled(cancellable);
            if (listing.failure) {
                failed(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, listing.failure->c_str()));
            }
        } catch (...) {
            release();
            throw;
        }
        release();
        return std::move(listing.uids);
    }

    // One series as it is read: its event and its detached occurrences,
    // held until it is released.
    struct Series {
        icalcomponent* main = nullptr;
        std::vector<icalcomponent*> detached;
        std::unique_ptr<GSList, void (*)(GSList*)> components{nullptr, [](GSList* list) {
                                                                  g_slist_free_full(list, g_object_unref);
                                                              }};
    };
    Series seriesNamed(ECalClient* client, const std::string& uid, ESource* source) {
        Series series;
        GSList* list = nullptr;
        GError* error = nullptr;
        {
            const Waiting waiting(answering);
            if (!e_cal_client_get_objects_for_uid_sync(client, uid.c_str(), &list, cancellable, &error)) {
                throwIfCancelled(cancellable);
                if (g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND)) {
                    g_clear_error(&error);
                    return series; // removed since it was listed
                }
                const char* title = e_source_get_display_name(source);
                throw Error(std::string("The system calendar \u201c") + (title ? title : e_source_get_uid(source)) +
                            "\u201d could not be read: " + takeMessage(error));
            }
        }
        series.components.reset(list);
        for (GSList* item = list; item; item = item->next) {
            icalcomponent* component = static_cast<icalcomponent*>(i_cal_object_get_native(
                I_CAL_OBJECT(e_cal_component_get_icalcomponent(E_CAL_COMPONENT(item->data)))));
            if (!component || icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT) {
                continue;
            }
            if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
                series.detached.push_back(component);
            } else if (!series.main) {
                series.main = component;
            }
        }
        return series;
    }

    // Offers the places of one series' occurrences (sorted by start) from
    // now: its next one, then outward by distance from now, as far as they
    // can enter the cut.
    template <class Found>
    static void offerFromNow(Collection& collection, const std::vector<Found>& found, std::size_t series) {
        const std::int64_t now = collection.now;
        const std::size_t useful = collection.usefulOccurrences();
        std::size_t ahead = static_cast<std::size_t>(
            std::partition_point(found.begin(), found.end(), [&](const Found& one) { return one.start < now; }) -
            found.begin());
        std::size_t behind = ahead;
        for (std::uint32_t rank = 0; rank < useful && (ahead < found.size() || behind > 0); ++rank) {
            const bool takeAhead =
                ahead < found.size() &&
                (behind == 0 || rank == 0 || found[ahead].start - now <= now - found[behind - 1].start);
            const Found& one = takeAhead ? found[ahead++] : found[--behind];
            collection.offer({rank, one.start, one.start >= now ? one.start - now : now - one.start, series,
                              one.duration, one.detached});
        }
    }

    // One calendar's occurrences in [from, until) into `collection`.
    void calendarEvents(ESource* source, const Context& context, std::int64_t from, std::int64_t until,
                        Collection& collection) {
        Client& client = clientFor(source);
        Zones zones(client.client, cancellable);
        const std::size_t calendar = collection.singles.size();
        std::vector<CalendarEvent>& singlesFound = collection.singles.emplace_back();
        auto make = [&](icalcomponent* component, std::int64_t start, std::int64_t duration,
                        std::optional<std::string> recurrenceID) {
            Occurrence occurrence{Date{static_cast<double>(start)}, Date{static_cast<double>(start + duration)},
                                  std::move(recurrenceID)};
            return calendarEvent(component, context, occurrence);
        };

        // The events without recurrences: the service selects them, asked a
        // day wider on each side for the floating times it reads in UTC,
        // and expanding nothing since `and` stops at the first false.
        const std::string range = "(occur-in-time-range? (make-time \"" + utcText(from - 86'400) +
                                  "\") (make-time \"" + utcText(until + 86'400) + "\"))";
        GSList* singles = objects(client.client, "(and (not (has-recurrences?)) " + range + ")", source);
        for (GSList* item = singles; item; item = item->next) {
            icalcomponent* component = native(item->data);
            if (!component || icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT) {
                continue;
            }
            if (const auto times = timing(component, zones);
                times && overlaps(times->startSeconds, times->duration, from, until)) {
                if (auto event = make(component, times->startSeconds, times->duration, std::nullopt)) {
                    singlesFound.push_back(std::move(*event));
                }
            }
        }
        g_slist_free_full(singles, g_object_unref);
        throwIfCancelled(cancellable);

        // The series by UID, each read on its own with its detached
        // occurrences.
        const std::set<std::string> series = seriesUIDs(client.client, source);
        // One series' occurrences as they are read: by start, detached ones
        // first among equals.
        struct Found {
            std::int64_t start;
            std::int64_t duration;
            std::int32_t detached;
        };
        std::vector<Found> found;
        { // one series at a time, its components held only while it is read
            for (const std::string& uid : series) {
                throwIfCancelled(cancellable);
                const Series entry = seriesNamed(client.client, uid, source);
                // Read up to the series' own bound: which of its
                // occurrences lie nearest to now is known once they are.
                const std::size_t useful = maximumOccurrencesPerSeries;
                CollectedSeries collected;
                collected.uid = uid;
                collected.calendar = calendar;
                found.clear();
                // Where each detached occurrence stood in the series, and
                // where it stands now.
                std::set<std::int64_t> replaced;
                for (icalcomponent* component : entry.detached) {
                    icalproperty* property = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
                    const icaltimetype id = icalproperty_get_recurrenceid(property);
                    const std::int64_t original = zones.seconds(id, zones.of(id, property));
                    replaced.insert(original);
                    if (const auto times = timing(component, zones);
                        times && overlaps(times->startSeconds, times->duration, from, until)) {
                        if (auto event = make(component, times->startSeconds, times->duration, utcText(original))) {
                            found.push_back({times->startSeconds, times->duration,
                                             static_cast<std::int32_t>(collected.detached.size())});
                            collected.detached.push_back(std::move(*event));
                        }
                    }
                }
                const auto times = entry.main ? timing(entry.main, zones) : std::nullopt;
                if (times) {
                    const Expansion expansion =
                        expand(entry.main, *times, zones, from, until, useful, replaced, collection.steps, cancellable);
                    if (expansion.leftOut != Walk::finished) {
                        const char* summary = icalcomponent_get_summary(entry.main);
                        std::string title = summary && *summary ? summary : untitled;
                        boundEventTitle(title);
                        (expansion.leftOut == Walk::neverOccurs ? collection.neverOccur : collection.notFollowed)
                            .push_back(std::move(title));
                        continue; // a series left out lists none of its occurrences
                    }
                    if (!expansion.found.empty()) {
                        // The series' texts and people once; each occurrence
                        // differs only in its times and id.
                        const auto& [start, duration] = *expansion.found.begin();
                        if (auto model = make(entry.main, start, duration, utcText(start))) {
                            collected.model = std::make_unique<CalendarEvent>(std::move(*model));
                        }
                    }
                    if (collected.model) {
                        for (const auto& [start, duration] : expansion.found) {
                            found.push_back({start, duration, -1});
                        }
                    }
                }
                // The series' earliest occurrences, detached ones included.
                std::stable_sort(found.begin(), found.end(),
                                 [](const Found& a, const Found& b) { return a.start < b.start; });
                if (found.size() > maximumOccurrencesPerSeries) {
                    found.resize(maximumOccurrencesPerSeries);
                }
                if (found.empty()) {
                    continue;
                }
                const std::size_t index = collection.series.size();
                collection.series.push_back(std::move(collected));
                offerFromNow(collection, found, index);
                if (CollectedSeries& added = collection.series[index]; added.kept == 0) {
                    added.model.reset(); // none of its occurrences is kept
                    added.detached = {};
                }
            }
        }
    }

    // The note that tells which invitations' rules were left out, or none.
    static std::optional<std::string> leftOutNote(const Collection& collection) {
        auto list = [](const std::vector<std::string>& titles) {
            constexpr std::size_t named = 3;
            std::string text;
            for (std::size_t index = 0; index < std::min(titles.size(), named); ++index) {
                text += (index ? ", \u201c" : "\u201c") + titles[index] + "\u201d";
            }
            if (titles.size() > named) {
                text += " and " + std::to_string(titles.size() - named) + " more";
            }
            return text;
        };
        std::string note;
        if (!collection.notAnswering.empty()) {
            note = (collection.notAnswering.size() == 1 ? "The system calendar " : "The system calendars ") +
                   list(collection.notAnswering) +
                   (collection.notAnswering.size() == 1 ? " does not answer." : " do not answer.");
        }
        auto add = [&](const std::vector<std::string>& titles, const char* reason) {
            if (titles.empty()) {
                return;
            }
            if (!note.empty()) {
                note += " ";
            }
            note += (titles.size() == 1 ? "The invitation " : "The invitations ") + list(titles) +
                    (titles.size() == 1 ? " was" : " were") + " left out: " + reason;
        };
        add(collection.neverOccur,
            collection.neverOccur.size() == 1 ? "its repeat rule names times that never occur."
                                              : "their repeat rules name times that never occur.");
        add(collection.notFollowed, collection.notFollowed.size() == 1
                                        ? "its repeat rule could not be followed to these days."
                                        : "their repeat rules could not be followed to these days.");
        if (note.empty()) {
            return std::nullopt;
        }
        return note;
    }

    std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) {
        std::vector<CalendarEvent> result;
        {
            const std::lock_guard lock(mutex);
            problem.reset();
        }
        if (state() != CalendarAuthorization::authorized || calendarIDs.empty()) {
            return result;
        }
        ensureRegistry();
        std::vector<ESource*> wanted;
        GList* calendars = enabledCalendars();
        for (GList* item = calendars; item; item = item->next) {
            if (calendarIDs.count(e_source_get_uid(E_SOURCE(item->data)))) {
                wanted.push_back(E_SOURCE(item->data));
            }
        }
        Collection collection;
        collection.now = static_cast<std::int64_t>(now().secondsSince1970);
        silent.clear();
        try {
            if (!wanted.empty()) {
                const std::set<std::string> identities = identityAddresses();
                for (ESource* source : wanted) {
                    Context context;
                    context.calendarID = e_source_get_uid(source);
                    context.userAddresses = identities;
                    const std::size_t calendar = collection.singles.size();
                    Bounded bounded(*this);
                    try {
                        const std::set<std::string>& own = clientFor(source).addresses;
                        context.userAddresses.insert(own.begin(), own.end());
                        calendarEvents(source, context, static_cast<std::int64_t>(start.secondsSince1970),
                                       static_cast<std::int64_t>(end.secondsSince1970), collection);
                    } catch (const CancellationError&) {
                        if (!bounded.bound.expired()) {
                            throw;
                        }
                        collection.drop(calendar);
                        const char* title = e_source_get_display_name(source);
                        collection.notAnswering.emplace_back(title && *title ? title : context.calendarID);
                        silent.insert(context.calendarID);
                        log().error("calendar " + context.calendarID + " did not answer within " +
                                    std::to_string(answerBound.count()) + " ms; left out");
                    }
                }
            }
        } catch (...) {
            g_list_free_full(calendars, g_object_unref);
            throw;
        }
        g_list_free_full(calendars, g_object_unref);

        // Calendar by calendar: its events without recurrences, then each
        // series' kept occurrences by start.
        std::sort(collection.kept.begin(), collection.kept.end(), [](const Place& a, const Place& b) {
            return std::tie(a.series, a.start, a.rank) < std::tie(b.series, b.start, b.rank);
        });
        auto place = collection.kept.begin();
        for (std::size_t calendar = 0; calendar < collection.singles.size(); ++calendar) {
            std::vector<CalendarEvent>& singles = collection.singles[calendar];
            result.insert(result.end(), std::make_move_iterator(singles.begin()),
                          std::make_move_iterator(singles.end()));
            singles = {};
            for (; place != collection.kept.end() && collection.series[place->series].calendar == calendar;
                 ++place) {
                CollectedSeries& series = collection.series[place->series];
                if (place->detached >= 0) {
                    result.push_back(std::move(series.detached[static_cast<std::size_t>(place->detached)]));
                    continue;
                }
                // A copy of the model shares its people.
                CalendarEvent event = *series.model;
                event.id = series.uid + "/" + utcText(place->start);
                event.start = Date{static_cast<double>(place->start)};
                event.end = Date{static_cast<double>(place->start + place->duration)};
                result.push_back(std::move(event));
            }
        }
        if (auto note = leftOutNote(collection)) {
            const std::lock_guard lock(mutex);
            problem = std::move(note);
        }
        watchCalendars();
        return result;
    }
};

EvolutionCalendarSource::EvolutionCalendarSource() : service_(std::make_shared<Service>()) {}

EvolutionCalendarSource::EvolutionCalendarSource(Options options) : service_(std::make_shared<Service>()) {
    if (options.now) {
        service_->now = std::move(options.now);
    }
    service_->answerBound = options.answerBound;
}

EvolutionCalendarSource::~EvolutionCalendarSource() { service_->shutDown(); }

void EvolutionCalendarSource::cancel() { service_->cancel(); }

CalendarAuthorization EvolutionCalendarSource::authorizationState() {
    return service_->run([service = service_.get()] { return service->state(); });
}

CalendarAuthorization EvolutionCalendarSource::requestAccess() {
    // Asking for the state starts the service; there is nothing else to
    // ask for.
    return service_->run([service = service_.get()] { return service->state(); });
}

std::vector<CalendarSelection> EvolutionCalendarSource::calendars() {
    return service_->run([service = service_.get()] {
        std::vector<CalendarSelection> result;
        if (service->state() != CalendarAuthorization::authorized) {
            return result;
        }
        service->ensureRegistry();
        GList* calendars = service->enabledCalendars();
        for (GList* item = calendars; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            const char* title = e_source_get_display_name(source);
            result.push_back(CalendarSelection{e_source_get_uid(source), title ? title : ""});
        }
        g_list_free_full(calendars, g_object_unref);
        service->watchCalendars();
        return sortedByTitle(std::move(result));
    });
}

std::vector<CalendarEvent> EvolutionCalendarSource::events(Date start, Date end, const std::set<std::string>& calendarIDs) {
    return service_->run(
        [service = service_.get(), start, end, calendarIDs] { return service->events(start, end, calendarIDs); });
}

std::optional<std::string> EvolutionCalendarSource::syncProblem() {
    const std::lock_guard lock(service_->mutex);
    return service_->problem;
}

void EvolutionCalendarSource::observeChanges(std::function<void()> changed) {
    const std::lock_guard lock(service_->mutex);
    service_->changed = std::move(changed);
}

} // namespace mirvak
