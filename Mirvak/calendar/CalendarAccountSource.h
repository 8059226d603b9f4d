#pragma once

#include "MirvakCore/calendar/CalendarSource.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// The source of one remote calendar account as the coordinator uses it:
// a calendar source that also keeps what it fetched, so that a failing
// account still offers its last events. Calls block and may come from any
// thread.
class CalendarAccountSource : public CalendarSource {
public:
    // The stored events of the named calendars overlapping [start, end),
    // without the network. Never throws.
    virtual std::vector<CalendarEvent> cachedEvents(Date start, Date end, const std::set<std::string>& calendarIDs) = 0;
    // The text of the last synchronisation trouble, if any.
    std::optional<std::string> syncProblem() override = 0;
    // Deletes what the source keeps on disk.
    virtual void removeCache() = 0;
};

} // namespace mirvak
