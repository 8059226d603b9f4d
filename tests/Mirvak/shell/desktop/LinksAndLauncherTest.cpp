// Links and launcher actions as the desktop delivers them: the build's
// desktop entry registered in the test's own XDG folders, xdg-open with
// mirvak: links, the tray menu clicked through dbusmenu, the copy command
// pressed on the keyboard, and a launcher action from a second copy.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/StatusNotifierWatcher.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace mirvak {
namespace {

using test::processEventsUntil;
namespace fs = std::filesystem;

class LinksAndLauncherTest : public test::DesktopApplicationFixture {
protected:
    void SetUp() override {
        if (anotherRecorderRuns()) {
            GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
        }
        // A library with one finished meeting where the application looks:
        // prepared by a first start, the meeting added while it is closed.
        const fs::path root = home.path() / "Videos/Mirvak";
        {
            auto first = startApplication();
            ASSERT_TRUE(logShows(*first, "Library opened at " + root.string()));
            endWith(*first, SIGTERM);
        }
        Meeting meeting("Quarterly planning", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1709633707};
        meeting.state = SessionState::finalized;
        Archive(root).create(meeting);
        meetingID = meeting.id();

        // The build's desktop entry as the handler of mirvak: links.
        const fs::path applications = home.path() / ".local/share/applications";
        fs::create_directories(applications);
        fs::copy_file(fs::path(MIRVAK_BINARY_DIR) / "Mirvak/local.mirvak.Recorder.desktop",
                      applications / "local.mirvak.Recorder.desktop");
        bool registered = false;
        runTool("update-desktop-database", {applications.string()}, &registered);
        ASSERT_TRUE(registered);
        runTool("xdg-mime", {"default", "local.mirvak.Recorder.desktop", "x-scheme-handler/mirvak"}, &registered);
        ASSERT_TRUE(registered);
        EXPECT_EQ(runTool("xdg-mime", {"query", "default", "x-scheme-handler/mirvak"}),
                  "local.mirvak.Recorder.desktop\n");
    }
    std::map<std::string, std::string> environment() const override {
        auto environment = DesktopApplicationFixture::environment();
        // xdg-open's generic mode: the handler the MIME lists name.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"}) {
            environment.erase(name);
        }
        return environment;
    }
    std::unique_ptr<ChildProcess> startLibrary() {
        auto application = startApplication();
        EXPECT_TRUE(logShows(*application, "Library opened at " + (home.path() / "Videos/Mirvak").string()));
        EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
        return application;
    }
    void open(const std::string& link) {
        bool opened = false;
        runTool("xdg-open", {link}, &opened);
        EXPECT_TRUE(opened) << link;
    }

    std::string meetingID;
};

TEST_F(LinksAndLauncherTest, XdgOpenShowsTheMeetingAndTheCopyCommandPutsItsLinkOnTheClipboard) {
    auto application = startLibrary();
    open("mirvak://meeting/" + meetingID + "?t=30");
    const auto windows = waitForWindow("Quarterly planning");
    ASSERT_EQ(windows.size(), 1u);
    screenshot("links-meeting-opened.png");

    bool pressed = false;
    runTool("xdotool", {"windowactivate", "--sync", windows.front(), "key", "--clearmodifiers", "ctrl+shift+c"},
            &pressed);
    ASSERT_TRUE(pressed);
    // The meeting has no playable media, so the review's player never
    // becomes ready: its link carries no time (a time is added only from a
    // ready player).
    const std::string expected = "mirvak://meeting/" + meetingID;
    std::string copied;
    ASSERT_TRUE(processEventsUntil([&] {
        copied = runTool("xclip", {"-o", "-selection", "clipboard"});
        return copied == expected;
    })) << copied;
    endWith(*application, SIGTERM);
}

TEST_F(LinksAndLauncherTest, ALinkToAMissingMeetingShowsTheBannerUntilItExpires) {
    auto application = startLibrary();
    open("mirvak://meeting/NOPE");
    const std::string message = "This link points to a meeting that isn\u2019t in your archive. It may have been moved "
                                "to Trash, deleted, or recorded on another computer.";
    ASSERT_TRUE(located("label", message, 30));
    screenshot("links-banner-not-listed.png");
    // The banner expires on its own (its timing is the router's, tested
    // with a clock of the test's own).
    EXPECT_TRUE(processEventsUntil([&] { return !located("label", message, 0); }));
    endWith(*application, SIGTERM);
}

TEST_F(LinksAndLauncherTest, TheTrayMenusNewRecordingClickedThroughDbusmenuShowsTheRecordingScreen) {
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "links-host");
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(connection));
    // The host (this process) keeps answering the application's calls:
    // nothing here blocks its event loop until the click is made.
    auto application = startApplication();
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.senders().isEmpty(); }));
    const QString service = watcher.senders().first();

    QDBusMessage get = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuPath = test::callAndWait(connection, get);
    ASSERT_EQ(menuPath.type(), QDBusMessage::ReplyMessage) << menuPath.errorMessage().toStdString();
    const QString path = menuPath.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();

    // The menu follows the recorder: it lists the item once the library
    // is open.
    int item = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        QDBusMessage layout = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "GetLayout");
        layout << 0 << -1 << QStringList{};
        const QDBusMessage reply = test::callAndWait(connection, layout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            return false;
        }

        item = test::findMenuItem(reply.arguments().at(1).value<QDBusArgument>(), "New Recording\u2026");
        return item != 0;
    }));
    QDBusMessage event = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "Event");
    event << item << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
    const QDBusMessage clicked = test::callAndWait(connection, event);
    EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    EXPECT_EQ(waitForWindow("New Recording").size(), 1u);
    endWith(*application, SIGHUP);
    QDBusConnection::disconnectFromBus("links-host");
}

TEST_F(LinksAndLauncherTest, ALauncherActionOfASecondCopyReachesTheRunningOne) {
    auto application = startLibrary();
    // Paused, stopped and marked only while recording: nothing happens.
    auto ignored = startApplication({"--dock-action", "stop-recording"});
    EXPECT_EQ(ignored->wait().code, 0);
    EXPECT_EQ(windowsNamed("Meetings").size(), 1u);

    auto second = startApplication({"--dock-action", "new-recording"});
    EXPECT_EQ(second->wait().code, 0);
    EXPECT_EQ(waitForWindow("New Recording").size(), 1u);
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
