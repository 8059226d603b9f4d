#include "Mirvak/calendar/EvolutionCalendarSource.h"

#include "Mirvak/calendar/SeriesExpander.h"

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

private:
    ECalClient* client_;
    GCancellable* cancellable_;
    icaltimezone* floating_ = machineZone();
    std::map<std::string, icaltimezone*, std::less<>> known_;
};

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
        // The calendar's own addresses, read once by the first read.
        std::optional<std::set<std::string>> addresses;
        // The service's process that served it has gone (it crashed, or
        // was restarted by an update): every call would fail from now on.
        bool lost = false;
    };
    std::map<std::string, Client> clients;
    std::map<std::string, ECalClientView*> views;
    bool watchingRegistry = false;
    // The calendars whose watch was let go with a lost connection: what
    // changed between the read that connected again and the new watch is
    // told of once that watch is made.
    std::set<std::string> unwatched;

    // A calendar being connected. The service may need longer to open a
    // calendar than a refresh waits (a large calendar on a busy machine),
    // and an open cut short is wasted: the service closes the calendar once
    // nobody holds it. So the connection goes on, bounded only by the
    // source's cancellation, until it succeeds or fails; the refresh that
    // began it waits for it at most `answerBound`, later ones not at all.
    struct Opening {
        // Under `mutex`: the connection has succeeded (the calendar is then
        // in `clients` and the opening gone) or failed.
        bool done = false;
        // Under `mutex`: no refresh waits for it any longer, so its end is
        // told to the observer, who reads again.
        bool overdue = false;
        // Why it failed, once done.
        std::string failure;
    };
    std::map<std::string, std::shared_ptr<Opening>> openings;
    // The connected calendars that left a call unanswered: not read nor
    // watched until they answer a question of no cost asked in the
    // background, so that no later refresh waits for them.
    std::set<std::string> silent;
    // Calls of the source's own in the background (openings, questions to
    // silent calendars) not yet ended; once shut down, the thread ends when
    // the last one has come back cancelled.
    std::size_t outstanding = 0;
    bool shuttingDown = false;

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
            shuttingDown = true;
            endIfDone();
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
            g_signal_handlers_disconnect_by_data(client.client, this);
            g_object_unref(client.client);
        }
        clients.clear();
        silent.clear();
        openings.clear();
        if (registry) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
            registry = nullptr;
        }
    }

    // Once shut down, ends the thread when no call in the background is
    // left to come back.
    void endIfDone() {
        if (shuttingDown && outstanding == 0) {
            g_main_loop_quit(loop);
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

    // Lets go of a calendar's connection and its watch: the next read
    // connects again, which starts the service anew where it has gone.
    void forget(const std::string& uid) {
        if (auto view = views.find(uid); view != views.end()) {
            g_signal_handlers_disconnect_by_data(view->second, this);
            g_object_unref(view->second);
            views.erase(view);
            unwatched.insert(uid);
        }
        if (auto client = clients.find(uid); client != clients.end()) {
            g_signal_handlers_disconnect_by_data(client->second.client, this);
            g_object_unref(client->second.client);
            clients.erase(client);
        }
        silent.erase(uid);
    }

    // The calendar's process has gone: its connection is made anew at the
    // next read, which the observer is told to make.
    static void backendDied(EClient* client, gpointer self) {
        auto* service = static_cast<Service*>(self);
        for (auto& [uid, entry] : service->clients) {
            if (E_CLIENT(entry.client) == client) {
                log().error("the calendar service's process for calendar " + uid + " has gone; connecting again");
                entry.lost = true;
            }
        }
        service->notify();
    }

    // Begins to connect the calendar in the background (see `Opening`);
    // `awaited` when a refresh is about to wait for it, else its end is told
    // to the observer.
    std::shared_ptr<Opening> open(ESource* source, bool awaited) {
        struct Pending {
            Service* service;
            std::string uid;
            std::string title;
            std::shared_ptr<Opening> opening;
        };
        const char* title = e_source_get_display_name(source);
        auto pending = std::make_unique<Pending>();
        pending->service = this;
        pending->uid = e_source_get_uid(source);
        pending->title = title && *title ? title : pending->uid;
        pending->opening = std::make_shared<Opening>();
        pending->opening->overdue = !awaited;
        openings[pending->uid] = pending->opening;
        std::shared_ptr<Opening> opening = pending->opening;
        ++outstanding;
        // Its answer comes on this thread's loop, between the calls; no wait
        // for the backend to go online: on a headless bus it would last its
        // whole length.
        e_cal_client_connect(
            source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), sourceCancellable,
            +[](GObject*, GAsyncResult* result, gpointer data) {
                const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                Service& service = *pending->service;
                GError* error = nullptr;
                EClient* client = e_cal_client_connect_finish(result, &error);
                --service.outstanding;
                const auto current = service.openings.find(pending->uid);
                if (service.shuttingDown || current == service.openings.end() ||
                    current->second != pending->opening) {
                    if (client) {
                        g_object_unref(client);
                    }
                    g_clear_error(&error);
                    service.endIfDone();
                    return;
                }
                std::string failure;
                if (client) {
                    service.forget(pending->uid);
                    Client entry;
                    entry.client = E_CAL_CLIENT(client);
                    g_signal_connect(client, "backend-died", G_CALLBACK(backendDied), &service);
                    service.clients.emplace(pending->uid, std::move(entry));
                    service.openings.erase(current);
                } else {
                    failure = "The system calendar \u201c" + pending->title +
                              "\u201d could not be opened: " + takeMessage(error);
                }
                bool tell = false;
                {
                    const std::lock_guard lock(service.mutex);
                    pending->opening->done = true;
                    pending->opening->failure = std::move(failure);
                    tell = pending->opening->overdue;
                }
                service.wake.notify_all();
                if (tell && !g_cancellable_is_cancelled(service.sourceCancellable)) {
                    log().info("calendar " + pending->uid + " answered after the refresh that opened it");
                    service.notify();
                }
            },
            pending.release());
        return opening;
    }

    // Waits, on the caller's thread, until each of `awaited` is done or
    // `answerBound` has passed; those still not done are overdue from then
    // on. Throws `CancellationError` once the source is cancelled.
    void await(const std::vector<std::shared_ptr<Opening>>& awaited) {
        if (awaited.empty()) {
            return;
        }
        std::unique_lock lock(mutex);
        const auto allDone = [&] {
            return std::all_of(awaited.begin(), awaited.end(),
                               [](const std::shared_ptr<Opening>& opening) { return opening->done; });
        };
        wake.wait_for(lock, answerBound, [&] { return cancelled || allDone(); });
        if (cancelled) {
            throw CancellationError();
        }
        for (const std::shared_ptr<Opening>& opening : awaited) {
            opening->overdue = opening->overdue || !opening->done;
        }
    }

    // The calendar left a call unanswered: from now on it is passed over
    // until it answers a question of no cost (a query that selects
    // nothing), asked in the background; then the observer is told.
    void becameSilent(const std::string& uid) {
        const auto known = clients.find(uid);
        if (known == clients.end() || !silent.insert(uid).second) {
            return;
        }
        struct Pending {
            Service* service;
            std::string uid;
            ECalClient* client;
        };
        ++outstanding;
        e_cal_client_get_object_list(
            known->second.client, "#f", sourceCancellable,
            +[](GObject* object, GAsyncResult* result, gpointer data) {
                const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                Service& service = *pending->service;
                GSList* list = nullptr;
                GError* error = nullptr;
                e_cal_client_get_object_list_finish(E_CAL_CLIENT(object), result, &list, &error);
                g_slist_free_full(list, g_object_unref);
                const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                g_clear_error(&error);
                g_object_unref(pending->client);
                --service.outstanding;
                if (service.shuttingDown || cancelled) {
                    service.endIfDone();
                    return;
                }
                // Unless its connection was let go meanwhile. An error is an
                // answer too: the read it brings about connects again if
                // the connection has gone.
                const auto known = service.clients.find(pending->uid);
                if (known == service.clients.end() || known->second.client != pending->client ||
                    service.silent.erase(pending->uid) == 0) {
                    return;
                }
                log().info("calendar " + pending->uid + " answers again");
                service.notify();
            },
            new Pending{this, uid, E_CAL_CLIENT(g_object_ref(known->second.client))});
    }

    // The calendar's connection, its own addresses read once.
    Client& clientFor(ESource* source) {
        Client& entry = clients.at(e_source_get_uid(source));
        if (entry.addresses) {
            return entry;
        }
        std::set<std::string> addresses;
        const Waiting waiting(answering);
        GError* error = nullptr;
        gchar* value = nullptr;
        if (e_client_get_backend_property_sync(E_CLIENT(entry.client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS,
                                               &value, cancellable, &error)) {
            // Some backends list several addresses, separated by commas.
            std::string list = value ? value : "";
            std::size_t begin = 0;
            while (begin <= list.size()) {
                const std::size_t comma = std::min(list.find(',', begin), list.size());
                std::string address = list.substr(begin, comma - begin);
                address.erase(0, address.find_first_not_of(' '));
                address.erase(address.find_last_not_of(' ') + 1);
                if (!address.empty()) {
                    addresses.insert(lowerASCII(address));
                }
                begin = comma + 1;
            }
        } else {
            g_clear_error(&error);
        }
        g_free(value);
        throwIfCancelled(cancellable);
        entry.addresses = std::move(addresses);
        return entry;
    }

    static void sourceSignal(ESourceRegistry*, ESource*, gpointer self) {
        auto* service = static_cast<Service*>(self);
        service->notify();
        service->watchCalendars();
    }

    static void objectsSignal(ECalClientView*, gpointer, gpointer self) { static_cast<Service*>(self)->notify(); }

    // Watches the list of calendars and the events of every enabled
    // calendar that has been read, once a caller observes.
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
        bool watchedAgain = false;
        for (GList* item = calendars; item && !g_cancellable_is_cancelled(cancellable); item = item->next) {
            ESource* source = E_SOURCE(item->data);
            const std::string uid = e_source_get_uid(source);
            // Only calendars that have been read, whose connection is
            // open: listing the calendars must not wait for one that does
            // not answer.
            const auto known = clients.find(uid);
            if (views.count(uid) || silent.count(uid) || known == clients.end() || known->second.lost) {
                continue;
            }
            Bounded bounded(*this);
            try {
                Client& client = known->second;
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
                watchedAgain = unwatched.erase(uid) > 0 || watchedAgain;
            } catch (const CancellationError&) {
                if (!bounded.bound.expired()) {
                    break;
                }
                log().error("cannot watch calendar " + uid + ": it does not answer");
                becameSilent(uid);
            } catch (const std::exception& failure) {
                log().error(std::string("cannot watch a calendar: ") + failure.what());
            }
        }
        g_list_free_full(calendars, g_object_unref);
        if (watchedAgain) {
            notify(); // whatever changed before the new watch began
        }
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
        // The steps of this calendar's rules are its own: another
        // calendar's series cannot spend them.
        SeriesExpander expander(
            [&zones](const icaltimetype& time, icalproperty* property) { return zones.of(time, property); }, from,
            until, SeriesExpander::Bounds{}, [this] { throwIfCancelled(cancellable); });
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
            if (const auto times = expander.timing(component);
                times && SeriesExpander::overlaps(times->startSeconds, times->duration, from, until)) {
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
                    const auto original =
                        static_cast<std::int64_t>(icaltime_as_timet_with_zone(id, zones.of(id, property)));
                    replaced.insert(original);
                    if (const auto times = expander.timing(component);
                        times && SeriesExpander::overlaps(times->startSeconds, times->duration, from, until)) {
                        if (auto event = make(component, times->startSeconds, times->duration, utcText(original))) {
                            found.push_back({times->startSeconds, times->duration,
                                             static_cast<std::int32_t>(collected.detached.size())});
                            collected.detached.push_back(std::move(*event));
                        }
                    }
                }
                const auto times = entry.main ? expander.timing(entry.main) : std::nullopt;
                if (times) {
                    const SeriesExpander::Expansion expansion = expander.expand(entry.main, *times, useful, replaced);
                    if (expansion.leftOut != SeriesExpander::Walk::finished) {
                        const char* summary = icalcomponent_get_summary(entry.main);
                        std::string title = summary && *summary ? summary : untitled;
                        boundEventTitle(title);
                        (expansion.leftOut == SeriesExpander::Walk::neverOccurs ? collection.neverOccur
                                                                                : collection.notFollowed)
                            .push_back(std::move(title));
                        if (expansion.leftOut == SeriesExpander::Walk::givenUp) {
                            continue; // a series left out lists none of its occurrences
                        }
                        // One whose rule never occurs is still its DTSTART
                        // and RDATEs.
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
        // Only the rule is passed over: its series still lists its first
        // time and its extra dates.
        if (!collection.neverOccur.empty()) {
            if (!note.empty()) {
                note += " ";
            }
            note += collection.neverOccur.size() == 1
                        ? "The repeat rule of the invitation " + list(collection.neverOccur) +
                              " was left out: it names times that never occur."
                        : "The repeat rules of the invitations " + list(collection.neverOccur) +
                              " were left out: they name times that never occur.";
        }
        add(collection.notFollowed, collection.notFollowed.size() == 1
                                        ? "its repeat rule could not be followed to these days."
                                        : "their repeat rules could not be followed to these days.");
        if (note.empty()) {
            return std::nullopt;
        }
        return note;
    }

    // The enabled calendars among `calendarIDs`, in the registry's order;
    // the caller frees the list (g_list_free_full with g_object_unref).
    GList* wantedCalendars(const std::set<std::string>& calendarIDs, std::vector<ESource*>& wanted) {
        GList* calendars = enabledCalendars();
        for (GList* item = calendars; item; item = item->next) {
            if (calendarIDs.count(e_source_get_uid(E_SOURCE(item->data)))) {
                wanted.push_back(E_SOURCE(item->data));
            }
        }
        return calendars;
    }

    // The first step of a refresh: begins to connect, all at once, the
    // wanted calendars that have no connection (or one whose service's
    // process has gone, or whose last connection failed); the openings the
    // refresh is to wait for. Nothing when there is nothing to read.
    std::optional<std::vector<std::shared_ptr<Opening>>> openCalendars(const std::set<std::string>& calendarIDs) {
        {
            const std::lock_guard lock(mutex);
            problem.reset();
        }
        if (state() != CalendarAuthorization::authorized || calendarIDs.empty()) {
            return std::nullopt;
        }
        ensureRegistry();
        std::vector<ESource*> wanted;
        GList* calendars = wantedCalendars(calendarIDs, wanted);
        std::vector<std::shared_ptr<Opening>> awaited;
        for (ESource* source : wanted) {
            const std::string uid = e_source_get_uid(source);
            // A calendar that a refresh has already waited for in vain is
            // waited for by none again, even where its connection failed
            // (the service gives up on a calendar it cannot open in time).
            bool waitedInVain = false;
            if (const auto opening = openings.find(uid); opening != openings.end()) {
                {
                    const std::lock_guard lock(mutex);
                    if (!opening->second->done) {
                        continue; // still connecting
                    }
                    waitedInVain = opening->second->overdue;
                }
                if (waitedInVain) {
                    log().error(opening->second->failure + "; connecting again");
                }
                openings.erase(opening);
            }
            if (const auto known = clients.find(uid); known != clients.end()) {
                if (!known->second.lost) {
                    continue;
                }
                forget(uid);
            }
            std::shared_ptr<Opening> opening = open(source, !waitedInVain);
            if (!waitedInVain) {
                awaited.push_back(std::move(opening));
            }
        }
        g_list_free_full(calendars, g_object_unref);
        return awaited;
    }

    // The second step: reads each wanted calendar that is connected and
    // answers, and names the others (still connecting, or silent) as not
    // answering. Nothing when a connection turned out to have outlived the
    // service's process that served it (a crash, an update) and
    // `mayConnectAgain`: it is let go, and the refresh is made once more
    // from its first step, which connects again.
    std::optional<std::vector<CalendarEvent>> events(Date start, Date end, const std::set<std::string>& calendarIDs,
                                                     bool mayConnectAgain) {
        std::vector<CalendarEvent> result;
        ensureRegistry();
        // The watch of a calendar connected since the last refresh begins
        // before its read, not after: a change the service made between
        // the two would be neither read nor told, and nothing reads the
        // calendar again until its next change. Begun first, such a change
        // is told, at worst as well as read.
        watchCalendars();
        std::vector<ESource*> wanted;
        GList* calendars = wantedCalendars(calendarIDs, wanted);
        Collection collection;
        collection.now = static_cast<std::int64_t>(now().secondsSince1970);
        try {
            if (!wanted.empty()) {
                const std::set<std::string> identities = identityAddresses();
                for (ESource* source : wanted) {
                    Context context;
                    context.calendarID = e_source_get_uid(source);
                    context.userAddresses = identities;
                    const std::string& uid = context.calendarID;
                    const auto notAnswering = [&] {
                        const char* title = e_source_get_display_name(source);
                        collection.notAnswering.emplace_back(title && *title ? title : uid);
                    };
                    if (const auto opening = openings.find(uid); opening != openings.end()) {
                        std::string failure;
                        {
                            const std::lock_guard lock(mutex);
                            // One that failed after the wait for it ended is
                            // connected again by the next refresh.
                            if (!opening->second->done || opening->second->overdue) {
                                notAnswering();
                                continue;
                            }
                            failure = opening->second->failure;
                        }
                        openings.erase(opening);
                        throw Error(failure);
                    }
                    const auto known = clients.find(uid);
                    if (known == clients.end() || known->second.lost) {
                        forget(uid);
                        if (mayConnectAgain) {
                            g_list_free_full(calendars, g_object_unref);
                            return std::nullopt;
                        }
                        // Enabled or lost since the first step: connected in
                        // the background, read once it answers.
                        open(source, false);
                        notAnswering();
                        continue;
                    }
                    if (silent.count(uid)) {
                        notAnswering();
                        continue;
                    }
                    const std::size_t calendar = collection.singles.size();
                    Bounded bounded(*this);
                    try {
                        Context read = context;
                        const std::set<std::string>& own = *clientFor(source).addresses;
                        read.userAddresses.insert(own.begin(), own.end());
                        calendarEvents(source, read, static_cast<std::int64_t>(start.secondsSince1970),
                                       static_cast<std::int64_t>(end.secondsSince1970), collection);
                    } catch (const CancellationError&) {
                        if (!bounded.bound.expired()) {
                            throw;
                        }
                        collection.drop(calendar);
                        notAnswering();
                        becameSilent(uid);
                        log().error("calendar " + uid + " did not answer within " +
                                    std::to_string(answerBound.count()) + " ms; left out until it answers");
                    } catch (const Error& failure) {
                        if (!mayConnectAgain) {
                            throw;
                        }
                        log().info("calendar " + uid + " could not be read through its connection (" +
                                   failure.what() + "); connecting again");
                        forget(uid);
                        g_list_free_full(calendars, g_object_unref);
                        return std::nullopt;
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
    // The wait for the calendars being connected is the caller's, so that
    // their answers reach the service's thread meanwhile.
    for (bool mayConnectAgain = true;; mayConnectAgain = false) {
        const auto awaited =
            service_->run([service = service_.get(), calendarIDs] { return service->openCalendars(calendarIDs); });
        if (!awaited) {
            return {};
        }
        service_->await(*awaited);
        auto read = service_->run([service = service_.get(), start, end, calendarIDs, mayConnectAgain] {
            return service->events(start, end, calendarIDs, mayConnectAgain);
        });
        if (read) {
            return std::move(*read);
        }
    }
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
