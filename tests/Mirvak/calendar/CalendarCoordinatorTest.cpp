/*
 * Runs the calendar coordinator against scripted sources and checks what it stores, fetches,
 * merges and reports, with no network and no desktop calendar service. A test first fills the
 * defaults, the keyring and the scripts, then calls make(), then refreshes or changes a setting.
 * The scripts are shared with the sources, so a test can alter the answers between two refreshes
 * and read the call counts afterwards. Refreshes are awaited while Qt events are processed. Where
 * a test has to act in the middle of a refresh, two gates report that the fetch has begun and hold
 * it there.
 */
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/Mirvak/calendar/CalendarTestSources.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;
using test::ScriptedAccountSource;
using test::ScriptedSystemCalendar;
using test::SourceScript;

// Upper-case UUIDs, because account ids must be in canonical form: the same id in lower case makes
// the whole stored list unreadable.
constexpr const char* workID = "6F0C1A52-3B5E-4C8F-9D61-0A2B3C4D5E6F";
constexpr const char* homeID = "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF";

Date at(const char* iso) { return Date::parseISO8601(iso); }

// The length is a double so that an event can end within a second: 30 gives 1800 seconds, and 60 +
// 0.5/60 gives 3600.5.
CalendarEvent event(std::string id, CalendarProvider provider, std::string calendarID, const char* start,
                    double minutes, std::string title = "Sync") {
    CalendarEvent result;
    result.id = std::move(id);
    result.provider = provider;
    result.calendarID = std::move(calendarID);
    result.title = std::move(title);
    result.start = at(start);
    result.end = Date{result.start.secondsSince1970 + minutes * 60};
    return result;
}

// Gives each event as "provider:calendar:id@title", for example "apple:home:a@Sync". The title
// tells which copy was kept when two events share an identity. The order is that of the input, so
// comparisons check sorting as well.
std::vector<std::string> identities(const std::vector<CalendarEvent>& events) {
    std::vector<std::string> result;
    for (const CalendarEvent& each : events) {
        result.push_back(each.identity() + "@" + each.title);
    }
    return result;
}

// Joins the text without escaping, so the id and label must not contain quotes or backslashes. The
// selection is fixed to "primary".
std::string accountJSON(const std::string& id, const std::string& label) {
    return R"({"id":")" + id + R"(","provider":"google","label":")" + label + R"(","calendarIDs":["primary"]})";
}

// A coordinator over a scripted system calendar and scripted accounts, an
// in-memory keyring, a fixed clock and a UTC calendar.
class CalendarCoordinatorTest : public testing::Test {
protected:
    // Builds a coordinator from the fixture's present state. Stored settings and accounts, and a
    // replaced `system` script, must be in place before the call.
    std::unique_ptr<CalendarCoordinator> make() {
        CalendarCoordinator::Options options;
        options.keyring = keyring;
        // Stands in for building a real account source. at() throws for an account without a
        // script, so an account that a test stores and lets refresh must come from addAccount().
        options.makeAccountSource = [this](const CalendarAccount& account, const CalendarOAuthConfiguration&,
                                           const std::filesystem::path& cacheFile,
                                           std::shared_ptr<CalendarTokenStore>) {
            // Counting here shows whether sources are reused or rebuilt, and that none is made for
            // an account whose configuration cannot be read.
            ++made;
            madeCacheFiles.push_back(cacheFile);
            return std::make_shared<ScriptedAccountSource>(account.provider, accounts.at(account.id));
        };
        // Nothing is observed. The callback is kept, so that a test can report a change in the
        // calendar store itself.
        options.observeChanges = [this](std::function<void()> changed) {
            ++observers;
            storeChanged = std::move(changed);
        };
        // The clock and the zone are read from the fixture at each call, not copied when the
        // coordinator is built.
        options.now = [this] { return now; };
        options.calendar = [this] { return ZonedCalendar::gregorian(zone); };
        auto coordinator = std::make_unique<CalendarCoordinator>(folder.path() / "support", defaults,
                                                                 std::make_shared<ScriptedSystemCalendar>(
                                                                     CalendarProvider::apple, system),
                                                                 std::move(options));
        // Connected after construction, so signals sent while the coordinator is being built are
        // not counted. The count runs on over all coordinators of one test.
        QObject::connect(coordinator.get(), &CalendarCoordinator::changed, [this] { ++changes; });
        return coordinator;
    }

    // An account with a stored configuration and a scripted source.
    std::shared_ptr<SourceScript> addAccount(const std::string& id, const std::string& label) {
        // Collects the account's JSON for later; the defaults do not contain it until
        // storeAccounts() is called. The configuration goes to the keyring at once, so a keyring
        // failure must be set up after this call.
        storedAccounts.push_back(accountJSON(id, label));
        keyring->writeData(R"({"provider":"google","clientID":"client"})", "config." + id);
        auto script = std::make_shared<SourceScript>();
        accounts[id] = script;
        return script;
    }
    void storeAccounts() {
        std::string list = "[";
        // Writes the collected accounts as one JSON array, in the order they were added. That
        // order decides which account is refreshed first.
        for (std::size_t index = 0; index < storedAccounts.size(); ++index) {
            list += (index ? "," : "") + storedAccounts[index];
        }
        defaults->setData(CalendarCoordinator::accountsKey, list + "]");
    }

    static void wait(const std::shared_future<void>& done) {
        // Asks for the future's state without blocking. Blocking on it here would stop this
        // thread's event loop, which the refresh may need in order to finish.
        ASSERT_TRUE(processEventsUntil([&] {
            return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
    }
    // Runs one refresh to its end.
    static void refreshed(CalendarCoordinator& coordinator) { wait(coordinator.refresh()); }

    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<SourceScript> system = std::make_shared<SourceScript>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<CalendarKeyringStore> keyring =
        std::make_shared<CalendarKeyringStore>(CalendarKeyringStore::defaultService, secrets);
    // Scripts by account id, looked up when the coordinator asks for a source.
    std::map<std::string, std::shared_ptr<SourceScript>> accounts;
    std::vector<std::string> storedAccounts;
    // The default moment lies on the day that most events in these tests are placed on.
    Date now = at("2025-03-12T10:30:00Z");
    std::string zone = "UTC";
    int made = 0;
    std::vector<std::filesystem::path> madeCacheFiles;
    int observers = 0;
    // Empty until the coordinator registers its observer, which it does on start().
    std::function<void()> storeChanged;
    int changes = 0;
};

// --- Settings -------------------------------------------------------------------------

TEST_F(CalendarCoordinatorTest, SettingsComeFromDefaultsWithTheirFallbacks) {
    // name | stored settings | system on | event titles | selection
    struct Row {
        const char* name;
        std::function<void(UserDefaults&)> store;
        bool enabled;
        bool titles;
        std::set<std::string> selection;
    };
    // A value of the wrong type counts as absent: the text "no" leaves titles on and the text
    // "yes" leaves the system calendar off, each being the fallback.
    const std::vector<Row> rows = {
        {"nothing stored", [](UserDefaults&) {}, false, true, {}},
        {"titles stored as text", [](UserDefaults& d) { d.setString("calendar.useTitles", "no"); }, false, true, {}},
        {"titles off", [](UserDefaults& d) { d.setBoolean("calendar.useTitles", false); }, false, false, {}},
        {"system on with a selection",
         [](UserDefaults& d) {
             d.setBoolean("calendar.apple.enabled", true);
             // Stored with a duplicate and out of order; read back as a set it becomes a, b.
             d.setStringArray("calendar.apple.selection", {"b", "a", "b"});
         },
         true,
         true,
         {"a", "b"}},
        {"system switch mistyped", [](UserDefaults& d) { d.setString("calendar.apple.enabled", "yes"); }, false, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one defaults object. Removing its file takes away what the row before
        // stored, such as the titles being off.
        std::filesystem::remove(defaults->file());
        row.store(*defaults);
        auto coordinator = make();
        EXPECT_EQ(coordinator->appleEnabled(), row.enabled);
        EXPECT_EQ(coordinator->useEventTitles(), row.titles);
        EXPECT_EQ(coordinator->appleCalendarIDs(), row.selection);
        EXPECT_TRUE(coordinator->accounts().empty());
        EXPECT_FALSE(coordinator->busy());
        EXPECT_TRUE(coordinator->events().empty());
    }
}

TEST_F(CalendarCoordinatorTest, StoredAccountsDecodeInOrder) {
    addAccount(workID, "Work");
    addAccount(homeID, "Home");
    storeAccounts();
    auto coordinator = make();
    ASSERT_EQ(coordinator->accounts().size(), 2u);
    EXPECT_EQ(coordinator->accounts()[0].label, "Work");
    EXPECT_EQ(coordinator->accounts()[1].id, homeID);
    EXPECT_EQ(coordinator->accounts()[0].calendarIDs, std::set<std::string>{"primary"});
    // The file name is the account id itself, which is why ids are checked so strictly on
    // decoding.
    EXPECT_EQ(coordinator->cacheFile(workID),
              folder.path() / "support" / "calendar-cache" / (std::string(workID) + ".json"));
}

// Unreadable account data leaves no accounts and stays stored as it was. An
// id that is not a canonical UUID would name a file outside the cache
// folder, so it spoils the data as any other decoding error does.
TEST_F(CalendarCoordinatorTest, UndecodableAccountsLeaveNoneAndTheDataInPlace) {
    // The id "../../victim" would give support/calendar-cache/../../victim.json, which is this
    // very file.
    const std::filesystem::path victim = folder.path() / "victim.json";
    std::ofstream(victim) << "keep me";
    // name | stored text under "calendar.accounts"
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"not JSON", "[{"},
        {"an object", accountJSON(workID, "Work")},
        {"a missing label", R"([{"id":")" + std::string(workID) + R"(","provider":"google","calendarIDs":[]}])"},
        {"an unknown provider",
         R"([{"id":")" + std::string(workID) + R"(","provider":"icloud","label":"W","calendarIDs":[]}])"},
        {"an id leading out of the cache folder",
         "[" + accountJSON(workID, "Work") + "," + accountJSON("../../victim", "Victim") + "]"},
        {"a lower-case id", "[" + accountJSON("6f0c1a52-3b5e-4c8f-9d61-0a2b3c4d5e6f", "Work") + "]"},
    };
    for (const auto& [name, stored] : rows) {
        SCOPED_TRACE(name);
        try {
            // Text that is not JSON is refused here with a decoding error, so that row is stored
            // as a plain string instead. The other rows are valid JSON and reach the decoder as
            // data.
            defaults->setData(CalendarCoordinator::accountsKey, stored);
        } catch (const json::DecodingError&) {
            defaults->setString(CalendarCoordinator::accountsKey, stored);
        }
        // Read back from the defaults and not taken from the row, so that the comparison below is
        // between two readings of the same kind.
        const std::optional<std::string> before = defaults->data(CalendarCoordinator::accountsKey);
        auto coordinator = make();
        // One bad entry costs the whole list: in the row with the victim, the valid Work account
        // next to it is dropped as well.
        EXPECT_TRUE(coordinator->accounts().empty());
        EXPECT_FALSE(coordinator->hasAccounts());
        // A refresh must not touch the stored data either, nor make sources or look for
        // credentials on behalf of the dropped accounts.
        refreshed(*coordinator);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(secrets->operationCount(), 0) << "no keyring item is looked up";
        EXPECT_EQ(defaults->data(CalendarCoordinator::accountsKey), before);
        EXPECT_TRUE(std::filesystem::exists(victim));
    }
}

TEST_F(CalendarCoordinatorTest, AssignmentsPersistAndOnlyRealChangesAreAnnounced) {
    auto coordinator = make();
    // Titles are on by default, so nothing changes for listeners, but the key is now stored
    // explicitly.
    coordinator->setUseEventTitles(true); // equal: silent, yet written
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(defaults->boolean("calendar.useTitles"), true);
    coordinator->setUseEventTitles(false);
    EXPECT_EQ(changes, 1);
    coordinator->setAppleCalendarIDs({"x", "y"});
    // The same set in another order is no change. It is stored sorted, as x, y.
    coordinator->setAppleCalendarIDs({"y", "x"});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(defaults->stringArray("calendar.apple.selection"), (std::vector<std::string>{"x", "y"}));
    coordinator->setAppleEnabled(true);
    EXPECT_EQ(defaults->boolean("calendar.apple.enabled"), true);
    EXPECT_EQ(changes, 3);
}

// --- Start and refresh ----------------------------------------------------------------

TEST_F(CalendarCoordinatorTest, StartTwiceObservesOnceAndRefreshesOnce) {
    defaults->setBoolean("calendar.apple.enabled", true);
    auto coordinator = make();
    coordinator->start();
    coordinator->start();
    EXPECT_TRUE(coordinator->started());
    EXPECT_EQ(observers, 1);
    ASSERT_TRUE(processEventsUntil([&] { return system->stateReads == 1 && !coordinator->busy(); }));
    // A second refresh wrongly queued by the second start() would get its chance to run here,
    // before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(system->stateReads, 1);

    // A change in the calendar store, reported from another thread,
    // refreshes once more.
    std::thread([&] { storeChanged(); }).join();
    // The thread has been joined, so the callback returned without needing this event loop. The
    // refresh it asked for then shows up while events are processed here.
    ASSERT_TRUE(processEventsUntil([&] { return system->stateReads == 2 && !coordinator->busy(); }));
}

TEST_F(CalendarCoordinatorTest, CallersDuringARunShareItAndAScheduleAddsExactlyOneRun) {
    // name | scheduled during the run | runs in all
    const std::vector<std::tuple<const char*, int, int>> rows = {
        {"only waiters", 0, 1},
        {"waiters and two schedules", 2, 2},
    };
    for (const auto& [name, schedules, runs] : rows) {
        SCOPED_TRACE(name);
        // A new script per row sets the read counts back to zero and replaces the gate that the
        // last row left open.
        system = std::make_shared<SourceScript>();
        system->calendars = {{"home", "Home"}};
        system->events = {event("a", CalendarProvider::apple, "home", "2025-03-12T09:00:00Z", 30)};
        system->hold = std::make_shared<test::Gate>();
        system->entered = std::make_shared<test::Gate>();
        defaults->setBoolean("calendar.apple.enabled", true);
        auto coordinator = make();

        const std::shared_future<void> first = coordinator->refresh();
        // This wait processes no events, yet the fetch reaches the gate: the system calendar is
        // read on another thread, and refresh() returns while it is held there.
        ASSERT_TRUE(system->entered->wait());
        EXPECT_TRUE(coordinator->busy());
        std::vector<std::shared_future<void>> waiters;
        for (int caller = 0; caller < 3; ++caller) {
            // A caller that arrives during a run gets a future that ends with that run and does
            // not start a further one.
            waiters.push_back(coordinator->refresh());
        }
        for (int schedule = 0; schedule < schedules; ++schedule) {
            // Several schedules during one run collapse into a single run after it, so two of them
            // give two runs in all, not three.
            coordinator->scheduleRefresh();
        }
        for (const auto& waiter : waiters) {
            EXPECT_NE(waiter.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        }
        system->hold->open();
        wait(first);
        // No events are processed between the end of the first future and these checks, so the
        // waiters must be ready at the same moment, not after the scheduled run.
        for (const auto& waiter : waiters) {
            EXPECT_EQ(waiter.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        }
        // The gate is still open, so a scheduled second run passes it without help.
        ASSERT_TRUE(processEventsUntil([&] { return system->eventReads == runs && !coordinator->busy(); }));
        // Nothing more follows.
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(system->eventReads, runs);
        EXPECT_EQ(identities(coordinator->events()), std::vector<std::string>{"apple:home:a@Sync"});
    }
}

TEST_F(CalendarCoordinatorTest, TheWindowStartsTwoDaysBeforeLocalMidnightAndLastsSeventeenDays) {
    // zone | the moment of the refresh | expected start of the window
    struct Row {
        const char* zone;
        const char* now;
        const char* start;
    };
    // Each zone is tried just after and just before local midnight of one day, and both must give
    // the same start. For Berlin, 23:01 UTC on 11 March is 00:01 on the 12th; that day began at
    // 23:00 UTC on the 11th, and two days earlier is 23:00 UTC on the 9th. Los Angeles is seven
    // hours behind UTC on these dates.
    const std::vector<Row> rows = {
        {"Europe/Berlin", "2025-03-11T23:01:00Z", "2025-03-09T23:00:00Z"}, // 00:01 local
        {"Europe/Berlin", "2025-03-12T22:59:00Z", "2025-03-09T23:00:00Z"}, // 23:59 local
        {"America/Los_Angeles", "2025-03-12T07:01:00Z", "2025-03-10T07:00:00Z"},
        {"America/Los_Angeles", "2025-03-13T06:59:00Z", "2025-03-10T07:00:00Z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now);
        const auto [start, end] = CalendarCoordinator::refreshWindow(at(row.now), ZonedCalendar::gregorian(row.zone));
        EXPECT_EQ(start, at(row.start));
        // 17 days of 86,400 seconds are 1,468,800 seconds.
        EXPECT_EQ(end.secondsSince1970 - start.secondsSince1970, 1'468'800);
    }

    // What a source is asked for.
    zone = "America/Los_Angeles";
    // The same moment as the first Los Angeles row, so the source must be asked for 10 March 07:00
    // to 27 March 07:00 UTC.
    now = at("2025-03-12T07:01:00Z");
    defaults->setBoolean("calendar.apple.enabled", true);
    defaults->setStringArray("calendar.apple.selection", {"home"});
    auto coordinator = make();
    refreshed(*coordinator);
    ASSERT_EQ(system->windows.size(), 1u);
    EXPECT_EQ(system->windows[0].first, at("2025-03-10T07:00:00Z"));
    EXPECT_EQ(system->windows[0].second, at("2025-03-27T07:00:00Z"));
    // The stored selection is handed to the source, which does the narrowing to those calendars.
    EXPECT_EQ(system->askedCalendars[0], std::set<std::string>{"home"});
}

TEST_F(CalendarCoordinatorTest, TheFirstCollectedCopyOfAnEventWinsAndTheMergeIsSortedByStart) {
    defaults->setBoolean("calendar.apple.enabled", true);
    system->calendars = {{"home", "Home"}};
    // Given in the wrong order on purpose, so that the result shows the sorting.
    system->events = {event("late", CalendarProvider::apple, "home", "2025-03-12T15:00:00Z", 30, "System late"),
                      event("early", CalendarProvider::apple, "home", "2025-03-12T08:00:00Z", 30, "System early")};
    auto work = addAccount(workID, "Work");
    // The same id in two calendars makes two identities, so both events stay.
    work->events = {event("m", CalendarProvider::google, "primary", "2025-03-12T11:00:00Z", 30, "Work"),
                    event("m", CalendarProvider::google, "other", "2025-03-12T12:00:00Z", 30, "Other calendar")};
    auto home = addAccount(homeID, "Home");
    // Each of these repeats an identity collected before. An identity does not name the account,
    // so google:primary:m from Home equals the one from Work and loses to it, and the system
    // calendar, collected first, wins over the last one.
    home->events = {event("m", CalendarProvider::google, "primary", "2025-03-12T11:00:00Z", 30, "Home copy"),
                    event("late", CalendarProvider::apple, "home", "2025-03-12T15:00:00Z", 30, "Account copy")};
    storeAccounts();
    auto coordinator = make();
    refreshed(*coordinator);
    EXPECT_EQ(identities(coordinator->events()),
              (std::vector<std::string>{"apple:home:early@System early", "google:primary:m@Work",
                                        "google:other:m@Other calendar", "apple:home:late@System late"}));
    EXPECT_FALSE(coordinator->problem());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(madeCacheFiles[0], coordinator->cacheFile(workID));

    // Sources are made once and kept.
    refreshed(*coordinator);
    // A second refresh uses the sources of the first, so the count stays at one per account.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(coordinator->sources().size(), 2u);
    EXPECT_EQ(coordinator->availableCalendars().count(workID), 1u);
}

TEST_F(CalendarCoordinatorTest, EachAccountFailureSetsItsTextAndTheRunGoesOn) {
    // Taken from the error itself, so the expected text follows its wording.
    const std::string busy = CalendarServiceError(CalendarServiceError::Kind::rateLimited).description();
    // name | script of the failing account | expected state | problem | events kept
    struct Row {
        const char* name;
        std::function<void(SourceScript&)> script;
        CalendarAuthorization state;
        std::string problem;
        std::vector<std::string> events;
    };
    const std::vector<Row> rows = {
        {"no stored configuration",
         [this](SourceScript&) { keyring->deleteItem("config." + std::string(workID)); },
         CalendarAuthorization::reconnect,
         "Work: Calendar access expired or was revoked. Reconnect this account.",
         {}},
        {"a failing fetch serves the cache",
         [busy](SourceScript& script) {
             // A failed fetch is reported under the account's label, but the cached events still
             // count and the account stays authorized. A passing fault does not ask the user to
             // reconnect.
             script.eventFailure = busy;
             script.cached = {event("c", CalendarProvider::google, "primary", "2025-03-12T09:00:00Z", 30, "Cached")};
         },
         CalendarAuthorization::authorized,
         "Work: " + busy,
         {"google:primary:c@Cached"}},
        {"a synchronisation problem",
         [](SourceScript& script) { script.syncProblem = "Sync trouble."; },
         CalendarAuthorization::authorized,
         "Work: Sync trouble.",
         {"google:primary:w@Fetched"}},
        {"revoked after fetching",
         [](SourceScript& script) {
             script.syncProblem = "Sync trouble.";
             // Both a synchronisation problem and lost access are set. The text about access wins,
             // and the events already fetched are kept.
             script.state = CalendarAuthorization::reconnect;
         },
         CalendarAuthorization::reconnect,
         "Work: access expired or was revoked. Disconnect and reconnect this account.",
         {"google:primary:w@Fetched"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row may delete a keyring item, so each one starts with a fresh keyring. It must be
        // replaced before addAccount() writes to it and before the row's script runs, which
        // reaches it through the fixture.
        secrets = std::make_shared<MemorySecretStore>();
        keyring = std::make_shared<CalendarKeyringStore>(CalendarKeyringStore::defaultService, secrets);
        storedAccounts.clear();
        auto work = addAccount(workID, "Work");
        work->events = {event("w", CalendarProvider::google, "primary", "2025-03-12T10:00:00Z", 30, "Fetched")};
        auto home = addAccount(homeID, "Home");
        home->events = {event("h", CalendarProvider::google, "primary", "2025-03-12T12:00:00Z", 30, "Home")};
        storeAccounts();
        // Runs after the accounts are stored and before the coordinator is built, so a row can
        // change both the script and the keyring.
        row.script(*work);
        auto coordinator = make();
        refreshed(*coordinator);
        EXPECT_EQ(coordinator->authorizations().at(workID), row.state);
        EXPECT_EQ(coordinator->authorizations().at(homeID), CalendarAuthorization::authorized);
        // Home is refreshed after Work and succeeds, yet the text about Work stays: a later
        // success does not clear an earlier failure of the same run.
        EXPECT_EQ(coordinator->problem(), row.problem);
        std::vector<std::string> expected = row.events;
        // Home's event starts at 12:00, later than the events in the rows, so it comes last in the
        // sorted list.
        expected.push_back("google:primary:h@Home");
        EXPECT_EQ(identities(coordinator->events()), expected);
    }
}

TEST_F(CalendarCoordinatorTest, ALockedKeyringMarksEveryNewAccountForReconnection) {
    addAccount(workID, "Work");
    addAccount(homeID, "Home");
    storeAccounts();
    // Set once the configurations are written, since from here on the keyring fails.
    secrets->setFailure("locked");
    auto coordinator = make();
    refreshed(*coordinator);
    EXPECT_EQ(coordinator->authorizations().at(workID), CalendarAuthorization::reconnect);
    EXPECT_EQ(coordinator->authorizations().at(homeID), CalendarAuthorization::reconnect);
    // The last failure in list order stays.
    EXPECT_EQ(coordinator->problem(),
              "Home: Calendar credentials could not be read from the keyring (locked). Reconnect the account.");
    // Without a readable configuration no source is made, so no request can go out for the
    // account.
    EXPECT_EQ(made, 0);
}

TEST_F(CalendarCoordinatorTest, ARemovedSystemAccessGivesNoSystemEventsWhileAccountsRefresh) {
    defaults->setBoolean("calendar.apple.enabled", true);
    system->state = CalendarAuthorization::restricted;
    system->events = {event("a", CalendarProvider::apple, "home", "2025-03-12T09:00:00Z", 30)};
    auto work = addAccount(workID, "Work");
    work->events = {event("w", CalendarProvider::google, "primary", "2025-03-12T10:00:00Z", 30)};
    storeAccounts();
    auto coordinator = make();
    refreshed(*coordinator);
    EXPECT_EQ(coordinator->problem(), "System calendar access was removed. Use Retry access to reconnect.");
    EXPECT_EQ(coordinator->authorizations().at("apple"), CalendarAuthorization::restricted);
    EXPECT_EQ(identities(coordinator->events()), std::vector<std::string>{"google:primary:w@Sync"});
    // The script holds an event, but without access the source is not even asked for it.
    EXPECT_EQ(system->eventReads, 0);

    // A failing event fetch keeps the new calendar list and no events.
    system->state = CalendarAuthorization::authorized;
    system->calendars = {{"home", "Home"}};
    // The list succeeds and the event fetch after it fails, so the two results must be kept apart:
    // the list is replaced and no system events appear.
    system->eventFailure = "The calendar service stopped.";
    refreshed(*coordinator);
    EXPECT_EQ(coordinator->problem(), "The calendar service stopped.");
    EXPECT_EQ(coordinator->availableCalendars().at("apple"), system->calendars);
    EXPECT_EQ(identities(coordinator->events()), std::vector<std::string>{"google:primary:w@Sync"});

    // Nothing failing clears the problem.
    system->eventFailure.reset();
    refreshed(*coordinator);
    EXPECT_FALSE(coordinator->problem());
    EXPECT_EQ(coordinator->events().size(), 2u);

    // A fetch that left an invitation out says so and keeps its events.
    system->syncProblem = "The invitation \u201cStand-up\u201d was left out.";
    refreshed(*coordinator);
    EXPECT_EQ(coordinator->problem(), system->syncProblem);
    EXPECT_EQ(coordinator->events().size(), 2u);
}

// --- Events of a recording ------------------------------------------------------------

TEST_F(CalendarCoordinatorTest, EventsOverlappingARecordingExcludeTouchingAllDayAndDeclinedOnes) {
    Meeting meeting("Call", 0, {});
    meeting.startedAt = at("2025-03-12T10:00:00Z");
    Segment segment;
    // The recording lasts from 10:00:00 to 10:30:00.
    segment.duration = 1800;
    meeting.segments = {segment};
    auto allDay = event("all-day", CalendarProvider::apple, "c", "2025-03-12T00:00:00Z", 1440);
    allDay.allDay = true;
    auto declined = event("declined", CalendarProvider::apple, "c", "2025-03-12T10:00:00Z", 30);
    declined.declined = true;
    const std::vector<CalendarEvent> events = {
        event("ends-at-start", CalendarProvider::apple, "c", "2025-03-12T09:30:00Z", 30),
        event("starts-at-end", CalendarProvider::apple, "c", "2025-03-12T10:30:00Z", 30),
        event("inside", CalendarProvider::apple, "c", "2025-03-12T10:10:00Z", 5),
        event("around", CalendarProvider::apple, "c", "2025-03-12T09:00:00Z", 120),
        event("overlaps-end", CalendarProvider::apple, "c", "2025-03-12T10:29:00Z", 30),
        allDay,
        declined,
    };
    // Touching is not overlapping: an event ending at 10:00 and one starting at 10:30 are left
    // out. The input order is kept and not sorted, so the one from 10:10 stays ahead of the one
    // from 09:00.
    EXPECT_EQ(identities(CalendarCoordinator::overlapping(events, meeting)),
              (std::vector<std::string>{"apple:c:inside@Sync", "apple:c:around@Sync", "apple:c:overlaps-end@Sync"}));

    // Without segments the recording spans one second.
    meeting.segments.clear();
    // The recording now covers 10:00:00 to 10:00:01. The first event lasts 3600.5 seconds and ends
    // half a second into it; the second starts exactly at its end and is left out.
    const std::vector<CalendarEvent> short_ = {
        event("in-the-second", CalendarProvider::apple, "c", "2025-03-12T09:00:00Z", 60.0 + 0.5 / 60),
        event("after-the-second", CalendarProvider::apple, "c", "2025-03-12T10:00:01Z", 30),
    };
    EXPECT_EQ(identities(CalendarCoordinator::overlapping(short_, meeting)),
              std::vector<std::string>{"apple:c:in-the-second@Sync"});
}

// --- The system calendar switch -------------------------------------------------------

TEST_F(CalendarCoordinatorTest, EnablingSelectsEveryCalendarOnFirstUseOnly) {
    // name | selection stored before | selection after
    const std::vector<std::tuple<const char*, std::optional<std::vector<std::string>>, std::set<std::string>>> rows =
        {
            {"first use", std::nullopt, {"home", "work"}},
            {"an empty stored selection", std::vector<std::string>{}, {}},
            {"a stored selection", std::vector<std::string>{"work"}, {"work"}},
        };
    for (const auto& [name, stored, expected] : rows) {
        SCOPED_TRACE(name);
        std::filesystem::remove(defaults->file());
        // A missing key and a stored empty list are different cases. The first means that nothing
        // was ever chosen and selects all calendars; the second is a choice of none and is
        // respected.
        if (stored) {
            defaults->setStringArray("calendar.apple.selection", *stored);
        }
        system = std::make_shared<SourceScript>();
        // Access is not there yet, so the switch has to request it, and the script then grants it.
        system->state = CalendarAuthorization::restricted;
        system->calendars = {{"home", "Home"}, {"work", "Work"}};
        system->events = {event("a", CalendarProvider::apple, "home", "2025-03-12T09:00:00Z", 30)};
        auto coordinator = make();
        coordinator->enableAppleCalendar();
        // The flag is set before the call returns, and that is what makes the second call below
        // have no effect.
        EXPECT_TRUE(coordinator->connecting());
        coordinator->enableAppleCalendar(); // refused while connecting
        ASSERT_TRUE(processEventsUntil([&] { return !coordinator->connecting(); }));
        EXPECT_EQ(system->requests, 1);
        EXPECT_TRUE(coordinator->appleEnabled());
        EXPECT_EQ(defaults->boolean("calendar.apple.enabled"), true);
        EXPECT_EQ(coordinator->appleCalendarIDs(), expected);
        EXPECT_EQ(coordinator->authorizations().at("apple"), CalendarAuthorization::authorized);
        // The fetch has happened by the time `connecting` falls, without a further wait, and this
        // is so even when no calendar is selected.
        EXPECT_EQ(system->eventReads, 1) << "the switch ends with a refresh";
        EXPECT_FALSE(coordinator->problem());
    }
}

TEST_F(CalendarCoordinatorTest, EnablingThatFailsSaysWhy) {
    // name | script | problem | system calendar on afterwards
    struct Row {
        const char* name;
        std::function<void(SourceScript&)> script;
        std::string problem;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {"the request throws", [](SourceScript& s) { s.requestFailure = "The bus went away."; },
         "The bus went away.", false},
        {"the service cannot start",
         [](SourceScript& s) { s.granted = CalendarAuthorization::restricted; },
         "Calendar access is unavailable. Install or start the desktop calendar service (evolution-data-server), "
         "then choose Retry access.",
         false},
        {"the list fails after access", [](SourceScript& s) { s.listFailure = "No registry."; }, "No registry.",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(defaults->file());
        system = std::make_shared<SourceScript>();
        row.script(*system);
        auto coordinator = make();
        coordinator->enableAppleCalendar();
        ASSERT_TRUE(processEventsUntil([&] { return !coordinator->connecting(); }));
        EXPECT_EQ(coordinator->problem(), row.problem);
        // The last row ends switched on: access was granted, and a list that fails afterwards does
        // not take that back.
        EXPECT_EQ(coordinator->appleEnabled(), row.enabled);
        EXPECT_EQ(system->eventReads, 0) << "no refresh follows";
        // Not writing a selection matters in the last row: the next attempt still counts as the
        // first use and can select every calendar.
        EXPECT_FALSE(defaults->contains("calendar.apple.selection"));
    }
}

TEST_F(CalendarCoordinatorTest, DisablingDropsSystemEventsUnlessARefreshRuns) {
    defaults->setBoolean("calendar.apple.enabled", true);
    defaults->setStringArray("calendar.apple.selection", {"home"});
    system->calendars = {{"home", "Home"}};
    system->events = {event("a", CalendarProvider::apple, "home", "2025-03-12T09:00:00Z", 30)};
    auto work = addAccount(workID, "Work");
    work->events = {event("w", CalendarProvider::google, "primary", "2025-03-12T10:00:00Z", 30)};
    storeAccounts();
    auto coordinator = make();
    refreshed(*coordinator);
    ASSERT_EQ(coordinator->events().size(), 2u);

    // Holds the second refresh inside the system fetch, so that the switch is used while the
    // coordinator is busy.
    system->hold = std::make_shared<test::Gate>();
    system->entered = std::make_shared<test::Gate>();
    const std::shared_future<void> running = coordinator->refresh();
    ASSERT_TRUE(system->entered->wait());
    coordinator->disableAppleCalendar();
    EXPECT_TRUE(coordinator->appleEnabled()) << "refused during a refresh";
    system->hold->open();
    wait(running);

    // A problem left over from earlier must go when the system calendar is switched off.
    coordinator->setProblem("Old trouble.");
    coordinator->disableAppleCalendar();
    EXPECT_FALSE(coordinator->appleEnabled());
    EXPECT_EQ(defaults->boolean("calendar.apple.enabled"), false);
    // Checked without another refresh: the system's events are taken out of the merged list and
    // the account's event stays.
    EXPECT_EQ(identities(coordinator->events()), std::vector<std::string>{"google:primary:w@Sync"});
    EXPECT_FALSE(coordinator->problem());
    // The selection and the calendar list survive, so switching on again finds the earlier choice.
    EXPECT_EQ(coordinator->appleCalendarIDs(), std::set<std::string>{"home"});
    EXPECT_EQ(coordinator->availableCalendars().count("apple"), 1u);
}

TEST_F(CalendarCoordinatorTest, SelectionChangesPersistAndScheduleARefresh) {
    addAccount(workID, "Work");
    storeAccounts();
    auto coordinator = make();
    // source key | calendar | selected | system selection after | account's calendars after
    struct Row {
        const char* source;
        const char* calendar;
        bool selected;
        std::set<std::string> system;
        std::set<std::string> account;
    };
    // The rows build on each other, each starting from the selections the one before left. An
    // unknown source changes neither selection, yet a refresh still follows.
    const std::vector<Row> rows = {
        {"apple", "home", true, {"home"}, {"primary"}},
        {workID, "team", true, {"home"}, {"primary", "team"}},
        {workID, "primary", false, {"home"}, {"team"}},
        {"unknown", "x", true, {"home"}, {"team"}},
        {"apple", "home", false, {}, {"team"}},
    };
    const std::shared_ptr<SourceScript> work = accounts.at(workID);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " " + row.calendar);
        // Refreshes are counted on the account's script, because the system calendar is switched
        // off here and its events are not read.
        const int before = work->eventReads;
        coordinator->setCalendarSelection(row.calendar, row.source, row.selected);
        ASSERT_TRUE(processEventsUntil([&] { return work->eventReads == before + 1 && !coordinator->busy(); }))
            << "one refresh each";
        EXPECT_EQ(coordinator->appleCalendarIDs(), row.system);
        ASSERT_EQ(coordinator->accounts().size(), 1u);
        EXPECT_EQ(coordinator->accounts()[0].calendarIDs, row.account);
        // Decoded from the defaults, so this checks what a new coordinator would find and not just
        // the list in memory.
        const auto stored = CalendarAccount::decodeList(defaults->data("calendar.accounts").value_or(""));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->at(0).calendarIDs, row.account);
        // After the last row an empty list is stored and the key is not removed, so a later
        // switch-on does not take it for the first use.
        EXPECT_EQ(defaults->stringArray("calendar.apple.selection"),
                  std::vector<std::string>(row.system.begin(), row.system.end()));
    }
}

TEST_F(CalendarCoordinatorTest, EndingADisconnectionRunsTheRefreshAskedForMeanwhile) {
    auto work = addAccount(workID, "Work");
    storeAccounts();
    auto coordinator = make();
    coordinator->setBusy(true); // a disconnection holds the coordinator
    const std::shared_future<void> waiting = coordinator->refresh();
    // Gives a refresh that wrongly ignored the busy flag the chance to run before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(work->eventReads, 0);
    // Clears the flag and starts the refresh that was asked for meanwhile. The future handed out
    // before belongs to that run, so its holder need not ask again.
    coordinator->endBusy();
    wait(waiting);
    EXPECT_EQ(work->eventReads, 1);
}

TEST_F(CalendarCoordinatorTest, ACoordinatorWithoutAnAccountSourceMakerIsNotBuilt) {
    // Stored accounts it could never refresh are what the maker's absence
    // would hide.
    addAccount(workID, "Work");
    storeAccounts();
    // The keyring is supplied, so that the missing maker and not a missing keyring is what the
    // constructor refuses.
    CalendarCoordinator::Options options;
    options.keyring = keyring;
    try {
        CalendarCoordinator(folder.path() / "support", defaults,
                            std::make_shared<ScriptedSystemCalendar>(CalendarProvider::apple, system),
                            std::move(options));
        ADD_FAILURE() << "built without an account source maker";
    } catch (const std::invalid_argument& error) {
        // The message must name the option that is missing; the rest of its wording is left free.
        EXPECT_THAT(error.what(), testing::HasSubstr("makeAccountSource"));
    }
}

} // namespace
} // namespace mirvak
