/*
 * Runs the widget host against a private D-Bus session, with a fake of the application's recording
 * automation on the other end. Three tests keep host or client in this process and process events
 * until a call, reload or failure arrives. The last one starts the real program and reads its
 * window through the accessibility bus. State reaches the widget in two steps: publish() writes
 * the snapshot file, and signalReload() tells the widget to read it, which a first file does not
 * need but a rewrite does.
 */
#include "widgets/RecorderWidgetHost.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ProcessEvents.h"
#include "widgets/RecorderWidgetSymbols.h"
#include "widgets/RecordingAutomationClient.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::PrivateBus;
using test::processEventsUntil;

namespace fs = std::filesystem;

// The widget host runs in this process's QApplication on the test's X
// server; the real program is started beside it.
class QtApplicationEnvironment : public testing::Environment {
public:
    // A QApplication must exist before a widget is made, and GoogleTest calls this before the
    // first test. Quitting on the last closed window is turned off, because a view that goes away
    // with one test could otherwise end event processing for the next.
    void SetUp() override {
        application_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
        useDesktopIconThemes();
    }
    void TearDown() override { application_.reset(); }

private:
    // QApplication refers to argc and argv for as long as it lives, so they are members declared
    // before application_ and outlast it. The name is a writable array because argv takes char
    // pointers.
    int argc_ = 1;
    char name_[24] = "widgets_host_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// GoogleTest takes ownership of the environment. Registration happens while globals are
// initialized, before main() runs the tests.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The application's recording automation as the widget sees it: records
// every call, and answers with an error while `failing` is set.
class FakeRecordingAutomation : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.mirvak.RecordingAutomation")

public:
    std::vector<std::string> calls;
    bool failing = false;

public slots:
    void StartRecording() { record("StartRecording"); }
    void PauseRecording() { record("PauseRecording"); }
    void ResumeRecording() { record("ResumeRecording"); }
    void StopRecording() { record("StopRecording"); }

private:
    // The call is noted before the error goes out, so a refused call counts too. sendErrorReply()
    // needs the context of the D-Bus call being handled, which the QDBusContext base supplies.
    void record(const std::string& call) {
        calls.push_back(call);
        if (failing) {
            sendErrorReply(QDBusError::Failed,
                           QStringLiteral("Mirvak's recording library is unavailable. Open Mirvak and finish setup, "
                                          "then try again."));
        }
    }
};

class RecorderWidgetHostTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty());
        QDBusConnection service = bus.connect(QStringLiteral("service"));
        ASSERT_TRUE(service.registerService(RecordingAutomationClient::serviceName));
        ASSERT_TRUE(service.registerObject(RecordingAutomationClient::objectPath, &automation,
                                           QDBusConnection::ExportAllSlots));
    }

    // The real clock is used here because the started program judges a snapshot's age by its own.
    // An age of 75 gives a recording with about 15 fresh seconds left.
    void publish(WidgetRecorderState state, double age, double elapsed = 42) {
        storage.write(RecorderWidgetSnapshot::make(Date{Date::now().secondsSince1970 - age}, state, elapsed,
                                                   "Weekly sync", {}, true));
    }
    // The application's word that what the widget shows changed.
    void signalReload() {
        QDBusMessage signal = QDBusMessage::createSignal(RecordingAutomationClient::objectPath,
                                                         RecordingAutomationClient::interfaceName,
                                                         QStringLiteral("WidgetTimelinesChanged"));
        signal << QStringLiteral("MirvakRecorder");
        // A failed ASSERT_TRUE ends this helper but not the test that called it; the failure is
        // still recorded.
        ASSERT_TRUE(bus.connect(QStringLiteral("service")).send(signal));
    }

    // Points the program at the private bus and the temporary home. XDG_DATA_HOME must agree with
    // the path of `storage` below, or the program would not find the published file.
    // QT_QPA_PLATFORM is removed so that a value set for the tests does not pass on to the
    // program.
    std::map<std::string, std::string> programEnvironment() const {
        auto environment = ChildProcess::currentEnvironment();
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        environment["HOME"] = home.path().string();
        environment["XDG_CONFIG_HOME"] = (home.path() / ".config").string();
        environment["XDG_DATA_HOME"] = (home.path() / ".local/share").string();
        environment.erase("QT_QPA_PLATFORM");
        // Texts are found on the accessibility bus (the private session bus
        // starts it on demand), as assistive tools find them.
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        return environment;
    }

    // Whether the real program shows a text of this role within the time.
    testing::AssertionResult shows(const std::string& role, const std::string& name, int seconds) const {
        ChildProcess::Options locate;
        locate.executable = fs::path(MIRVAK_BINARY_DIR) / "tests/atspi-locator";
        locate.arguments = {"MirvakWidgets", role, name, std::to_string(seconds)};
        locate.environment = programEnvironment();
        const auto located = ChildProcess::run(locate);
        if (!located.status.succeeded()) {
            return testing::AssertionFailure() << "no " << role << " \"" << name << "\": " << located.standardError;
        }
        return testing::AssertionSuccess();
    }

    PrivateBus bus;
    FakeRecordingAutomation automation;
    test::TemporaryFolder home;
    WidgetSnapshotStorage storage{home.path() / ".local/share/Mirvak/Shared"};
};

TEST_F(RecorderWidgetHostTest, ButtonsCallTheRecordingAutomation) {
    publish(WidgetRecorderState::idle, 0);
    RecordingAutomationClient client(bus.connect(QStringLiteral("widget")));
    std::vector<QString> opened;
    // The host gets a pointer to `client` and a callback that refers to `opened`, so both are
    // declared before it and outlive it.
    RecorderWidgetHost host(
        RecorderWidgetFamily::medium,
        RecorderWidgetProvider([] { return Date::now(); }, [this] { return storage; }), &client,
        [&opened](const QString& url) { opened.push_back(url); });
    host.start();
    host.view().show();

    auto* start = host.view().findChild<QPushButton*>(QStringLiteral("startButton"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    // The call crosses the bus to an object in this same process, so it cannot arrive until events
    // are processed.
    ASSERT_TRUE(processEventsUntil([&] { return automation.calls.size() == 1; }));
    EXPECT_EQ(automation.calls[0], "StartRecording");

    // The application answers with a new snapshot and its reload signal.
    publish(WidgetRecorderState::recording, 0);
    signalReload();
    ASSERT_TRUE(processEventsUntil(
        [&] { return host.view().findChild<QPushButton*>(QStringLiteral("pauseButton")) != nullptr; }));
    QTest::mouseClick(host.view().findChild<QPushButton*>(QStringLiteral("pauseButton")), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return automation.calls.size() == 2; }));
    EXPECT_EQ(automation.calls[1], "PauseRecording");

    QTest::mouseClick(&host.view(), Qt::LeftButton, {}, QPoint(host.view().width() / 2, host.view().height() - 4));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), "mirvak://browse");
}

TEST_F(RecorderWidgetHostTest, OnlyTheReloadSignalOrTheFilesArrivalReloads) {
    RecordingAutomationClient client(bus.connect(QStringLiteral("widget")));
    RecorderWidgetHost host(RecorderWidgetFamily::medium,
                            RecorderWidgetProvider([] { return Date::now(); }, [this] { return storage; }), &client);
    host.start();
    EXPECT_EQ(host.shownEntry().snapshot.state, WidgetRecorderState::unavailable);

    // The file's first appearance.
    publish(WidgetRecorderState::idle, 0);
    ASSERT_TRUE(processEventsUntil([&] { return host.shownEntry().snapshot.state == WidgetRecorderState::idle; }));

    // A rewrite alone (the application's heartbeat) is not followed...
    publish(WidgetRecorderState::recording, 0);
    // That nothing happens cannot be waited for, so events run for half a second and the old state
    // must still be shown afterwards.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    processEventsUntil([&] { return std::chrono::steady_clock::now() > settle; });
    EXPECT_EQ(host.shownEntry().snapshot.state, WidgetRecorderState::idle);
    // ...the signal is.
    signalReload();
    EXPECT_TRUE(processEventsUntil(
        [&] { return host.shownEntry().snapshot.state == WidgetRecorderState::recording; }));
}

TEST_F(RecorderWidgetHostTest, AFailedCallShowsNothingAndSaysSoOnStandardError) {
    automation.failing = true;
    RecordingAutomationClient client(bus.connect(QStringLiteral("widget")));
    QSignalSpy failures(&client, &RecordingAutomationClient::failed);
    client.run(RecorderWidgetIntent::stopRecording);
    ASSERT_TRUE(processEventsUntil([&] { return failures.count() == 1; }));
    EXPECT_EQ(automation.calls, std::vector<std::string>{"StopRecording"});
    EXPECT_TRUE(failures.at(0).at(0).toString().startsWith(QStringLiteral("MirvakWidgets: StopRecording failed: ")));

    // No application on the bus at all.
    QDBusConnection(bus.connect(QStringLiteral("service"))).unregisterService(RecordingAutomationClient::serviceName);
    client.run(RecorderWidgetIntent::startRecording);
    ASSERT_TRUE(processEventsUntil([&] { return failures.count() == 2; }));
    EXPECT_EQ(automation.calls.size(), 1u);
    // It waited for the application (about 10 s) before giving up.
    EXPECT_EQ(failures.at(1).at(0).toString().toStdString(),
              std::string("MirvakWidgets: StartRecording failed: ") + RecordingAutomationClient::unavailableText);
}

TEST_F(RecorderWidgetHostTest, TheProgramFollowsTheSnapshotAndItsAge) {
    ChildProcess::Options options;
    options.executable = MIRVAK_WIDGETS_EXECUTABLE;
    options.arguments = {"--family", "medium"};
    options.environment = programEnvironment();
    options.standardOutput = ChildProcess::Stream::null;
    ChildProcess program(options);

    EXPECT_TRUE(shows("label", "Open Mirvak to refresh", 30)) << "no snapshot file yet";
    EXPECT_TRUE(shows("push button", "Open Mirvak", 5));
    EXPECT_TRUE(shows("label", "No recent meetings", 5));

    // A recording the application stopped renewing 75 s ago: shown, then
    // past its 90 s by itself, without another file.
    publish(WidgetRecorderState::recording, 75);
    EXPECT_TRUE(shows("label", "Recording", 10));
    EXPECT_TRUE(shows("push button", "Pause recording", 5));
    EXPECT_TRUE(shows("label", "Open Mirvak to refresh", 30));

    // Now the file already exists, so it takes the signal to have it read. The elapsed 42 seconds
    // show as 0:42 and stay there, as a pause has no running clock.
    publish(WidgetRecorderState::paused, 0, 42);
    signalReload();
    EXPECT_TRUE(shows("label", "Paused \u00b7 0:42", 10));
    EXPECT_TRUE(shows("push button", "Resume recording", 5));

    program.terminate();
    // Waits for the process to end before the fixture's bus and home, which it uses, are
    // destroyed.
    program.wait();
}

} // namespace
} // namespace mirvak

#include "RecorderWidgetHostTest.moc"
