/*
 * Builds a recorder store on a temporary folder, with a scripted system calendar and a fixed
 * calendar clock, and hands it over once its archive has loaded. The events go into the calendar
 * before the store exists, and with the calendar switched on the store's refresh is awaited too.
 * Waiting is done by processing events, so work that reports back to this thread can finish.
 */
#include "tests/Mirvak/calendar-views/BriefStoreFixture.h"

#include "Mirvak/calendar/CalendarCoordinator.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <chrono>
#include <future>

namespace mirvak::test {

BriefStoreFixture::BriefStoreFixture() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
    std::filesystem::create_directories(folder.path() / "Library");
}

BriefStoreFixture::~BriefStoreFixture() = default;

std::unique_ptr<RecorderStore> BriefStoreFixture::makeStore(std::vector<CalendarEvent> events, bool appleEnabled) {
    system->set({{"work", "Work"}}, std::move(events));
    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.uptime = [] { return 1234.5; };
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    environment.makePermissions = [] { return std::make_shared<ScriptedSetupPermissions>(); };
    // Captures the fixture for its folder and calendar, so it must not run after the fixture is
    // gone.
    environment.makeCalendars = [this, appleEnabled](const std::filesystem::path& supportRoot) {
        CalendarCoordinator::Options options = test::withInertAccounts();
        options.now = [] { return Date{base}; };
        auto coordinator = std::make_shared<CalendarCoordinator>(
            supportRoot, std::make_shared<UserDefaults>(folder.path() / "calendar.json"), system, options);
        if (appleEnabled) {
            coordinator->setAppleEnabled(true);
            // The same ID as in the calendar set above and in briefEvent().
            coordinator->setAppleCalendarIDs({"work"});
        }
        return coordinator;
    };
    auto store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    // A non-fatal check, as GoogleTest's fatal ones need a function returning void; after a
    // timeout the store is still returned.
    EXPECT_TRUE(serveUntil([&] { return store->archiveLoaded(); }));
    if (appleEnabled) {
        const std::shared_future<void> refreshed = store->calendars().refresh();
        // Polls with a zero wait, since blocking on the future would stop the event loop.
        EXPECT_TRUE(serveUntil(
            [&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    }
    return store;
}

bool BriefStoreFixture::serveUntil(const std::function<bool()>& done) {
    return processEventsUntil(done, std::chrono::seconds(20));
}

// The offset counts from the calendar's fixed now: 600 with a duration of 1800 starts ten minutes
// ahead and ends at base + 2400.
CalendarEvent briefEvent(const std::string& id, const std::string& title, double startOffset, double duration) {
    const Date start{BriefStoreFixture::base + startOffset};
    return CalendarEvent::make(id, CalendarProvider::apple, "work", title, start,
                               Date{start.secondsSince1970 + duration},
                               {{"Ana Lima", "ana@acme.com", false}, {"Me", "me@acme.com", true}}, std::nullopt,
                               std::nullopt, std::nullopt, true, false, false);
}

} // namespace mirvak::test
