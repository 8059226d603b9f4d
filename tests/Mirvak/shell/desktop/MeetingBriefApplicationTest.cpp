// Meeting briefs in the real application, over the desktop's calendar
// service on the application's bus, in a library holding an earlier
// finished meeting linked to an event Ana Lima attended: the notification
// before a meeting with her, delivered to a stand-in notification service,
// and the "Meeting Brief" window opened from the Window menu and from the
// tray, whose appearance line brings the main window forward on the
// earlier meeting.
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/FakeNotificationService.h"
#include "tests/support/app/StatusNotifierWatcher.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;
using test::readFile;
using test::writeFile;
namespace fs = std::filesystem;

constexpr double day = 86'400;

std::string icalendarTime(Date date) {
    const std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// "Dec 26": a day as the brief's appearance lines show it in en_US, UTC.
std::string monthAndDay(Date date) {
    const std::time_t seconds = static_cast<std::time_t>(date.secondsSince1970);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%b %-d", &utc);
    return text;
}

class MeetingBriefApplicationTest : public test::DesktopApplicationFixture {
protected:
    std::map<std::string, std::string> environment() const override {
        auto environment = DesktopApplicationFixture::environment();
        environment["TZ"] = "UTC";
        environment["LANG"] = "en_US.UTF-8";
        environment["LC_ALL"] = "en_US.UTF-8";
        return environment;
    }

    void SetUp() override {
        if (anotherRecorderRuns()) {
            GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
        }
        // The library where the application looks, prepared by a first
        // start; the earlier meeting is added while it is closed.
        {
            auto first = startApplication();
            ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
            endWith(*first, SIGTERM);
        }
        calendarUID = createCalendar("Work");
        ASSERT_FALSE(calendarUID.empty());
        addEarlierMeeting();
        // The system calendar on, its one calendar chosen.
        nlohmann::json stored = nlohmann::json::parse(readFile(defaultsFile()));
        stored["calendar.apple.enabled"] = true;
        stored["calendar.apple.selection"] = nlohmann::json::array({calendarUID});
        writeFile(defaultsFile(), stored.dump(2));
    }

    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // "Budget planning" two days ago, linked to its event with Ana Lima,
    // finished and transcribed.
    void addEarlierMeeting() {
        Meeting meeting("Budget planning", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{std::floor(Date::now().secondsSince1970 - 2 * day)};
        earlierStart = meeting.startedAt;
        meeting.state = SessionState::finalized;
        meeting.calendarEvent = CalendarEvent::make(
            "budget", CalendarProvider::apple, calendarUID, "Budget planning", meeting.startedAt,
            Date{meeting.startedAt.secondsSince1970 + 1800}, {{"Ana Lima", "ana@acme.com", false}}, std::nullopt,
            std::nullopt, std::nullopt, true, false, false);
        const fs::path created = Archive(library()).create(meeting);
        const Meeting saved = Archive::read(created);
        TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en",
                                    {{"u0", 5, 9, "Ana will send the revised budget.", std::nullopt, std::nullopt},
                                     {"u1", 12, 16, "We ship the beta on Friday.", std::nullopt, std::nullopt}});
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, created);
    }

    std::string createCalendar(const std::string& title) const {
        bool succeeded = false;
        std::string uid =
            runTool((fs::path(MIRVAK_BINARY_DIR) / "tests/eds-calendar").string(), {"create", title}, &succeeded);
        EXPECT_TRUE(succeeded) << "eds-calendar create " << title;
        while (!uid.empty() && (uid.back() == '\n' || uid.back() == '\r')) {
            uid.pop_back();
        }
        return uid;
    }

    // An event of the calendar from `start`, half an hour, with Ana Lima.
    void addEvent(const std::string& id, const std::string& title, Date start) const {
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/eds-calendar";
        options.arguments = {"add", calendarUID};
        options.environment = environment();
        const auto added = ChildProcess::run(
            options, "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Mirvak tests//EN\nBEGIN:VEVENT\nUID:" + id +
                         "\nDTSTAMP:20250301T000000Z\nSUMMARY:" + title + "\nDTSTART:" + icalendarTime(start) +
                         "\nDTEND:" + icalendarTime(Date{start.secondsSince1970 + 1800}) +
                         "\nATTENDEE;CN=Ana Lima:mailto:ana@acme.com\nEND:VEVENT\nEND:VCALENDAR\n");
        ASSERT_TRUE(added.status.succeeded()) << added.standardError;
    }

    // Qt names the role of its labels "label" or "static" by version.
    bool textShown(const std::string& text, int seconds = 30) const {
        return located("label", text, seconds / 2) || located("static", text, seconds / 2);
    }

    std::string activeWindowName() const {
        std::string name = runTool("xdotool", {"getactivewindow", "getwindowname"});
        while (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        return name;
    }

    std::string calendarUID;
    Date earlierStart;
};

TEST_F(MeetingBriefApplicationTest, AMeetingWithSomeoneMetBeforeIsAnnouncedOnceBeforeItStarts) {
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "notification-service");
    test::FakeNotificationService service({"body", "actions"});
    ASSERT_TRUE(connection.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(connection.registerObject("/org/freedesktop/Notifications", &service,
                                          QDBusConnection::ExportAllSlots));

    auto application = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    // The event is added once the application runs, 9.5 minutes ahead:
    // the next minute's check sees it (the application follows the
    // calendar's changes) and rounds what is left to 9 minutes.
    const double added = Date::now().secondsSince1970;
    addEvent("review", "Design review", Date{std::floor(added) + 570});

    std::vector<test::NotifyCall> calls;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            calls = service.calls();
            return !calls.empty();
        },
        std::chrono::seconds(150)))
        << "no notification";
    const double arrived = Date::now().secondsSince1970 - added;
    // Announced by the first check after the event was added: within a
    // minute, 9 minutes ahead; a check the change reached only later, a
    // minute on, 8.
    ASSERT_EQ(calls.size(), 1u);
    const std::string title = calls[0].title.toStdString();
    if (arrived < 59) {
        EXPECT_EQ(title, "Design review in 9 min");
    } else if (arrived > 61) {
        EXPECT_EQ(title, "Design review in 8 min");
    } else {
        EXPECT_TRUE(title == "Design review in 9 min" || title == "Design review in 8 min") << title;
    }
    // The brief's line: who is invited, then when the user last met them.
    EXPECT_EQ(calls[0].body.toStdString().rfind("Ana Lima (Acme) \u00b7 Last met ", 0), 0u)
        << calls[0].body.toStdString();
    EXPECT_EQ(calls[0].application.toStdString(), "Mirvak");

    // The record is written before posting: the next check announces
    // nothing again.
    const nlohmann::json stored = nlohmann::json::parse(readFile(defaultsFile()));
    ASSERT_TRUE(stored.contains("brief.notifiedEvents")) << stored.dump(2);
    EXPECT_NE(stored.dump().find("review"), std::string::npos) << stored.dump(2);
    endWith(*application, SIGTERM);
    connection.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("notification-service");
}

TEST_F(MeetingBriefApplicationTest, TheWindowMenuAndTheTrayOpenTheBriefWhoseLineOpensTheEarlierMeeting) {
    addEvent("standup", "Standup", Date{std::floor(Date::now().secondsSince1970) + 2 * 3600});
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "brief-host");
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(connection));

    // The tray host (this process) answers the icon's registration before
    // anything here blocks its event loop.
    auto application = startApplication();
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.senders().isEmpty(); }));
    const std::vector<std::string> main = waitForWindow("Meetings");
    ASSERT_EQ(main.size(), 1u);
    runTool("xdotool", {"windowmove", main[0], "0", "0", "windowsize", main[0], "1200", "800"});
    ASSERT_TRUE(located("list item", "Browse Meetings, 1", 30));

    // Window → Meeting Brief.
    ASSERT_TRUE(click("menu item", "Window"));
    ASSERT_TRUE(click("menu item", "Meeting Brief"));
    const std::vector<std::string> briefs = waitForWindow("Meeting Brief");
    ASSERT_EQ(briefs.size(), 1u);
    runTool("xdotool", {"windowmove", briefs[0], "100", "60"});
    EXPECT_TRUE(located("list item", "Standup*", 30)) << "the event is listed";
    EXPECT_TRUE(textShown("Who\u2019s on the call"));
    EXPECT_TRUE(textShown("Ana Lima"));
    EXPECT_TRUE(textShown("Met once \u00b7 last *"));
    EXPECT_TRUE(textShown("Built on this computer from 1 related meetings; nothing was sent."));
    EXPECT_TRUE(textShown("Notify 10 minutes before") || located("check box", "Notify 10 minutes before", 10));
    screenshot("desktop-meeting-brief-window.png");

    // The appearance line brings the main window forward on that meeting.
    ASSERT_TRUE(click("push button", "Budget planning  " + monthAndDay(earlierStart)));
    // The main window itself shows the meeting (its player's video surface
    // gives the window a new X window, so it is known by its title): no
    // second main window stays behind on the meeting list.
    EXPECT_EQ(waitForWindow("Budget planning").size(), 1u);
    EXPECT_TRUE(windowsNamed("Meetings").empty()) << "a second main window";
    ASSERT_TRUE(processEventsUntil([&] { return activeWindowName() == "Budget planning"; }))
        << activeWindowName();
    screenshot("desktop-meeting-brief-opened-meeting.png");

    // The tray's "Brief for Standup…" raises the same window.
    const QString item = watcher.senders().first();
    QDBusMessage get =
        QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuPath = test::callAndWait(connection, get);
    ASSERT_EQ(menuPath.type(), QDBusMessage::ReplyMessage) << menuPath.errorMessage().toStdString();
    const QString path = menuPath.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    int entry = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        QDBusMessage layout = QDBusMessage::createMethodCall(item, path, "com.canonical.dbusmenu", "GetLayout");
        layout << 0 << -1 << QStringList{};
        const QDBusMessage reply = test::callAndWait(connection, layout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            return false;
        }
        entry = test::findMenuItem(reply.arguments().at(1).value<QDBusArgument>(), "Brief for Standup\u2026");
        return entry != 0;
    })) << "no \"Brief for Standup…\" in the tray menu";
    QDBusMessage event = QDBusMessage::createMethodCall(item, path, "com.canonical.dbusmenu", "Event");
    event << entry << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
    const QDBusMessage clicked = test::callAndWait(connection, event);
    EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return activeWindowName() == "Meeting Brief"; })) << activeWindowName();
    EXPECT_EQ(windowsNamed("Meeting Brief"), briefs) << "the same window, raised";
    screenshot("desktop-meeting-brief-from-tray.png");
    endWith(*application, SIGHUP);
    QDBusConnection::disconnectFromBus("brief-host");
}

} // namespace
} // namespace mirvak
