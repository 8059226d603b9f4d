// Fills the desktop's calendar service (Evolution Data Server) on the
// session bus of its environment, for the tests of the system calendar:
//
//   eds-calendar create <title>        a new local calendar; prints its UID
//   eds-calendar add <calendar uid>    the VEVENTs of the iCalendar text on
//                                      standard input (VTIMEZONEs first,
//                                      detached occurrences after their series)
//   eds-calendar disable <calendar uid>
//   eds-calendar identity <address>    a mail identity with that address
//   eds-calendar list                  "<uid>\t<title>" of enabled calendars
//
// Exits 0 on success; a failure prints the service's message and exits 1.
#include <libecal/libecal.h>
#include <libical/ical.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Takes over the error: the caller's own pointer still holds the old address once it is cleared
// here, so it must not be handed to another call. A null error prints "failed" instead of a
// message. The result is always 1, so callers can return it directly or keep it as their status.
int fail(const std::string& what, GError* error) {
    std::fprintf(stderr, "eds-calendar: %s: %s\n", what.c_str(), error && error->message ? error->message : "failed");
    g_clear_error(&error);
    return 1;
}

// Stores a source in the registry and turns the outcome into an exit status, 0 or 1. The reference
// to the source stays with the caller, who releases it in either case.
int commit(ESourceRegistry* registry, ESource* source) {
    GError* error = nullptr;
    if (!e_source_registry_commit_source_sync(registry, source, nullptr, &error)) {
        return fail("commit", error);
    }
    return 0;
}

// Builds the source in memory first; nothing reaches the service until the commit, so the parent,
// title and backend name must all be set before it.
int create(ESourceRegistry* registry, const char* title) {
    GError* error = nullptr;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    if (!source) {
        return fail("new source", error);
    }
    e_source_set_parent(source, "local-stub");
    e_source_set_display_name(source, title);
    // Asking for the extension creates it on a source that lacks one. Its presence is what makes
    // this source a calendar, and it is also what the list command selects by.
    auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
    e_source_backend_set_backend_name(backend, "local");
    const int status = commit(registry, source);
    // The UID is printed only after a successful commit, so a test that reads one from standard
    // output has a calendar that was stored. The string belongs to the source and must be used
    // before the unref below.
    if (status == 0) {
        std::printf("%s\n", e_source_get_uid(source));
    }
    g_object_unref(source);
    return status;
}

// Follows the same steps as create, but with the mail identity extension and no parent or backend.
// The address doubles as the display name, and nothing is printed on success.
int identity(ESourceRegistry* registry, const char* address) {
    GError* error = nullptr;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    if (!source) {
        return fail("new source", error);
    }
    e_source_set_display_name(source, address);
    auto* extension =
        static_cast<ESourceMailIdentity*>(e_source_get_extension(source, E_SOURCE_EXTENSION_MAIL_IDENTITY));
    e_source_mail_identity_set_address(extension, address);
    const int status = commit(registry, source);
    g_object_unref(source);
    return status;
}

// Changes a source the registry already holds, so it looks the source up and writes it back
// instead of committing a new one. The lookup returns a reference of its own, released once the
// write is done, whatever its outcome.
int disable(ESourceRegistry* registry, const char* uid) {
    ESource* source = e_source_registry_ref_source(registry, uid);
    if (!source) {
        std::fprintf(stderr, "eds-calendar: no calendar %s\n", uid);
        return 1;
    }
    e_source_set_enabled(source, FALSE);
    GError* error = nullptr;
    const bool written = e_source_write_sync(source, nullptr, &error);
    g_object_unref(source);
    return written ? 0 : fail("write", error);
}

int list(ESourceRegistry* registry) {
    GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item; item = item->next) {
        ESource* source = E_SOURCE(item->data);
        std::printf("%s\t%s\n", e_source_get_uid(source), e_source_get_display_name(source));
    }
    // The list comes with a reference to each source, so both the elements and the list itself are
    // released here.
    g_list_free_full(sources, g_object_unref);
    return 0;
}

// Crosses from libical's plain C structure to the GObject wrapper that the calendar client takes,
// by writing the component out as text and parsing it again. The result shares nothing with the
// native component: the caller unrefs it, while the parsed calendar keeps its own part and frees
// it later.
ICalComponent* wrap(icalcomponent* native) {
    char* text = icalcomponent_as_ical_string_r(native);
    ICalComponent* component = i_cal_component_new_from_string(text);
    // The "_r" variant hands its buffer to the caller, unlike the plain one, which uses a ring of
    // temporary buffers.
    free(text);
    return component;
}

// Sends the input in the order its parts depend on each other: time zones, then series and single
// events, then detached occurrences. The first failure sets the status, which holds back all later
// calls to the service, while the releases still run to the end.
int add(ESourceRegistry* registry, const char* uid) {
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    if (!calendar) {
        std::fprintf(stderr, "eds-calendar: the input is no iCalendar text\n");
        return 1;
    }
    ESource* source = e_source_registry_ref_source(registry, uid);
    if (!source) {
        std::fprintf(stderr, "eds-calendar: no calendar %s\n", uid);
        icalcomponent_free(calendar);
        return 1;
    }
    GError* error = nullptr;
    EClient* client =
        e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), nullptr, &error);
    g_object_unref(source);
    if (!client) {
        icalcomponent_free(calendar);
        return fail("connect", error);
    }
    int status = 0;
    // The status check ends the loop at the first refused zone. It also keeps the error pointer,
    // already cleared inside fail, from being passed to another call.
    for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         zone && status == 0; zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        ICalTimezone* timezone = i_cal_timezone_new();
        ICalComponent* component = wrap(zone);
        i_cal_timezone_set_component(timezone, component);
        if (!e_cal_client_add_timezone_sync(E_CAL_CLIENT(client), timezone, nullptr, &error)) {
            status = fail("add timezone", error);
        }
        g_object_unref(component);
        g_object_unref(timezone);
    }
    GSList* series = nullptr;
    std::vector<ICalComponent*> detached;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        // A RECURRENCE-ID marks a changed instance of a series. With a weekly event and one moved
        // week under the same UID, the first goes to the series list and the second waits in the
        // other, because it can only be applied to a series that exists.
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            detached.push_back(wrap(event));
        } else {
            series = g_slist_append(series, wrap(event));
        }
    }
    // Input with only detached occurrences skips creation and goes straight to the modifications,
    // which then need the series to be in the calendar from before.
    if (status == 0 && series) {
        GSList* uids = nullptr;
        if (!e_cal_client_create_objects_sync(E_CAL_CLIENT(client), series, E_CAL_OPERATION_FLAG_NONE, &uids, nullptr,
                                              &error)) {
            status = fail("create", error);
        }
        g_slist_free_full(uids, g_free);
    }
    // Runs through the whole vector even after a failure, since each component still has to be
    // released; only the call to the service depends on the status. The modification is limited to
    // this one occurrence, so the rest of the series stays as created.
    for (ICalComponent* occurrence : detached) {
        if (status == 0 && !e_cal_client_modify_object_sync(E_CAL_CLIENT(client), occurrence, E_CAL_OBJ_MOD_THIS,
                                                            E_CAL_OPERATION_FLAG_NONE, nullptr, &error)) {
            status = fail("modify", error);
        }
        g_object_unref(occurrence);
    }
    g_slist_free_full(series, g_object_unref);
    g_object_unref(client);
    icalcomponent_free(calendar);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Only "list" works without an argument. Usage errors give 2, which keeps them apart from the
    // 1 of a failed operation.
    if (command.empty() || (command != "list" && argc < 3)) {
        std::fprintf(stderr, "usage: eds-calendar create|add|disable|identity <argument> | list\n");
        return 2;
    }
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        return fail("registry", error);
    }
    // Stays 2 when no branch matches, so an unknown command ends like a usage error. The registry
    // is opened before the name is looked at, so without a reachable service even an unknown
    // command ends with 1.
    int status = 2;
    if (command == "create") {
        status = create(registry, argv[2]);
    } else if (command == "add") {
        status = add(registry, argv[2]);
    } else if (command == "disable") {
        status = disable(registry, argv[2]);
    } else if (command == "identity") {
        status = identity(registry, argv[2]);
    } else if (command == "list") {
        status = list(registry);
    } else {
        std::fprintf(stderr, "eds-calendar: unknown command %s\n", command.c_str());
    }
    g_object_unref(registry);
    return status;
}
