#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The calendars as the recorder uses them to link finished meetings to
// events: whether any calendar is on, a refresh of the cached events, the
// candidate events of a meeting, whether event titles replace meeting
// titles, and a problem to show (the link itself is written by the catalog
// service). This base has every calendar off and caches nothing; the
// calendar subsystem extends it. GUI thread only.
class CalendarCoordinator {
public:
    virtual ~CalendarCoordinator() = default;

    // The system calendar is on.
    virtual bool appleEnabled() const { return false; }
    // Remote calendar accounts are connected.
    virtual bool hasAccounts() const { return false; }
    virtual bool useEventTitles() const { return false; }
    // A connection to the system calendar is being made.
    virtual bool connecting() const { return false; }
    // Asks the desktop's calendar for access and, when granted, switches the
    // system calendar on. Returns at once while connecting. The base knows
    // no system calendar: it records the refusal as the problem, so that
    // the caller shows why nothing connected.
    virtual void connectAppleCalendar() {
        setProblem("Calendar access is unavailable. Enable Mirvak in your desktop\u2019s settings, then choose "
                   "Retry access.");
    }

    // Brings the cached events up to date; concurrent callers share one
    // refresh. The future is ready when it has finished.
    virtual std::shared_future<void> refresh() {
        std::promise<void> done;
        done.set_value();
        return done.get_future().share();
    }
    // The cached events that overlap the meeting, neither all-day nor
    // declined.
    virtual std::vector<CalendarEvent> candidateEvents(const Meeting& meeting) const {
        (void)meeting;
        return {};
    }

    const std::optional<std::string>& problem() const { return problem_; }
    virtual void setProblem(std::optional<std::string> problem) { problem_ = std::move(problem); }

private:
    std::optional<std::string> problem_;
};

} // namespace mirvak
