#pragma once

#include "Mirvak/calendar/CalendarAccountSource.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FakeServer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// What a scripted source answers and what it was asked. Calls come from
// the coordinator's executors, so every field is read under `mutex`.
struct SourceScript {
    std::mutex mutex;
    CalendarAuthorization state = CalendarAuthorization::authorized;
    CalendarAuthorization granted = CalendarAuthorization::authorized;
    std::vector<CalendarSelection> calendars;
    std::vector<CalendarEvent> events;
    std::vector<CalendarEvent> cached;
    std::optional<std::string> syncProblem;
    std::optional<std::string> requestFailure;
    std::optional<std::string> listFailure;
    std::optional<std::string> eventFailure;
    // While set, `events` waits for it to open (after opening `entered`).
    std::shared_ptr<Gate> hold;
    std::shared_ptr<Gate> entered;

    int stateReads = 0;
    int requests = 0;
    int eventReads = 0;
    std::vector<std::pair<Date, Date>> windows;
    std::vector<std::set<std::string>> askedCalendars;
};

// Answers from a script, as the system calendar or an account.
template <class Base>
class ScriptedSource : public Base {
public:
    ScriptedSource(CalendarProvider provider, std::shared_ptr<SourceScript> script)
        : provider_(provider), script_(std::move(script)) {}

    CalendarProvider provider() const override { return provider_; }
    CalendarAuthorization authorizationState() override {
        const std::lock_guard lock(script_->mutex);
        ++script_->stateReads;
        return script_->state;
    }
    CalendarAuthorization requestAccess() override {
        const std::lock_guard lock(script_->mutex);
        ++script_->requests;
        if (script_->requestFailure) {
            throw Error(*script_->requestFailure);
        }
        script_->state = script_->granted;
        return script_->state;
    }
    std::vector<CalendarSelection> calendars() override {
        const std::lock_guard lock(script_->mutex);
        if (script_->listFailure) {
            throw Error(*script_->listFailure);
        }
        return script_->calendars;
    }
    std::vector<CalendarEvent> events(Date start, Date end, const std::set<std::string>& calendarIDs) override {
        std::shared_ptr<Gate> hold;
        {
            const std::lock_guard lock(script_->mutex);
            ++script_->eventReads;
            script_->windows.emplace_back(start, end);
            script_->askedCalendars.push_back(calendarIDs);
            hold = script_->hold;
            if (script_->entered) {
                script_->entered->open();
            }
        }
        if (hold) {
            hold->wait();
        }
        const std::lock_guard lock(script_->mutex);
        if (script_->eventFailure) {
            throw Error(*script_->eventFailure);
        }
        return script_->events;
    }
    std::optional<std::string> syncProblem() override {
        const std::lock_guard lock(script_->mutex);
        return script_->syncProblem;
    }

protected:
    CalendarProvider provider_;
    std::shared_ptr<SourceScript> script_;
};

using ScriptedSystemCalendar = ScriptedSource<CalendarSource>;

class ScriptedAccountSource : public ScriptedSource<CalendarAccountSource> {
public:
    using ScriptedSource::ScriptedSource;
    std::vector<CalendarEvent> cachedEvents(Date, Date, const std::set<std::string>&) override {
        const std::lock_guard lock(script_->mutex);
        return script_->cached;
    }
    void removeCache() override {}
};

} // namespace mirvak::test
