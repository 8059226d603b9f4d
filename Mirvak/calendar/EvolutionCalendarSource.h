#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/calendar/CalendarSource.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct icalcomponent_impl;

namespace mirvak {

// The calendars of this computer: the desktop's calendar service
// (Evolution Data Server) read through libecal. Its events are `apple`
// events, whose calendar id is the calendar source's UID.
//
// The service has no permission model: access is `authorized` when the
// session bus has, or can start, the service's source registry, and
// `restricted` when it cannot; `requestAccess()` starts it and reads the
// state again. Without access the lists are empty.
//
// Series are expanded here (SeriesExpander), not by the service or libecal,
// one calendar at a time: the steps its rules take are bounded per series
// and per calendar such that every call costs a bounded time, yet a series
// that needs more than its own few can only cut itself and other such
// series, never the ordinary ones nor another calendar's; a series whose
// rules need more, or that libical cannot follow, is left out whole and
// named. The service is asked for the
// events without recurrences that occur in the interval and, apart, for the
// UIDs of the series (which asks it to expand nothing), then for each
// series with its detached occurrences on its own, so that neither the
// service nor this process holds every series whole at once; each series
// keeps at most `maximumOccurrencesPerSeries` of its occurrences in the
// interval, the earliest, and all series together at most
// `maximumSeriesOccurrences`, those nearest to now: each series' next one
// first. The occurrences of a series are made from one
// event of the series and share its attendees (CalendarAttendees), so that
// a series inviting a thousand people costs one list of them.
//
// Threading: one thread of its own runs a GLib main context and loop, and
// every request runs there, one at a time, while the calling thread waits
// (the calls block; any thread may make them). Nothing of GLib reaches the
// caller's thread. The thread, the registry and the calendar clients are
// made on first use, so a source that is never asked touches no bus. The
// source keeps no events: every call reads the service afresh.
//
// Every call to the service can be cancelled: `cancel()` (and the
// destructor) cancel the one that runs and refuse later ones, and a caller
// waiting for a call that does not return stops waiting at once with
// `CancellationError`.
//
// Whether a calendar is listed never depends on how fast the service opens
// it. A calendar is connected in the background, all calendars of a call at
// once, and its connection goes on for as long as the service takes (only
// `cancel()` ends it); the call that began it waits for it at most
// `answerBound`, while the calls waiting meanwhile or made later do not
// wait. A calendar whose service leaves one call unanswered for
// `answerBound` is named likewise, and passed over by later calls until it
// answers a question of no cost asked in the background. Either way the
// calendar is left out of the list and named in the note, the other
// calendars are listed, and the observer is told once it answers, so that
// it is read then. A calendar whose connection has outlived the service's
// process that served it (a crash, an update) is connected again, which
// starts the service anew, and read in the same call. The destructor gives
// the thread `shutdownGraceMilliseconds` to close the service's objects; a
// thread still held by a service that does not answer is left to end with
// the process, so that no owner waits for the service.
class EvolutionCalendarSource : public CalendarSource {
public:
    // A series that repeats more often than this within one refresh window
    // (17 days) is no meeting a person attends at each occurrence: every
    // half hour for ten days, every five minutes for about two.
    static constexpr std::size_t maximumOccurrencesPerSeries = 500;
    // All series of one call together keep at most this many occurrences,
    // placed from now: each series' next occurrence (its first at or after
    // now, else its last) before any series' second nearest to now, and so
    // on (nearer to now first among equals). Events without recurrences
    // are not counted; each is a component of its own.
    static constexpr std::size_t maximumSeriesOccurrences = 5000;
    static constexpr int shutdownGraceMilliseconds = 500;
    // Far longer than a large calendar takes to answer one call.
    static constexpr std::chrono::milliseconds defaultAnswerBound{30'000};

    struct Options {
        // The clock the kept occurrences are placed from; the system's
        // when empty.
        std::function<Date()> now;
        std::chrono::milliseconds answerBound = defaultAnswerBound;
    };

    EvolutionCalendarSource();
    explicit EvolutionCalendarSource(Options options);
    ~EvolutionCalendarSource() override;
    EvolutionCalendarSource(const EvolutionCalendarSource&) = delete;
    EvolutionCalendarSource& operator=(const EvolutionCalendarSource&) = delete;

    CalendarProvider provider() const override { return CalendarProvider::apple; }
    CalendarAuthorization authorizationState() override;
    CalendarAuthorization requestAccess() override;
    // The enabled calendars, sorted by title in the user's locale (case
    // ignored, digit runs by their value); equal titles keep the service's
    // order.
    std::vector<CalendarSelection> calendars() override;
    // Every occurrence overlapping the interval in the named, enabled
    // calendars that answer (at most `maximumOccurrencesPerSeries` of one series, the
    // earliest, and `maximumSeriesOccurrences` of all series, the nearest
    // to now), calendar by
    // calendar; the occurrences of a series share its people: the events without recurrences in the
    // service's order, then each series' occurrences by start; all-day, cancelled and
    // declined ones left out. Throws when a calendar cannot be opened, and
    // `CancellationError` once cancelled.
    std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) override;
    void cancel() override;
    // What the last `events` call left out although the calendar could be
    // read: the invitations whose repeat rule names times that never occur
    // (none is followed: such a rule would keep the source busy for good)
    // or could not be followed to the interval, by summary, and the
    // calendars that did not answer, by title.
    std::optional<std::string> syncProblem() override;

    // `changed` is called on the source's thread after each change of an
    // event of an enabled calendar that `events` has read, or of the list
    // of calendars, when the service's process of a calendar has gone, and
    // once its calendar is watched again (what changed meanwhile may not
    // have been read), and when a calendar that `events` named as not
    // answering answers.
    // Watching begins with the first read of the calendars after access;
    // a calendar's events are watched once `events` has read it, so that
    // listing the calendars never waits for one that does not answer.
    void observeChanges(std::function<void()> changed);

    // What `calendarEvent` needs to know beyond the component.
    struct Context {
        std::string calendarID;
        // The user's addresses, in lower case: the calendar's own and the
        // mail identities'.
        std::set<std::string> userAddresses;
    };
    // One occurrence as the service expands a series.
    struct Occurrence {
        Date start;
        Date end;
        // The occurrence's RECURRENCE-ID in UTC ("20250310T090000Z"); set
        // for occurrences of a series.
        std::optional<std::string> recurrenceID;
    };
    // The event of one VEVENT (one occurrence when `occurrence` is given,
    // else the component's own DTSTART and DTEND or DURATION; floating
    // times in the machine's zone), or nothing when it is all-day,
    // cancelled, declined by the user, or has no UID, start or end. Its
    // texts are bounded as `CalendarEvent::make` bounds them; of the
    // location only its bounded start is searched for a join link.
    static std::optional<CalendarEvent> calendarEvent(icalcomponent_impl* component, const Context& context,
                                                      const std::optional<Occurrence>& occurrence = std::nullopt);
    // The address of a "mailto:" attendee or organizer value: the part
    // before any query, percent-decoded, as written. Nothing for another
    // scheme (compared case-sensitively) or text that is no URI.
    static std::optional<std::string> email(std::string_view uri);
    // Sorted as `calendars()` sorts.
    static std::vector<CalendarSelection> sortedByTitle(std::vector<CalendarSelection> calendars);

private:
    struct Service;
    // Shared with the service's thread, which may outlive the source.
    std::shared_ptr<Service> service_;
};

} // namespace mirvak
