// The preferences step's calendar card over the real calendar coordinator
// and the desktop's calendar service on a private bus, or a bus that cannot
// start it.

#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/onboarding-views/OnboardingPreferencesView.h"
#include "tests/Mirvak/onboarding-views/OnboardingViewsFixture.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

// Drives the preferences step's calendar button against a CalendarCoordinator that reads through
// EvolutionCalendarSource, with inert accounts and the fixture's temporary defaults. Each test
// starts its private bus, then calls makeView, which builds the store, captures the coordinator
// the store asked for and puts the view over both. A click begins an attempt that ends later, so
// the tests serve the event loop until connecting() is false before they compare the coordinator's
// state with the card's text.
class OnboardingSystemCalendar : public test::OnboardingViewsFixture {
protected:
    // The store's calendars are the application's own coordinator.
    std::unique_ptr<OnboardingPreferencesView> makeView() {
        // Has to be set before makeStore, which runs it on the finished environment; otherwise the
        // store keeps the fixture's ScriptedCalendars, whose enableAppleCalendar only counts
        // calls.
        adjustEnvironment = [this](RecorderEnvironment& environment) {
            environment.makeCalendars = [this](const std::filesystem::path& supportRoot) {
                // Kept in the fixture as well as returned, so the tests observe the very object
                // the store uses.
                coordinator = std::make_shared<CalendarCoordinator>(
                    supportRoot, defaults, std::make_shared<EvolutionCalendarSource>(), test::withInertAccounts());
                return coordinator;
            };
        };
        makeStore();
        auto view = std::make_unique<OnboardingPreferencesView>(*store, Theme{});
        view->resize(560, 600);
        // Needs the coordinator that makeStore has just created. With the view as context the
        // connection ends with the view, which the coordinator outlives.
        QObject::connect(coordinator.get(), &CalendarCoordinator::changed, view.get(),
                         &OnboardingPreferencesView::refresh);
        return view;
    }

    std::shared_ptr<CalendarCoordinator> coordinator;
};

TEST_F(OnboardingSystemCalendar, TheCardConnectsTheDesktopsCalendar) {
    test::PrivateCalendarService service;
    ASSERT_TRUE(service.started());
    auto view = makeView();
    EXPECT_EQ(view->calendarButton()->text(), "Connect System Calendar");
    view->calendarButton()->click();
    // No events are served since the click, so the button must be disabled within the click
    // itself.
    EXPECT_FALSE(view->calendarButton()->isEnabled()) << "disabled while connecting";
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator->connecting(); }));
    EXPECT_TRUE(coordinator->appleEnabled());
    EXPECT_FALSE(coordinator->problem());
    EXPECT_FALSE(coordinator->appleCalendarIDs().empty()) << "every calendar is chosen on first use";
    EXPECT_EQ(view->calendarButton()->text(), "Refresh calendars") << "connected: nothing to retry";
    EXPECT_TRUE(view->calendarButton()->isEnabled());
    EXPECT_EQ(view->calendarProblem(), "");
    // The refresh has its context: connected, with the calendars Settings →
    // Calendars shows ticked, by their titles.
    const auto listed = coordinator->availableCalendars().find(CalendarCoordinator::appleKey);
    ASSERT_NE(listed, coordinator->availableCalendars().end());
    std::vector<std::string> ticked;
    // Matches by id but collects titles, in the coordinator's own order, which the card's text
    // must share.
    for (const CalendarSelection& calendar : listed->second) {
        if (coordinator->appleCalendarIDs().count(calendar.id) > 0) {
            ticked.push_back(calendar.title);
        }
    }
    ASSERT_FALSE(ticked.empty());
    QString expected = "Connected";
    // Titles "Home" and "Work" would give "Connected: Home, Work": index 0 adds the colon, later
    // ones a comma.
    for (std::size_t index = 0; index < ticked.size(); ++index) {
        expected += (index == 0 ? ": " : ", ") + QString::fromStdString(ticked[index]);
    }
    EXPECT_EQ(view->calendarState(), expected);
    savePicture(*view, "onboarding-system-calendar-connected.png");
}

TEST_F(OnboardingSystemCalendar, WithoutTheCalendarServiceTheCardSaysWhy) {
    // The bus itself still starts, so the failure under test is the absent service.
    test::PrivateCalendarService bus(false);
    ASSERT_TRUE(bus.started());
    auto view = makeView();
    view->calendarButton()->click();
    // A failed attempt must also end connecting(), or this wait fails.
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator->connecting(); }));
    EXPECT_FALSE(coordinator->appleEnabled());
    EXPECT_EQ(view->calendarButton()->text(), "Connect System Calendar");
    EXPECT_EQ(view->calendarState(), "") << "not connected";
    EXPECT_EQ(view->calendarProblem(), "Calendar access is unavailable. Install or start the desktop calendar "
                                       "service (evolution-data-server), then choose Retry access.");
    savePicture(*view, "onboarding-system-calendar-unavailable.png");
}

} // namespace
} // namespace mirvak
