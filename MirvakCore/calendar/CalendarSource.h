#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/calendar/CalendarAuthorization.h"
#include "MirvakCore/calendar/CalendarSelection.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// One place calendars come from: the calendars of this computer or a remote
// account. Calls block and may come from any thread; a source runs its own
// work one request at a time.
class CalendarSource {
public:
    virtual ~CalendarSource() = default;

    virtual CalendarProvider provider() const = 0;
    // The access state as it is now, without asking the user. Never throws.
    virtual CalendarAuthorization authorizationState() = 0;
    // Asks for access where that needs asking, then returns the new state.
    virtual CalendarAuthorization requestAccess() = 0;
    virtual std::vector<CalendarSelection> calendars() = 0;
    // The events of the named calendars that overlap [start, end).
    virtual std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) = 0;
    // Ends the calls that are running, so that they throw
    // `CancellationError` soon, and makes every later call throw it at once:
    // for the owner's end, when nothing may wait for the source any longer.
    // Any thread; a source whose calls never wait long does nothing.
    virtual void cancel() {}
    // A note on what the last `events` call could not list although it
    // succeeded (the events it returned stand), for the user; none when
    // nothing was left out.
    virtual std::optional<std::string> syncProblem() { return std::nullopt; }
};

} // namespace mirvak
