// A meeting reminder through the real notification center to a fake
// desktop notification service on a private bus, and the click on it back
// through the application's click router to the brief.
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/explore-views/DesktopTrackerNotifier.h"
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/FakeNotificationService.h"
#include "tests/support/app/MemoryCloudBackup.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/qt/ServingThread.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

using test::processEventsUntil;

// The notifier's fixed "now", in seconds. Event times are given relative to it, so the minutes in
// the title do not depend on when the test runs.
constexpr double now0 = 1'741'183'200;

// Brings together a fake notification service on its own thread and a recorder store over
// temporary folders, so the whole route from calendar event to click runs inside one process.
class MeetingBriefNotificationTest : public testing::Test {
protected:
    void SetUp() override {
        thread.start();
        // The list lacks "body-markup", so this service counts as one that shows plain text.
        service = new test::FakeNotificationService({"body", "actions"});
        service->moveToThread(&thread);
        serviceConnection = bus.connect("notifications");
        ASSERT_TRUE(serviceConnection.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(serviceConnection.registerObject("/org/freedesktop/Notifications", service,
                                                     QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        // Unregistered first, so that no call is dispatched to the service while its thread is
        // being ended.
        serviceConnection.unregisterObject("/org/freedesktop/Notifications");
        endServingThread(thread, service);
    }

    // A recorder over an empty library whose probes answer "no access".
    std::unique_ptr<RecorderStore> makeStore() {
        RecorderEnvironment environment;
        environment.makeCloudUploads = test::memoryCloudBackup();
        environment.defaults = defaults;
        environment.uptime = [] { return 1234.5; };
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        environment.makePermissions = [] { return std::make_shared<test::ScriptedSetupPermissions>(); };
        // The folder is created before the archive over it is opened, which gives the store an
        // existing but empty library.
        std::filesystem::create_directories(folder.path() / "Library");
        auto store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
        // The archive loads asynchronously, so the store is handed out only once that is done.
        // EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
        return store;
    }

    // Must stay ahead of the defaults, whose initializer takes its path from this folder; members
    // are initialized in declaration order.
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    test::PrivateBus bus;
    QThread thread;
    test::FakeNotificationService* service = nullptr;
    QDBusConnection serviceConnection{QString()};
};

TEST_F(MeetingBriefNotificationTest, AReminderIsPostedAndItsClickOpensTheBrief) {
    // Starts 540 seconds after the fixed now, which is 9 minutes and gives the "in 9 min" of the
    // title, and ends 30 minutes later.
    const CalendarEvent review = CalendarEvent::make(
        "e7", CalendarProvider::google, "primary", "Design review", Date{now0 + 540}, Date{now0 + 2340},
        {{"Ana Lima", "ana@acme.com", false}, {"Sam Lee", "sam@acme.com", true}}, std::nullopt, std::nullopt,
        std::nullopt, true, false, false);
    // Declared before the center, router and notifier, so it is destroyed after them; the latter
    // two are given a plain pointer to it.
    auto store = makeStore();
    NotificationCenter center(bus.connect("application"));
    DesktopTrackerNotifier router(&center, {});
    MeetingBriefNotifier::Options options;
    options.now = [] { return Date{now0}; };
    options.events = [review](RecorderStore&) { return std::vector<CalendarEvent>{review}; };
    // The timer never fires, so no repeated check can post a second reminder, and the expected
    // single call comes from starting the notifier.
    options.startTimer = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
    MeetingBriefNotifier notifier(&center, std::move(options));
    // Clicks reach the router, not the notifier. It passes on the event identity from the
    // notification's user info, and the notifier selects the brief and opens the window.
    router.openBrief = [&notifier](const std::string& identity) { notifier.openBrief(identity); };
    int opened = 0;
    notifier.openWindow = [&opened] { ++opened; };
    notifier.attach(store.get());
    router.attach(store.get(), [] {});

    notifier.start();
    // Both conditions are needed: the service records the call before its answer has travelled
    // back, so the notifier may still be checking when the call is already visible.
    ASSERT_TRUE(processEventsUntil([&] { return service->calls().size() == 1 && !notifier.isChecking(); }));
    const test::NotifyCall call = service->calls()[0];
    EXPECT_EQ(call.title, "Design review in 9 min");
    // The brief over an empty library: Ana, met nowhere before.
    EXPECT_TRUE(call.body.startsWith("Ana Lima")) << call.body.toStdString();
    // The library holds no meetings, so the brief has no earlier one with Ana to mention.
    EXPECT_TRUE(call.body.endsWith("First meeting in your archive")) << call.body.toStdString();
    EXPECT_EQ(call.actions, (QStringList{"default", "Open"}));

    // The click names the notification by the id the service gave it; the
    // user info it was posted with stays in the application.
    test::sendSignal(serviceConnection, "ActionInvoked", {41u, QStringLiteral("default")});
    ASSERT_TRUE(processEventsUntil([&] { return opened > 0; }));
    // The click must also select this event's brief, not merely bring a window forward.
    EXPECT_EQ(store->briefs().selectedEventIdentity(), std::optional<std::string>(review.identity()));
    // One more pass over pending events gives a duplicate opening the chance to be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace mirvak
