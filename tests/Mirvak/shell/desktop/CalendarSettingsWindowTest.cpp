// The Calendars tab of the settings window in the real application, over
// the desktop's calendar service with two local calendars: opened with
// Ctrl+, and used through the accessibility bus and the mouse; the stored
// settings are checked after each step and each state is photographed.
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/PrivateCalendarService.h"
#include "tests/support/StoppedProcess.h"
#include "tests/support/app/FakeMeetingWindow.h"
#include "tests/support/app/StatusNotifierWatcher.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fstream>
#include <vector>
#include <iterator>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>

namespace mirvak {
namespace {

using test::processEventsUntil;
using test::readFile;
using test::writeFile;

class CalendarSettingsWindowTest : public test::DesktopApplicationFixture {
protected:
    nlohmann::json defaults() const {
        std::ifstream file(defaultsFile());
        std::stringstream text;
        text << file.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }
    // Adds iCalendar events to a calendar of the service.
    void addEvents(const std::string& uid, const std::string& icalendar) const {
        ChildProcess::Options options;
        options.executable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/eds-calendar";
        options.arguments = {"add", uid};
        options.environment = environment();
        const auto added = ChildProcess::run(options, icalendar);
        EXPECT_TRUE(added.status.succeeded()) << added.standardError;
    }
    // The seeded settings with the system calendar on, `uid` selected.
    void useSystemCalendar(const std::string& uid) const {
        nlohmann::json stored = nlohmann::json::parse(readFile(defaultsFile()));
        stored["calendar.apple.enabled"] = true;
        stored["calendar.apple.selection"] = nlohmann::json::array({uid});
        writeFile(defaultsFile(), stored.dump(2));
    }
    // The application as the handler of mirvak: links in the test's home.
    void registerLinks() const {
        const std::filesystem::path applications = home.path() / ".local/share/applications";
        std::filesystem::create_directories(applications);
        std::filesystem::copy_file(std::filesystem::path(MIRVAK_BINARY_DIR) / "Mirvak/local.mirvak.Recorder.desktop",
                                   applications / "local.mirvak.Recorder.desktop");
        bool registered = false;
        runTool("update-desktop-database", {applications.string()}, &registered);
        ASSERT_TRUE(registered);
        runTool("xdg-mime", {"default", "local.mirvak.Recorder.desktop", "x-scheme-handler/mirvak"}, &registered);
        ASSERT_TRUE(registered);
    }
    static std::string icalendarTime(Date date) {
        const std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970);
        std::tm utc{};
        ::gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
        return text;
    }
    // A calendar of one event from `start` to `end`, stamped at `start`.
    static std::string oneEvent(const std::string& uid, double start, double end, const std::string& summary) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
               "\r\nDTSTAMP:" + icalendarTime(Date{start}) + "\r\nDTSTART:" + icalendarTime(Date{start}) +
               "\r\nDTEND:" + icalendarTime(Date{end}) + "\r\nSUMMARY:" + summary +
               "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    // Settings → Calendars from the started application's main window, as
    // the user opens it: Ctrl+comma, then the pane's tab.
    void openCalendarsPane() {
        const std::vector<std::string> main = waitForWindow("Meetings");
        ASSERT_EQ(main.size(), 1u);
        runTool("xdotool", {"windowactivate", "--sync", main.front(), "key", "--clearmodifiers", "ctrl+comma"});
        ASSERT_EQ(waitForWindow("Settings").size(), 1u);
        ASSERT_TRUE(click("page tab", "Calendars"));
    }
    // A finished meeting of `seconds` from `start` in the library, which a
    // first start of the application made; its folder.
    std::filesystem::path addFinishedMeeting(const std::string& title, double start, double seconds) const {
        Meeting meeting(title, 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{start};
        meeting.state = SessionState::finalized;
        Segment segment;
        segment.id = "S0";
        segment.sourceID = "microphone";
        segment.file = "segment-0.mov";
        segment.duration = seconds;
        meeting.segments.push_back(segment);
        return Archive(home.path() / "Videos/Mirvak").create(meeting);
    }
    // An event of the calendar that repeats every second, one second long,
    // from three days before `start`.
    void addEverySecond(const std::string& uid, double start) const {
        addEvents(uid, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak tests//EN\r\nBEGIN:VEVENT\r\n"
                       "UID:every-second@example.com\r\nDTSTAMP:" +
                           icalendarTime(Date{start}) + "\r\nDTSTART:" + icalendarTime(Date{start - 3 * 86'400}) +
                           "\r\nDURATION:PT1S\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Every second\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    // Series of every second and of every minute, `copies` of each, from a
    // minute before `start`, each with an organiser and `invitees` people
    // invited.
    void addCrowdedSeries(const std::string& uid, double start, int copies, int invitees) const {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak tests//EN\r\n";
        for (int copy = 0; copy < copies; ++copy) {
            for (const std::string frequency : {"SECONDLY", "MINUTELY"}) {
                text += "BEGIN:VEVENT\r\nUID:" + frequency + "-" + std::to_string(copy) +
                        "@example.com\r\nDTSTAMP:" + icalendarTime(Date{start}) +
                        "\r\nDTSTART:" + icalendarTime(Date{start - 60}) + "\r\nDURATION:PT1S\r\nRRULE:FREQ=" +
                        frequency + "\r\nSUMMARY:Every " + (frequency == "SECONDLY" ? "second" : "minute") +
                        "\r\nORGANIZER;CN=Ann Lee:mailto:ann@example.com\r\n";
                for (int person = 0; person < invitees; ++person) {
                    const std::string number = std::to_string(copy) + "-" + std::to_string(person);
                    text += "ATTENDEE;CN=Person " + number + ";PARTSTAT=NEEDS-ACTION:mailto:person-" + number +
                            "@example.com\r\n";
                }
                text += "END:VEVENT\r\n";
            }
        }
        addEvents(uid, text + "END:VCALENDAR\r\n");
    }
    // Whether the tray menu of the application's item at `item` offers the
    // brief of one of `titles`, looking for up to two minutes; `last`
    // tells what the item answered last (the replies and the menu's labels).
    static bool trayOffersBrief(QDBusConnection& connection, const QString& item, const std::vector<QString>& titles,
                                std::string* last = nullptr) {
        return processEventsUntil(
            [&] {
                QDBusMessage get = QDBusMessage::createMethodCall(item, "/StatusNotifierItem",
                                                                  "org.freedesktop.DBus.Properties", "Get");
                get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
                const QDBusMessage menuPath = test::callAndWait(connection, get);
                if (last) {
                    *last = "menu path reply " + std::to_string(menuPath.type()) + " " +
                            menuPath.errorMessage().toStdString();
                }
                if (menuPath.type() != QDBusMessage::ReplyMessage || menuPath.arguments().isEmpty()) {
                    return false;
                }
                const QString path =
                    menuPath.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
                QDBusMessage layout = QDBusMessage::createMethodCall(item, path, "com.canonical.dbusmenu", "GetLayout");
                layout << 0 << -1 << QStringList{};
                const QDBusMessage reply = test::callAndWait(connection, layout);
                if (last) {
                    *last += "; layout reply " + std::to_string(reply.type()) + " " +
                             reply.errorMessage().toStdString();
                    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= 2) {
                        *last += " " + test::menuLabels(reply.arguments().at(1).value<QDBusArgument>());
                    }
                }
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
                    return false;
                }
                return std::any_of(titles.begin(), titles.end(), [&](const QString& title) {
                    return test::findMenuItem(reply.arguments().at(1).value<QDBusArgument>(),
                                              "Brief for " + title + "\u2026") != 0;
                });
            },
            std::chrono::seconds(120));
    }
    // Whether "calendar.apple.selection" holds the calendar.
    bool selected(const std::string& uid) const {
        const nlohmann::json stored = defaults();
        if (!stored.is_object() || !stored.contains("calendar.apple.selection")) {
            return false;
        }
        const nlohmann::json& selection = stored["calendar.apple.selection"];
        return std::find(selection.begin(), selection.end(), uid) != selection.end();
    }
    // A local calendar of the desktop's calendar service on the test's bus.
    std::string createCalendar(const std::string& title) const {
        bool succeeded = false;
        std::string uid =
            runTool((std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/eds-calendar").string(), {"create", title},
                    &succeeded);
        EXPECT_TRUE(succeeded) << "eds-calendar create " << title;
        while (!uid.empty() && (uid.back() == '\n' || uid.back() == '\r')) {
            uid.pop_back();
        }
        return uid;
    }
};

TEST_F(CalendarSettingsWindowTest, TheSystemCalendarsAreChosenAndACancelledConnectionAddsNothing) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const std::string work = createCalendar("Work");
    const std::string team = createCalendar("Team");
    ASSERT_FALSE(work.empty());
    ASSERT_FALSE(team.empty());

    auto application = startApplication();
    ASSERT_NO_FATAL_FAILURE(openCalendarsPane());
    ASSERT_TRUE(located("label", "Calendars on this computer", 30));
    screenshot("calendar-window-tab.png");

    ASSERT_TRUE(click("push button", "Connect System Calendar"));
    ASSERT_TRUE(located("check box", "Work", 30));
    ASSERT_TRUE(located("check box", "Team", 30));
    // Every calendar is selected on first use (the service may list its
    // own besides the test's).
    ASSERT_TRUE(processEventsUntil([&] { return selected(work) && selected(team); }));
    // Connected, the row offers what setup's button does, in its words:
    // there is no access to retry.
    EXPECT_TRUE(located("push button", "Refresh calendars on this computer", 10));
    EXPECT_FALSE(located("push button", "Retry access", 1));
    screenshot("calendar-window-system.png");

    // One switch off: the selection keeps the other calendar.
    ASSERT_TRUE(click("check box", "Work"));
    ASSERT_TRUE(processEventsUntil([&] { return !selected(work); }));
    EXPECT_TRUE(selected(team));
    EXPECT_EQ(defaults().value("calendar.apple.enabled", false), true);
    screenshot("calendar-window-one-off.png");

    // The connection sheet, left with Escape: no account is added.
    ASSERT_TRUE(click("push button", "Connect another account\u2026 Google"));
    const std::vector<std::string> sheet = waitForWindow("Connect Google Calendar");
    ASSERT_EQ(sheet.size(), 1u);
    screenshot("calendar-window-connection-sheet.png");
    runTool("xdotool", {"windowactivate", "--sync", sheet.front(), "key", "--clearmodifiers", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return windowsNamed("Connect Google Calendar").empty(); }));
    const nlohmann::json stored = defaults();
    EXPECT_TRUE(!stored.contains("calendar.accounts") || stored["calendar.accounts"].empty() ||
                stored["calendar.accounts"] == "[]")
        << stored.dump();
    screenshot("calendar-window-after-escape.png");
    endWith(*application, SIGTERM);
}

TEST_F(CalendarSettingsWindowTest, AFinishedMeetingIsLinkedToItsOverlappingEventAndUnlinked) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const std::filesystem::path library = home.path() / "Videos/Mirvak";
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library.string()));
        endWith(*first, SIGTERM);
    }
    // A finished meeting of half an hour that began an hour ago, and an
    // event of the system calendar inside it.
    const double start = std::floor(Date::now().secondsSince1970) - 3600;
    Meeting meeting("Weekly sync", 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{start};
    meeting.state = SessionState::finalized;
    Segment segment;
    segment.id = "S0";
    segment.sourceID = "microphone";
    segment.file = "segment-0.mov";
    segment.duration = 1800;
    meeting.segments.push_back(segment);
    const std::filesystem::path folder = Archive(library).create(meeting);
    const std::string work = createCalendar("Work");
    addEvents(work, oneEvent("launch-review@example.com", start + 600, start + 1200, "Launch review"));
    useSystemCalendar(work);
    registerLinks();

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at"));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    bool opened = false;
    runTool("xdg-open", {"mirvak://meeting/" + Archive::read(folder).id()}, &opened);
    ASSERT_TRUE(opened);
    const std::vector<std::string> windows = waitForWindow("Weekly sync");
    ASSERT_EQ(windows.size(), 1u);
    runTool("xdotool", {"windowsize", "--sync", windows.front(), "1500", "1040"});
    ASSERT_TRUE(located("push button", "Link calendar event\u2026", 30));
    screenshot("calendar-review-window-offer.png");

    ASSERT_TRUE(click("push button", "Link calendar event\u2026"));
    ASSERT_EQ(waitForWindow("Choose calendar event").size(), 1u);
    screenshot("calendar-review-window-chooser.png");
    ASSERT_TRUE(click("push button", "Launch review"));
    ASSERT_TRUE(processEventsUntil([&] {
        const nlohmann::json stored = nlohmann::json::parse(readFile(folder / "manifest.json"), nullptr, false);
        return stored.is_object() && stored.contains("calendarEvent") &&
               stored["calendarEvent"].value("title", "") == "Launch review";
    }));
    nlohmann::json stored = nlohmann::json::parse(readFile(folder / "manifest.json"));
    EXPECT_EQ(stored["calendarLinkReviewed"], true);
    EXPECT_EQ(stored["title"], "Weekly sync");
    ASSERT_TRUE(located("push button", "Unlink event", 30));
    screenshot("calendar-review-window-linked.png");

    ASSERT_TRUE(click("push button", "Unlink event"));
    ASSERT_TRUE(processEventsUntil([&] {
        const nlohmann::json now = nlohmann::json::parse(readFile(folder / "manifest.json"), nullptr, false);
        return now.is_object() && !now.contains("calendarEvent");
    }));
    stored = nlohmann::json::parse(readFile(folder / "manifest.json"));
    EXPECT_EQ(stored["calendarLinkReviewed"], true);
    ASSERT_TRUE(located("push button", "Link calendar event\u2026", 30));
    screenshot("calendar-review-window-unlinked.png");
    endWith(*application, SIGTERM);
}

// An event that repeats every second in an enabled calendar: the
// refresh ends with its earliest occurrences in the window, up to the
// bound, which the review offers to link to a meeting among them and not
// to one after them; the application then quits at once.
TEST_F(CalendarSettingsWindowTest, AnEventOfEverySecondOffersItsOccurrencesUpToTheBound) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at"));
        endWith(*first, SIGTERM);
    }
    const double windowStart = CalendarCoordinator::refreshWindow(Date::now(), ZonedCalendar::current())
                                   .first.secondsSince1970;
    const std::filesystem::path within = addFinishedMeeting("Within the bound", windowStart + 100, 60);
    const double pastTheBound = windowStart + 2.0 * EvolutionCalendarSource::maximumOccurrencesPerSeries;
    const std::filesystem::path past = addFinishedMeeting("Past the bound", pastTheBound, 60);
    const std::string work = createCalendar("Work");
    addEverySecond(work, windowStart);
    useSystemCalendar(work);
    registerLinks();

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at"));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    bool opened = false;
    runTool("xdg-open", {"mirvak://meeting/" + Archive::read(within).id()}, &opened);
    ASSERT_TRUE(opened);
    const std::vector<std::string> windows = waitForWindow("Within the bound");
    ASSERT_EQ(windows.size(), 1u);
    runTool("xdotool", {"windowsize", "--sync", windows.front(), "1500", "1040"});
    ASSERT_TRUE(located("push button", "Link calendar event\u2026", 60));
    ASSERT_TRUE(click("push button", "Link calendar event\u2026"));
    ASSERT_EQ(waitForWindow("Choose calendar event").size(), 1u);
    EXPECT_TRUE(located("push button", "Every second", 30));
    screenshot("calendar-every-second-chooser.png");
    runTool("xdotool", {"key", "--clearmodifiers", "Escape"});

    runTool("xdg-open", {"mirvak://meeting/" + Archive::read(past).id()}, &opened);
    ASSERT_EQ(waitForWindow("Past the bound").size(), 1u);
    // The events were read before this window opened; none overlaps it.
    EXPECT_FALSE(located("push button", "Link calendar event\u2026", 5));
    screenshot("calendar-every-second-past-the-bound.png");
    EXPECT_TRUE(endsAfterTerm(*application));
}

// Invitations that repeat every second and every minute on 30 February,
// beside a meeting later today, in the calendar the application reads: the
// Calendars tab names both invitations as left out and shows the meeting
// as the next one, an intent answers at once, and the application quits at
// once on SIGTERM (the calendar's thread is not held by either rule).
TEST_F(CalendarSettingsWindowTest, InvitationsThatNeverOccurAreNamedAndTheOtherEventsListed) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const double now = std::floor(Date::now().secondsSince1970);
    const std::string work = createCalendar("Work");
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak tests//EN\r\n";
    for (const std::string frequency : {"SECONDLY", "MINUTELY"}) {
        text += "BEGIN:VEVENT\r\nUID:" + frequency + "@example.com\r\nDTSTAMP:" + icalendarTime(Date{now}) +
                "\r\nDTSTART:" + icalendarTime(Date{now - 3 * 86'400}) + "\r\nDURATION:PT1S\r\nRRULE:FREQ=" +
                frequency + ";BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:" + frequency + " on 30 February\r\nEND:VEVENT\r\n";
    }
    text += "BEGIN:VEVENT\r\nUID:review@example.com\r\nDTSTAMP:" + icalendarTime(Date{now}) +
            "\r\nDTSTART:" + icalendarTime(Date{now + 600}) + "\r\nDTEND:" + icalendarTime(Date{now + 4200}) +
            "\r\nSUMMARY:Design review\r\nEND:VEVENT\r\n";
    addEvents(work, text + "END:VCALENDAR\r\n");
    useSystemCalendar(work);

    auto application = startApplication();
    ASSERT_NO_FATAL_FAILURE(openCalendarsPane());
    EXPECT_TRUE(located("label",
                        "The repeat rules of the invitations \u201cMINUTELY on 30 February\u201d, "
                        "\u201cSECONDLY on 30 February\u201d were left out: they name times that never occur.",
                        60));
    EXPECT_TRUE(located("label", "Design review", 30));
    screenshot("calendar-window-left-out-invitations.png");
    EXPECT_TRUE(intentAnswers({"recorder-status"}, "Mirvak is idle."));
    EXPECT_TRUE(endsAfterTerm(*application));
}

// Twenty invitations anyone can send, daily from 1900 with a COUNT of
// 60,000 (stepped from 1900: 46,000 steps each), whose UIDs come before the
// user's own weekly meeting and daily stand-up: the Calendars tab shows the
// stand-up as the next meeting and names only invitations as left out,
// those that came after the calendar's shared steps ran out.
TEST_F(CalendarSettingsWindowTest, CostlyInvitationsLeaveTheUsersOwnSeriesListed) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const double now = std::floor(Date::now().secondsSince1970);
    constexpr double day = 86'400;
    const std::string work = createCalendar("Work");
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak tests//EN\r\n";
    auto add = [&](const std::string& uid, const std::string& summary, double start, const std::string& rule) {
        text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:" + icalendarTime(Date{now}) +
                "\r\nDTSTART:" + icalendarTime(Date{start}) + "\r\nDTEND:" + icalendarTime(Date{start + 900}) +
                "\r\nSUMMARY:" + summary + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
    };
    // Six hours from now each day; 1900-01-01T00:00:00Z is -2,208,988,800.
    const double invitationStart = -2'208'988'800 + std::fmod(now + 6 * 3600, day);
    for (int index = 0; index < 20; ++index) {
        add("0-invitation-" + std::to_string(100 + index), "Invitation " + std::to_string(index), invitationStart,
            "FREQ=DAILY;COUNT=60000");
    }
    add("weekly-team-sync", "Weekly team sync", now - 365 * day + 3 * 3600, "FREQ=WEEKLY");
    add("daily-stand-up", "Daily stand-up", now - 365 * day + 600, "FREQ=DAILY");
    addEvents(work, text + "END:VCALENDAR\r\n");
    useSystemCalendar(work);

    auto application = startApplication();
    ASSERT_NO_FATAL_FAILURE(openCalendarsPane());
    EXPECT_TRUE(located("label",
                        "The invitations \u201cInvitation 13\u201d, \u201cInvitation 14\u201d, "
                        "\u201cInvitation 15\u201d and *",
                        60));
    EXPECT_TRUE(located("label", "Daily stand-up", 30));
    screenshot("calendar-window-costly-invitations.png");
    EXPECT_TRUE(endsAfterTerm(*application));
}

// The calendar service ends (a crash, or an update that restarts it) while
// the application shows the Calendars tab, and a meeting sooner than the
// next one is added once the service is back: the tab shows it as the next
// meeting without a note, with no restart of the application.
TEST_F(CalendarSettingsWindowTest, AMeetingAddedAfterTheCalendarServiceRestartsIsListed) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const double now = std::floor(Date::now().secondsSince1970);
    const std::string work = createCalendar("Work");
    addEvents(work, oneEvent("review@example.com", now + 3600, now + 7200, "Design review"));
    useSystemCalendar(work);

    auto application = startApplication();
    ASSERT_NO_FATAL_FAILURE(openCalendarsPane());
    ASSERT_TRUE(located("label", "Design review", 60));
    // The factory of the calendars and the processes it started.
    const pid_t factory = test::busNameOwner(test::PrivateCalendarService::calendarBusName, environment());
    ASSERT_GT(factory, 0);
    std::vector<pid_t> processes{factory};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int parent = 0;
        if (stat.rfind(')') != std::string::npos &&
            std::sscanf(stat.c_str() + stat.rfind(')') + 1, " %*c %d", &parent) == 1 && parent == factory) {
            processes.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    for (const pid_t pid : processes) {
        ::kill(pid, SIGKILL);
    }
    ASSERT_TRUE(test::eventually([&] { return test::busNameOwner(test::PrivateCalendarService::calendarBusName,
                                                                 environment()) != factory; }));
    // Adding starts the service anew.
    addEvents(work, oneEvent("standup@example.com", now + 600, now + 1500, "Stand-up after the restart"));
    EXPECT_TRUE(located("label", "Stand-up after the restart", 60));
    EXPECT_FALSE(located("label", "The system calendar*", 1));
    screenshot("calendar-window-after-service-restart.png");
    EXPECT_TRUE(endsAfterTerm(*application));
}

// Two chosen calendars, one of which the calendar service keeps busy (its
// file, written before the service opens it, holds a rule of two billion
// seconds from year 1): once the source's bound has passed, the Calendars
// tab names that calendar and shows the other's meeting as the next one.
TEST_F(CalendarSettingsWindowTest, ACalendarTheServiceDoesNotAnswerIsNamedWhileTheOtherIsListed) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const double now = std::floor(Date::now().secondsSince1970);
    const std::string work = createCalendar("Work");
    addEvents(work, oneEvent("review@example.com", now + 600, now + 4200, "Design review"));
    const std::string stalled = createCalendar("Stalled");
    const std::filesystem::path file = home.path() / ".local/share/evolution/calendar" / stalled / "calendar.ics";
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirvak tests//EN\r\nBEGIN:VEVENT\r\n"
                    "UID:busy@example.com\r\nDTSTAMP:20250301T000000Z\r\nDTSTART:00010101T000000Z\r\n"
                    "DURATION:PT1S\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000;BYMONTH=2;BYMONTHDAY=29\r\n"
                    "SUMMARY:busy\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    nlohmann::json stored = nlohmann::json::parse(readFile(defaultsFile()));
    stored["calendar.apple.enabled"] = true;
    stored["calendar.apple.selection"] = nlohmann::json::array({work, stalled});
    writeFile(defaultsFile(), stored.dump(2));

    auto application = startApplication();
    ASSERT_NO_FATAL_FAILURE(openCalendarsPane());
    // Only the read of the calendars' events waits for the bound, once:
    // listing them does not (the benchmark beside a silent calendar shows
    // it). The wait here leaves room for a slow machine's start.
    const int bound = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(EvolutionCalendarSource::defaultAnswerBound).count());
    EXPECT_TRUE(located("label", "The system calendar \u201cStalled\u201d does not answer.", 2 * bound + 60));
    EXPECT_TRUE(located("label", "Design review", 30));
    screenshot("calendar-window-calendar-not-answering.png");
    EXPECT_TRUE(endsAfterTerm(*application));
}

// Invitations of a thousand people that repeat every second and every
// minute, from a minute ago, once and three times over: once the tray
// offers the brief of one of them (the events are read), a recording
// starts, tells its status and stops, each answering at once, and the
// application quits at once on SIGTERM.
TEST_F(CalendarSettingsWindowTest, CrowdedInvitationsOfEverySecondAndMinuteLeaveRecordingAndQuittingPrompt) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "crowded-tray-host");
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(connection));
    test::FakeMeetingWindow meeting(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(meeting.ready());
    const std::vector<std::string> window = waitForWindow("Zoom Meeting");
    ASSERT_EQ(window.size(), 1u);
    // Columns: copies of each series, people invited to each.
    struct Case {
        const char* name;
        int copies;
        int invitees;
    };
    const Case cases[] = {
        {"one of each", 1, 1000},
        {"three of each", 3, 1000},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string calendar = createCalendar(row.name);
        addCrowdedSeries(calendar, std::floor(Date::now().secondsSince1970), row.copies, row.invitees);
        useSystemCalendar(calendar);

        // The tray host (this process) answers the icon's registration
        // before anything here blocks its event loop.
        const qsizetype registered = watcher.senders().size();
        auto application = startApplication();
        ASSERT_TRUE(processEventsUntil([&] { return watcher.senders().size() > registered; }));
        ASSERT_TRUE(logShows(*application, "Library opened at"));
        std::string lastAnswer;
        ASSERT_TRUE(
            trayOffersBrief(connection, watcher.senders().last(), {"Every second", "Every minute"}, &lastAnswer))
            << "the tray offers no brief of the invitations; its last answer: " << lastAnswer
            << "\nthe application's log since it opened the library:\n"
            << logSoFar(*application);
        EXPECT_TRUE(intentAnswers({"recorder-status"}, "Mirvak is idle."));
        EXPECT_TRUE(intentAnswers({"start-recording", "--window", window.front(), "--microphone", "off"},
                                  "Recording started"));
        EXPECT_TRUE(intentAnswers({"recorder-status"}, "Mirvak is recording."));
        EXPECT_TRUE(intentAnswers({"stop-recording"}, "Recording stopped"));
        EXPECT_TRUE(endsAfterTerm(*application));
    }
    QDBusConnection::disconnectFromBus("crowded-tray-host");
}

// A calendar service that takes the application's calls and never answers
// them (stopped) keeps it from nothing: it quits on SIGTERM.
TEST_F(CalendarSettingsWindowTest, TheApplicationQuitsWhileTheCalendarServiceDoesNotAnswer) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    const std::string work = createCalendar("Work");
    addEverySecond(work, Date::now().secondsSince1970);
    useSystemCalendar(work);
    const pid_t calendarService = test::busNameOwner(test::PrivateCalendarService::calendarBusName, environment());
    ASSERT_GT(calendarService, 0);
    test::StoppedProcess stopped(calendarService);

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at"));
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    EXPECT_TRUE(endsAfterTerm(*application));
}

} // namespace
} // namespace mirvak
