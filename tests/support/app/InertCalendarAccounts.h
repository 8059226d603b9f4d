#pragma once

// Account sources for tests whose calendar coordinator connects no remote
// account, or whose accounts need list nothing. Header only, so that it
// links into the test programs of the areas above the calendar area alone.
#include "Mirvak/calendar/CalendarAccountSource.h"
#include "Mirvak/calendar/CalendarCoordinator.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// An account that is connected and has no calendars and no events.
class InertCalendarAccountSource : public CalendarAccountSource {
public:
    explicit InertCalendarAccountSource(CalendarProvider provider) : provider_(provider) {}
    CalendarProvider provider() const override { return provider_; }
    CalendarAuthorization authorizationState() override { return CalendarAuthorization::authorized; }
    CalendarAuthorization requestAccess() override { return CalendarAuthorization::authorized; }
    std::vector<CalendarSelection> calendars() override { return {}; }
    std::vector<CalendarEvent> events(Date, Date, const std::set<std::string>&) override { return {}; }
    std::vector<CalendarEvent> cachedEvents(Date, Date, const std::set<std::string>&) override { return {}; }
    std::optional<std::string> syncProblem() override { return std::nullopt; }
    void removeCache() override {}

private:
    CalendarProvider provider_;
};

// `options` with its account source maker making inert sources.
inline CalendarCoordinator::Options withInertAccounts(CalendarCoordinator::Options options = {}) {
    options.makeAccountSource = [](const CalendarAccount& account, const CalendarOAuthConfiguration&,
                                   const std::filesystem::path&, std::shared_ptr<CalendarTokenStore>) {
        return std::make_shared<InertCalendarAccountSource>(account.provider);
    };
    return options;
}

} // namespace mirvak::test
