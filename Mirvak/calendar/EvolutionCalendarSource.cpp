#include "Mirvak/calendar/EvolutionCalendarSource.h"

#include "MirvakCore/archive/library/manifest/CalendarTextBounds.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <libecal/libecal.h>
#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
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

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
        const int high = hexValue(path[index + 1]);
        const int low = hexValue(path[index + 2]);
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
    // address is the user's.
    std::vector<CalendarAttendee> attendees;
    std::optional<icalparameter_partstat> selfStatus;
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
        CalendarAttendee entry = attendee(icalproperty_get_attendee(property), property, context);
        if (entry.isSelf && !selfStatus) {
            selfStatus = partstat(property);
        }
        attendees.push_back(std::move(entry));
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

// Everything of GLib lives here, touched only on the service's thread
// (apart from starting and ending the thread and the change callback,
// which take `mutex`).
struct EvolutionCalendarSource::Service {
    std::mutex mutex;
    std::function<void()> changed;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    // The service thread's own.
    ESourceRegistry* registry = nullptr;
    struct Client {
        ECalClient* client = nullptr;
        std::set<std::string> addresses;
    };
    std::map<std::string, Client> clients;
    std::map<std::string, ECalClientView*> views;
    bool watchingRegistry = false;

    ~Service() {
        std::unique_lock lock(mutex);
        if (!thread.joinable()) {
            return;
        }
        lock.unlock();
        invoke([this] {
            release();
            g_main_loop_quit(loop);
        });
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void ensureThread() {
        const std::lock_guard lock(mutex);
        if (thread.joinable()) {
            return;
        }
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        thread = std::thread([this] {
            g_main_context_push_thread_default(context);
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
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

    // Runs `work` on the service's thread and waits for its result.
    template <class F>
    auto run(F work) -> decltype(work()) {
        ensureThread();
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        invoke([&task] { task(); });
        return result.get();
    }

    void release() {
        for (auto& [uid, view] : views) {
            GError* error = nullptr;
            e_cal_client_view_stop(view, &error);
            g_clear_error(&error);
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
    static CalendarAuthorization state() {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            log().info("no session bus: " + takeMessage(error));
            return CalendarAuthorization::restricted;
        }
        // GLib's shared connection would end the whole process when the
        // bus goes away; losing the calendar is no reason to.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
            g_variant_new("(su)", registryBusName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            &error);
        g_object_unref(bus);
        if (!reply) {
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
        registry = e_source_registry_new_sync(nullptr, &error);
        if (!registry) {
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
        EClient* client =
            e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), nullptr, &error);
        if (!client) {
            const char* title = e_source_get_display_name(source);
            throw Error(std::string("The system calendar \u201c") + (title ? title : uid.c_str()) +
                        "\u201d could not be opened: " + takeMessage(error));
        }
        Client entry;
        entry.client = E_CAL_CLIENT(client);
        gchar* value = nullptr;
        if (e_client_get_backend_property_sync(client, E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &value, nullptr,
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
        if (!observing() || !registry) {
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
        for (GList* item = calendars; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            const std::string uid = e_source_get_uid(source);
            if (views.count(uid)) {
                continue;
            }
            try {
                Client& client = clientFor(source);
                ECalClientView* view = nullptr;
                GError* error = nullptr;
                if (!e_cal_client_get_view_sync(client.client, "#t", &view, nullptr, &error)) {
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
            } catch (const std::exception& failure) {
                log().error(std::string("cannot watch a calendar: ") + failure.what());
            }
        }
        g_list_free_full(calendars, g_object_unref);
    }

    struct Collection {
        Context context;
        icaltimezone* floating = nullptr;
        std::vector<CalendarEvent> events;
    };

    static gboolean instance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                             GError**) {
        auto* collection = static_cast<Collection*>(data);
        auto* native = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
        const auto* first = static_cast<const icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(start)));
        const auto* last = static_cast<const icaltimetype*>(i_cal_object_get_native(I_CAL_OBJECT(end)));
        if (!native || !first || !last) {
            return TRUE;
        }
        Occurrence occurrence;
        occurrence.start = dateOf(*first, collection->floating);
        occurrence.end = dateOf(*last, collection->floating);
        if (icalcomponent_get_first_property(native, ICAL_RECURRENCEID_PROPERTY)) {
            occurrence.recurrenceID = utcText(icalcomponent_get_recurrenceid(native), collection->floating);
        } else if (icalcomponent_get_first_property(native, ICAL_RRULE_PROPERTY) ||
                   icalcomponent_get_first_property(native, ICAL_RDATE_PROPERTY)) {
            occurrence.recurrenceID = utcText(*first, collection->floating);
        }
        if (auto event = calendarEvent(native, collection->context, occurrence)) {
            collection->events.push_back(std::move(*event));
        }
        return TRUE;
    }
};

EvolutionCalendarSource::EvolutionCalendarSource() : service_(std::make_unique<Service>()) {}

EvolutionCalendarSource::~EvolutionCalendarSource() = default;

CalendarAuthorization EvolutionCalendarSource::authorizationState() {
    return service_->run([] { return Service::state(); });
}

CalendarAuthorization EvolutionCalendarSource::requestAccess() {
    // Asking for the state starts the service; there is nothing else to
    // ask for.
    return service_->run([] { return Service::state(); });
}

std::vector<CalendarSelection> EvolutionCalendarSource::calendars() {
    return service_->run([this] {
        std::vector<CalendarSelection> result;
        if (Service::state() != CalendarAuthorization::authorized) {
            return result;
        }
        service_->ensureRegistry();
        GList* calendars = service_->enabledCalendars();
        for (GList* item = calendars; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            const char* title = e_source_get_display_name(source);
            result.push_back(CalendarSelection{e_source_get_uid(source), title ? title : ""});
        }
        g_list_free_full(calendars, g_object_unref);
        service_->watchCalendars();
        return sortedByTitle(std::move(result));
    });
}

std::vector<CalendarEvent> EvolutionCalendarSource::events(Date start, Date end, const std::set<std::string>& calendarIDs) {
    return service_->run([this, start, end, &calendarIDs] {
        std::vector<CalendarEvent> result;
        if (Service::state() != CalendarAuthorization::authorized || calendarIDs.empty()) {
            return result;
        }
        service_->ensureRegistry();
        std::vector<ESource*> wanted;
        GList* calendars = service_->enabledCalendars();
        for (GList* item = calendars; item; item = item->next) {
            if (calendarIDs.count(e_source_get_uid(E_SOURCE(item->data)))) {
                wanted.push_back(E_SOURCE(item->data));
            }
        }
        try {
            if (!wanted.empty()) {
                const std::set<std::string> identities = service_->identityAddresses();
                icaltimezone* floating = machineZone();
                ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(ZonedCalendar::currentZoneID().c_str());
                if (!zone) {
                    zone = i_cal_timezone_get_utc_timezone();
                }
                for (ESource* source : wanted) {
                    Service::Client& client = service_->clientFor(source);
                    Service::Collection collection;
                    collection.context.calendarID = e_source_get_uid(source);
                    collection.context.userAddresses = identities;
                    collection.context.userAddresses.insert(client.addresses.begin(), client.addresses.end());
                    collection.floating = floating;
                    // Floating times are the machine's local times.
                    e_cal_client_set_default_timezone(client.client, zone);
                    e_cal_client_generate_instances_sync(client.client, static_cast<time_t>(start.secondsSince1970),
                                                         static_cast<time_t>(end.secondsSince1970), nullptr,
                                                         &Service::instance, &collection);
                    result.insert(result.end(), std::make_move_iterator(collection.events.begin()),
                                  std::make_move_iterator(collection.events.end()));
                }
            }
        } catch (...) {
            g_list_free_full(calendars, g_object_unref);
            throw;
        }
        g_list_free_full(calendars, g_object_unref);
        service_->watchCalendars();
        return result;
    });
}

void EvolutionCalendarSource::observeChanges(std::function<void()> changed) {
    const std::lock_guard lock(service_->mutex);
    service_->changed = std::move(changed);
}

} // namespace mirvak
