#pragma once

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

// The system calendar as the tests set it: its calendars and events, read
// under a lock since the coordinator asks from its executor.
class FixedCalendar : public CalendarSource {
public:
    void set(std::vector<CalendarSelection> calendars, std::vector<CalendarEvent> events) {
        const std::lock_guard lock(mutex_);
        calendars_ = std::move(calendars);
        events_ = std::move(events);
    }
    CalendarProvider provider() const override { return CalendarProvider::apple; }
    CalendarAuthorization authorizationState() override { return CalendarAuthorization::authorized; }
    CalendarAuthorization requestAccess() override { return CalendarAuthorization::authorized; }
    std::vector<CalendarSelection> calendars() override {
        const std::lock_guard lock(mutex_);
        return calendars_;
    }
    std::vector<CalendarEvent> events(Date, Date, const std::set<std::string>&) override {
        const std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<CalendarSelection> calendars_;
    std::vector<CalendarEvent> events_;
};

// A coordinator over the fixed system calendar (switched on, with the
// calendar "work" selected), an in-memory keyring and defaults in a
// temporary folder; its clock is `now`.
class CalendarCoordinatorFixture {
public:
    CalendarCoordinatorFixture() {
        CalendarCoordinator::Options options = test::withInertAccounts();
        options.keyring = std::make_shared<CalendarKeyringStore>(CalendarKeyringStore::defaultService, secrets);
        options.now = [this] { return now; };
        coordinator = std::make_unique<CalendarCoordinator>(folder.path() / "support", defaults, system,
                                                            std::move(options));
    }

    // Switches the system calendar on with `events` and waits for the
    // refresh that reads them.
    void showEvents(std::vector<CalendarEvent> events) {
        system->set({{"work", "Work"}}, std::move(events));
        coordinator->setAppleEnabled(true);
        coordinator->setAppleCalendarIDs({"work"});
        const std::shared_future<void> done = coordinator->refresh();
        ASSERT_TRUE(processEventsUntil(
            [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    }

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<FixedCalendar> system = std::make_shared<FixedCalendar>();
    Date now{1'800'000'000};
    std::unique_ptr<CalendarCoordinator> coordinator;
};

// An event of the system calendar "work".
inline CalendarEvent calendarEvent(const std::string& id, const std::string& title, Date start, Date end) {
    return CalendarEvent::make(id, CalendarProvider::apple, "work", title, start, end, {}, std::nullopt, std::nullopt,
                               std::nullopt, true, false, false);
}

} // namespace mirvak::test
