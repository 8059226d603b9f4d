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
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <mutex>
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

// How far one rule is followed. Stepping from DTSTART is exact and cheap
// for any real meeting (a daily one of thirty years takes 11,000 steps); a
// rule still short of the interval after `stepsBeforeSkipping` steps jumps
// to it where libical can (a rule without COUNT), and one that gets no
// nearer within `maximumSteps` is given up. Cancellation is looked at every
// `stepsBetweenChecks` steps.
constexpr std::int64_t stepsBeforeSkipping = 100'000;
constexpr std::int64_t maximumSteps = 2'000'000;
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
                  givenUp };

// Follows one RRULE or EXRULE of the series and hands `take` every start
// whose occurrence overlaps [from, until), in order, until `take` answers
// false. UNTIL as a date includes that whole day, as libecal reads it.
Walk walk(icalrecurrencetype rule, const Timing& series, std::int64_t from, std::int64_t until,
          GCancellable* cancellable, const std::function<bool(std::int64_t)>& take) {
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
        if (icaltime_as_timet_with_zone(rule.until, zone) + series.duration <= from) {
            return Walk::finished; // ended before the interval
        }
    }
    const std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> iterator(
        icalrecur_iterator_new(rule, series.start), icalrecur_iterator_free);
    if (!iterator) {
        return Walk::finished; // a rule libical cannot follow has no occurrences
    }
    icaltimetype previous = icaltime_null_time();
    bool skipped = false;
    for (std::int64_t steps = 1; steps <= maximumSteps; ++steps) {
        if (steps % stepsBetweenChecks == 0) {
            throwIfCancelled(cancellable);
        }
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        // libical repeats its last time when a rule cannot go on.
        if (icaltime_is_null_time(next) ||
            (!icaltime_is_null_time(previous) && icaltime_compare(next, previous) == 0)) {
            return Walk::finished;
        }
        previous = next;
        const std::int64_t start = static_cast<std::int64_t>(icaltime_as_timet_with_zone(next, series.zone));
        if (start >= until) {
            return Walk::finished;
        }
        if (start + series.duration > from) {
            if (!take(start)) {
                return Walk::finished;
            }
        } else if (steps >= stepsBeforeSkipping && !skipped && rule.count == 0) {
            skipped = true;
            const icaltimetype target =
                icaltime_from_timet_with_zone(static_cast<time_t>(from - series.duration), 0, series.zone);
            if (icalrecur_iterator_set_start(iterator.get(), target)) {
                previous = icaltime_null_time();
            }
        }
    }
    return Walk::givenUp;
}

// A series' own occurrences that overlap [from, until), at most `limit`,
// the earliest: DTSTART, its RRULEs and RDATEs, less its EXDATEs and
// EXRULEs and the starts in `replaced` (which detached occurrences stand
// in for). Start → duration.
std::map<std::int64_t, std::int64_t> expand(icalcomponent* component, const Timing& series, Zones& zones,
                                            std::int64_t from, std::int64_t until, std::size_t limit,
                                            const std::set<std::int64_t>& replaced, GCancellable* cancellable) {
    const char* uid = icalcomponent_get_uid(component);
    auto gaveUp = [&](const char* what) {
        log().error(std::string("stopped following the ") + what + " of the series " + (uid ? uid : "") +
                    ": no occurrence near the refresh window within " + std::to_string(maximumSteps) + " steps");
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
        const Walk walked = walk(icalproperty_get_exrule(property), series, from, until, cancellable,
                                 [&](std::int64_t start) {
                                     exclusions.starts.insert(start);
                                     return true;
                                 });
        if (walked == Walk::givenUp) {
            gaveUp("EXRULE");
        }
    }
    auto wanted = [&](std::int64_t start) {
        return !replaced.count(start) && !exclusions.excludes(start, series.zone);
    };

    std::map<std::int64_t, std::int64_t> found;
    if (overlaps(series.startSeconds, series.duration, from, until) && wanted(series.startSeconds)) {
        found.emplace(series.startSeconds, series.duration);
    }
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
        // The earliest `limit` of all rules together are among each rule's
        // earliest `limit`.
        std::size_t taken = 0;
        const Walk walked = walk(icalproperty_get_rrule(property), series, from, until, cancellable,
                                 [&](std::int64_t start) {
                                     if (!wanted(start)) {
                                         return true;
                                     }
                                     found.emplace(start, series.duration);
                                     return ++taken < limit;
                                 });
        if (walked == Walk::givenUp) {
            gaveUp("RRULE");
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
    return found;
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
    GCancellable* cancellable = g_cancellable_new();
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

    // Reached once the thread has ended (or was let go and has ended).
    ~Service() {
        if (loop) {
            g_main_loop_unref(loop);
        }
        if (context) {
            g_main_context_unref(context);
        }
        g_object_unref(cancellable);
    }

    void cancel() {
        {
            const std::lock_guard lock(mutex);
            cancelled = true;
        }
        g_cancellable_cancel(cancellable);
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
            if (views.count(uid)) {
                continue;
            }
            try {
                Client& client = clientFor(source);
                ECalClientView* view = nullptr;
                GError* error = nullptr;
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
                break;
            } catch (const std::exception& failure) {
                log().error(std::string("cannot watch a calendar: ") + failure.what());
            }
        }
        g_list_free_full(calendars, g_object_unref);
    }

    // The components of the calendar that `query` selects; the caller
    // frees the list (g_slist_free_full with g_object_unref).
    GSList* objects(ECalClient* client, const std::string& query, ESource* source) {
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

    // One occurrence of a series as it is collected: its times, and the
    // event itself for a detached one (an occurrence of the rule is made
    // from the series' model only once it is kept).
    struct SeriesOccurrence {
        std::int64_t start = 0;
        std::int64_t duration = 0;
        std::optional<CalendarEvent> detached;
        bool kept = true;
    };
    struct CollectedSeries {
        std::string uid;
        // The series' texts and people, made once from its first
        // occurrence of the rule; absent when none is shown.
        std::optional<CalendarEvent> model;
        // By start, detached ones first among equals; at most
        // `maximumOccurrencesPerSeries`.
        std::vector<SeriesOccurrence> occurrences;
    };
    struct CollectedCalendar {
        std::vector<CalendarEvent> singles;
        std::vector<CollectedSeries> series;
    };

    // One calendar's occurrences in [from, until).
    CollectedCalendar calendarEvents(ESource* source, const Context& context, std::int64_t from, std::int64_t until) {
        Client& client = clientFor(source);
        Zones zones(client.client, cancellable);
        CollectedCalendar result;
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
                    result.singles.push_back(std::move(*event));
                }
            }
        }
        g_slist_free_full(singles, g_object_unref);
        throwIfCancelled(cancellable);

        // The series and their detached occurrences, by UID.
        GSList* recurring = objects(client.client, "(has-recurrences?)", source);
        struct Series {
            icalcomponent* main = nullptr;
            std::vector<icalcomponent*> detached;
        };
        std::map<std::string, Series> series;
        for (GSList* item = recurring; item; item = item->next) {
            icalcomponent* component = native(item->data);
            const char* uid = component ? icalcomponent_get_uid(component) : nullptr;
            if (!uid || icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT) {
                continue;
            }
            Series& entry = series[uid];
            if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
                entry.detached.push_back(component);
            } else if (!entry.main) {
                entry.main = component;
            }
        }
        try {
            for (const auto& [uid, entry] : series) {
                throwIfCancelled(cancellable);
                CollectedSeries collected;
                collected.uid = uid;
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
                            collected.occurrences.push_back(
                                {times->startSeconds, times->duration, std::move(*event), true});
                        }
                    }
                }
                const auto times = entry.main ? timing(entry.main, zones) : std::nullopt;
                if (times) {
                    const auto occurrences = expand(entry.main, *times, zones, from, until,
                                                    maximumOccurrencesPerSeries, replaced, cancellable);
                    if (!occurrences.empty()) {
                        // The series' texts and people once; each occurrence
                        // differs only in its times and id.
                        const auto& [start, duration] = *occurrences.begin();
                        collected.model = make(entry.main, start, duration, utcText(start));
                    }
                    if (collected.model) {
                        for (const auto& [start, duration] : occurrences) {
                            collected.occurrences.push_back({start, duration, std::nullopt, true});
                        }
                    }
                }
                // The series' earliest occurrences, detached ones included.
                std::stable_sort(collected.occurrences.begin(), collected.occurrences.end(),
                                 [](const SeriesOccurrence& a, const SeriesOccurrence& b) { return a.start < b.start; });
                if (collected.occurrences.size() > maximumOccurrencesPerSeries) {
                    collected.occurrences.resize(maximumOccurrencesPerSeries);
                }
                if (!collected.occurrences.empty()) {
                    result.series.push_back(std::move(collected));
                }
            }
        } catch (...) {
            g_slist_free_full(recurring, g_object_unref);
            throw;
        }
        g_slist_free_full(recurring, g_object_unref);
        return result;
    }

    // Keeps at most `maximumSeriesOccurrences` of the series' occurrences
    // together: every series its first before any its second, and so on,
    // earlier starts first at the same place. A calendar of many busy
    // series keeps the next few of each rather than all of a few.
    static void boundSeries(std::vector<CollectedCalendar>& calendars) {
        struct Place {
            std::size_t rank;
            std::int64_t start;
            SeriesOccurrence* occurrence;
        };
        std::vector<Place> places;
        for (CollectedCalendar& calendar : calendars) {
            for (CollectedSeries& series : calendar.series) {
                for (std::size_t rank = 0; rank < series.occurrences.size(); ++rank) {
                    places.push_back({rank, series.occurrences[rank].start, &series.occurrences[rank]});
                }
            }
        }
        if (places.size() <= maximumSeriesOccurrences) {
            return;
        }
        const auto before = [](const Place& a, const Place& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.start < b.start;
        };
        std::stable_sort(places.begin(), places.end(), before);
        for (std::size_t index = maximumSeriesOccurrences; index < places.size(); ++index) {
            places[index].occurrence->kept = false;
        }
    }

    std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) {
        std::vector<CalendarEvent> result;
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
        std::vector<CollectedCalendar> collected;
        try {
            if (!wanted.empty()) {
                const std::set<std::string> identities = identityAddresses();
                for (ESource* source : wanted) {
                    Context context;
                    context.calendarID = e_source_get_uid(source);
                    context.userAddresses = identities;
                    const std::set<std::string>& own = clientFor(source).addresses;
                    context.userAddresses.insert(own.begin(), own.end());
                    collected.push_back(calendarEvents(source, context,
                                                       static_cast<std::int64_t>(start.secondsSince1970),
                                                       static_cast<std::int64_t>(end.secondsSince1970)));
                }
            }
        } catch (...) {
            g_list_free_full(calendars, g_object_unref);
            throw;
        }
        g_list_free_full(calendars, g_object_unref);
        boundSeries(collected);
        for (CollectedCalendar& calendar : collected) {
            result.insert(result.end(), std::make_move_iterator(calendar.singles.begin()),
                          std::make_move_iterator(calendar.singles.end()));
            for (CollectedSeries& series : calendar.series) {
                for (SeriesOccurrence& occurrence : series.occurrences) {
                    if (!occurrence.kept) {
                        continue;
                    }
                    if (occurrence.detached) {
                        result.push_back(std::move(*occurrence.detached));
                        continue;
                    }
                    // A copy of the model shares its people.
                    CalendarEvent event = *series.model;
                    event.id = series.uid + "/" + utcText(occurrence.start);
                    event.start = Date{static_cast<double>(occurrence.start)};
                    event.end = Date{static_cast<double>(occurrence.start + occurrence.duration)};
                    result.push_back(std::move(event));
                }
            }
        }
        watchCalendars();
        return result;
    }
};

EvolutionCalendarSource::EvolutionCalendarSource() : service_(std::make_shared<Service>()) {}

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

void EvolutionCalendarSource::observeChanges(std::function<void()> changed) {
    const std::lock_guard lock(service_->mutex);
    service_->changed = std::move(changed);
}

} // namespace mirvak
