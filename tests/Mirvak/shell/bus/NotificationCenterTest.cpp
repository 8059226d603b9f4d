// Notifications posted to a fake desktop notification service on a private
// bus. The service lives on its own connection and thread, records each
// Notify call and sends the signals the desktop sends on a click or close.
#include "Mirvak/explore-views/DesktopTrackerNotifier.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "tests/support/app/FakeNotificationService.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/qt/ServingThread.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

using test::FakeNotificationService;
using test::PrivateBus;
using test::sendSignal;

// Unlike a fixture that serves in SetUp, this one leaves it to each test to call serve(), so that
// a bus without a notification service can be tested as well.
class NotificationCenterTest : public testing::Test {
protected:
    // The capabilities decide how bodies are sent: with "body-markup", as by default here, the
    // text is escaped; without it, it goes out unchanged.
    void serve(QStringList capabilities = {"body", "actions", "body-markup"}) {
        thread.start();
        service = new FakeNotificationService(std::move(capabilities));
        service->moveToThread(&thread);
        serviceConnection = bus.connect("notifications");
        ASSERT_TRUE(serviceConnection.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(serviceConnection.registerObject("/org/freedesktop/Notifications", service,
                                                     QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        // The pointer stays null in a test that never served, and then there is neither an object
        // to unregister nor a thread to end.
        if (service) {
            serviceConnection.unregisterObject("/org/freedesktop/Notifications");
            endServingThread(thread, service);
        }
    }
    // Posts and waits for the answer.
    bool post(NotificationCenter& center, const NotificationCenter::Content& content) {
        // Empty means "not answered yet", which a plain bool could not tell from a refusal. If the
        // wait runs out, the test is marked failed and the result is false.
        std::optional<bool> accepted;
        center.post(content, [&](bool answer) { accepted = answer; });
        EXPECT_TRUE(processEventsUntil([&] { return accepted.has_value(); }));
        return accepted.value_or(false);
    }

    PrivateBus bus;
    QThread thread;
    FakeNotificationService* service = nullptr;
    QDBusConnection serviceConnection{QString()};
};

TEST_F(NotificationCenterTest, PostsUnderAKeyAndReplacesTheEarlierNotificationOfThatKey) {
    serve();
    NotificationCenter center(bus.connect("application"));
    const NotificationCenter::Content first{"t1|m1", "Budget mentioned once in Weekly sync",
                                            "Ann: costs <up> & more", {{"meetingID", "m1"}}};
    // Each post waits for its answer before the next goes out. The second relies on this, because
    // it can replace the first only once the service has returned the first one's id.
    ASSERT_TRUE(post(center, first));
    ASSERT_TRUE(post(center, {"t1|m1", "Budget mentioned 2\u00d7 in Weekly sync", "again", {{"meetingID", "m1"}}}));
    ASSERT_TRUE(post(center, {"t2|m1", "Hiring mentioned once in Weekly sync", "plain", {}}));

    const auto calls = service->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].application, "Mirvak");
    // Zero means that nothing is replaced, as for the first notification of a key.
    EXPECT_EQ(calls[0].replaces, 0u);
    EXPECT_EQ(calls[0].icon, "local.mirvak.Recorder");
    EXPECT_EQ(calls[0].title, "Budget mentioned once in Weekly sync");
    // The service reads bodies as markup, so the text is escaped.
    EXPECT_EQ(calls[0].body, "Ann: costs &lt;up&gt; &amp; more");
    // The list is flat, alternating an action's id with its label. "default" is the id that comes
    // back in ActionInvoked when the notification itself is clicked.
    EXPECT_EQ(calls[0].actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(calls[0].hints.value("desktop-entry").toString(), "local.mirvak.Recorder");
    EXPECT_TRUE(calls[0].hints.value("suppress-sound").toBool());
    // Minus one leaves the time on screen to the service.
    EXPECT_EQ(calls[0].timeout, -1);
    // The fake service gave the first notification the id 41, and the second post under "t1|m1"
    // names it. The third has the key "t2|m1" and so starts a notification of its own, although it
    // concerns the same meeting.
    EXPECT_EQ(calls[1].replaces, 41u) << "the same key replaces the notification shown";
    EXPECT_EQ(calls[2].replaces, 0u);
}

TEST_F(NotificationCenterTest, ABodyIsSentAsWrittenWhenTheServiceShowsPlainText) {
    serve({"body", "actions"});
    NotificationCenter center(bus.connect("application"));
    // The same kind of characters as in the test before, but without "body-markup" escaping would
    // show the user literal entities.
    ASSERT_TRUE(post(center, {"k", "Title", "a < b & c", {}}));
    EXPECT_EQ(service->calls().at(0).body, "a < b & c");
}

TEST_F(NotificationCenterTest, AClickReportsTheUserInfoUntilTheNotificationIsClosed) {
    serve();
    NotificationCenter center(bus.connect("application"));
    std::vector<QVariantMap> clicks;
    QObject::connect(&center, &NotificationCenter::clicked, [&](const QVariantMap& info) { clicks.push_back(info); });
    ASSERT_TRUE(post(center, {"t1|m1", "Title", "Body", {{"meetingID", "m1"}, {"offset", 12.5}}}));

    // Another action, an unknown id, then the click.
    sendSignal(serviceConnection, "ActionInvoked", {41u, QStringLiteral("other")});
    sendSignal(serviceConnection, "ActionInvoked", {99u, QStringLiteral("default")});
    sendSignal(serviceConnection, "ActionInvoked", {41u, QStringLiteral("default")});
    ASSERT_TRUE(processEventsUntil([&] { return !clicks.empty(); }));
    // The two signals sent ahead of the real click have been handled by now, since one sender's
    // order is kept. A single entry therefore shows that both the other action and the unknown id
    // were dropped.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].value("meetingID").toString(), "m1");
    EXPECT_EQ(clicks[0].value("offset").toDouble(), 12.5);

    // Closed: a late click on it is ignored, and the key posts anew.
    sendSignal(serviceConnection, "NotificationClosed", {41u, 2u});
    sendSignal(serviceConnection, "ActionInvoked", {41u, QStringLiteral("default")});
    // The answer to this post comes over the same connection as the two signals and after them, so
    // the late click has been dealt with once post() returns.
    ASSERT_TRUE(post(center, {"t1|m1", "Title", "Body", {}}));
    EXPECT_EQ(clicks.size(), 1u);
    // Had the closing not cleared the key, this call would ask to replace 41, as the second post
    // of the first test does.
    EXPECT_EQ(service->calls().back().replaces, 0u);
}

TEST_F(NotificationCenterTest, AClickSentByAnotherPeerIsIgnored) {
    serve();
    NotificationCenter center(bus.connect("application"));
    int clicks = 0;
    QObject::connect(&center, &NotificationCenter::clicked, [&](const QVariantMap&) { ++clicks; });
    ASSERT_TRUE(post(center, {"k", "Title", "Body", {}}));
    QDBusConnection stranger = bus.connect("stranger");
    // Id and action are exactly those of a valid click on the notification just posted, so only
    // the sender can give it away.
    sendSignal(stranger, "ActionInvoked", {41u, QStringLiteral("default")});
    // Routed by the daemon before it answers the stranger's next call; the
    // service's own click after it marks where to look.
    ASSERT_TRUE(stranger.interface()->isServiceRegistered("org.freedesktop.DBus").value());
    sendSignal(serviceConnection, "ActionInvoked", {41u, QStringLiteral("default")});
    ASSERT_TRUE(processEventsUntil([&] { return clicks > 0; }));
    EXPECT_EQ(clicks, 1);
}

TEST_F(NotificationCenterTest, WithoutAServiceNothingIsAuthorisedOrPosted) {
    // serve() is not called, so nobody owns the notification service's name on this bus.
    NotificationCenter center(bus.connect("application"));
    std::optional<bool> authorized;
    center.readAuthorization([&](bool answer) { authorized = answer; });
    ASSERT_TRUE(processEventsUntil([&] { return authorized.has_value(); }));
    EXPECT_FALSE(*authorized);
    // The callback must still run, with false. A post that was never answered would fail the wait
    // inside post().
    EXPECT_FALSE(post(center, {"k", "Title", "Body", {}}));
}

TEST_F(NotificationCenterTest, TrackerAlertsArePostedAndTheirClicksRoutedOnceTheRecorderExists) {
    serve();
    NotificationCenter center(bus.connect("application"));
    DesktopTrackerNotifier notifier(&center, {});
    std::vector<std::string> briefs;
    // Set although no recorder is attached: clicks on a brief are passed on at once, while clicks
    // on a tracker alert wait for attach().
    notifier.openBrief = [&](const std::string& identity) { briefs.push_back(identity); };

    ExploreTrackerAlert alert;
    alert.key = ExploreTrackerAlert::keyOf("t1", "m1");
    alert.trackerName = "Budget";
    alert.meetingTitle = "Weekly sync";
    alert.mentions = 1;
    alert.first.sourceID = "app";
    alert.first.offset = 12.5;
    alert.first.text = "costs <up> & more";
    alert.first.speaker = "Ann";
    bool done = false;
    notifier.postAlert(alert, [&] { done = true; });
    // The completion callback fires once the post has been dealt with, so the recorded call can be
    // read afterwards.
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    ASSERT_EQ(service->calls().size(), 1u);
    EXPECT_EQ(service->calls()[0].title, "Budget mentioned once in Weekly sync");
    EXPECT_EQ(service->calls()[0].body, "Ann: costs &lt;up&gt; &amp; more");

    // Clicked while the library is still being prepared: kept until the
    // recorder attaches, then the window comes forward once.
    sendSignal(serviceConnection, "ActionInvoked", {41u, QStringLiteral("default")});
    ASSERT_TRUE(post(center, {"brief", "Brief", "Soon", {{"briefEventIdentity", "event-1"}}}));
    // 42 is the id of the second notification, posted under another key. Its user info carries a
    // brief's event identity, which sends the click to openBrief. The alert's click, sent earlier,
    // has been handled by the time the brief shows up and must not appear in the list.
    sendSignal(serviceConnection, "ActionInvoked", {42u, QStringLiteral("default")});
    ASSERT_TRUE(processEventsUntil([&] { return !briefs.empty(); }));
    EXPECT_EQ(briefs, std::vector<std::string>{"event-1"});
    int presented = 0;
    // Attaching presents the kept click before it returns, as no events are processed between this
    // call and the check. A null recorder is enough for that.
    notifier.attach(nullptr, [&] { ++presented; });
    EXPECT_EQ(presented, 1);
}

} // namespace
} // namespace mirvak
