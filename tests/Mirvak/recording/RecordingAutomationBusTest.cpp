// `Mirvak intent` as a script runs it: the real program, as a child
// process, against the recording automation served on a private session
// bus over a real recorder whose capture worker is
// tests/helpers/fake-capture-worker.
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/RecordingAutomationAdaptor.h"
#include "Mirvak/recording/automation/RecordingAutomationBus.h"
#include "Mirvak/recording/automation/RecordingAutomationUnavailable.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

struct IntentRun {
    int status = -1;
    std::string output;
    std::string errors;
};

class RecordingAutomationBusTest : public test::RecordingStoreFixture {
protected:
    RecordingAutomationBusTest() {
        automation.setRecorder(&store());
        new RecordingAutomationAdaptor(&served, automation, connection);
    }

    // The application's side: the object and then the name, as the
    // running application claims them (a client calls as soon as it sees
    // the name).
    void serve() {
        ASSERT_TRUE(connection.registerObject(RecordingAutomationBus::objectPath, &served,
                                              QDBusConnection::ExportAdaptors));
        ASSERT_TRUE(connection.registerService(RecordingAutomationBus::serviceName));
    }

    ChildProcess::Options intent(std::vector<std::string> arguments) const {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"intent"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        auto environment = ChildProcess::currentEnvironment();
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        environment.erase("MIRVAK_RUNNING_TESTS");
        options.environment = environment;
        options.standardError = ChildProcess::Stream::pipe;
        return options;
    }

    // Serves this process's bus calls while the client runs.
    IntentRun wait(ChildProcess& client) {
        IntentRun run;
        const bool ended = serveUntil([&] {
            if (const auto status = client.tryWait()) {
                run.status = status->code.value_or(-100 - status->signal.value_or(0));
                return true;
            }
            return false;
        },
                                      std::chrono::seconds(60));
        EXPECT_TRUE(ended);
        run.output = client.readAll();
        run.errors = client.readAllStandardError();
        return run;
    }
    IntentRun run(std::vector<std::string> arguments) {
        ChildProcess client(intent(std::move(arguments)));
        return wait(client);
    }

    test::PrivateBus bus;
    QDBusConnection connection = bus.connect(QStringLiteral("application"));
    QObject served;
    RecordingAutomation automation;
};

TEST_F(RecordingAutomationBusTest, ScriptsStartPauseAndStopARecordingAndReadItsStatus) {
    serve();
    IntentRun status = run({"recorder-status"});
    EXPECT_EQ(status.status, 0) << status.errors;
    EXPECT_EQ(status.output, "Mirvak is idle. Elapsed time: 0 seconds.\n");

    const IntentRun microphones = run({"microphones"});
    EXPECT_EQ(microphones.output, "default\tSystem Default\noff\tNo Microphone\nmic-a\tDesk microphone\n");
    const IntentRun windows = run({"windows", "--id", "77", "4242"});
    EXPECT_EQ(windows.output, "4242\tZoom \u2014 Weekly sync\n77\tThunderbird \u2014 Inbox\n");

    // A pause sent while the start waits for the desktop's windows is
    // refused; the start goes on once they come.
    holdWindowLists();
    ChildProcess start(intent({"start-recording", "--window", "4242", "--title", "Weekly sync"}));
    ASSERT_TRUE(serveUntil([&] { return automation.commandInFlight() && !heldLists.empty(); }));
    const IntentRun refused = run({"pause-recording"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "Another recording action is still in progress.\n");
    releaseWindowLists();
    const IntentRun started = wait(start);
    EXPECT_EQ(started.status, 0) << started.errors;
    EXPECT_EQ(started.output, "Recording started\n");
    ASSERT_TRUE(store().activeDirectory());
    const fs::path meeting = *store().activeDirectory();

    // A meeting link cannot be followed while the recorder records.
    automation.setPresentMainWindow([] {});
    const IntentRun open = run({"open-meeting", "--meeting", Archive::read(meeting).id()});
    EXPECT_EQ(open.status, 1);
    EXPECT_EQ(open.errors, "Mirvak is recording. Open the link again after the recording ends.\n");
    // Nor can the meeting being recorded be queued for processing.
    const IntentRun transcribe = run({"transcribe-meeting", "--meeting", Archive::read(meeting).id()});
    EXPECT_EQ(transcribe.status, 1);
    EXPECT_EQ(transcribe.errors, "Finish recording before exporting this meeting.\n");
    EXPECT_FALSE(Archive::read(meeting).postRecordingProcessing);

    EXPECT_EQ(run({"mark-moment"}).output, "Moment marked\n");
    EXPECT_EQ(run({"pause-recording"}).output, "Recording paused\n");
    status = run({"recorder-status", "--json"});
    EXPECT_EQ(status.status, 0);
    const auto entity = nlohmann::json::parse(status.output);
    EXPECT_EQ(entity.at("id"), "recorder");
    EXPECT_EQ(entity.at("state"), "paused");
    EXPECT_EQ(entity.at("title"), "Weekly sync");
    EXPECT_EQ(entity.at("displayTitle"), "Paused");

    const IntentRun stopped = run({"stop-recording"});
    EXPECT_EQ(stopped.status, 0);
    EXPECT_EQ(stopped.output, "Recording stopped\n");
    EXPECT_EQ(Archive::read(meeting).state, SessionState::finalized);
    const IntentRun again = run({"stop-recording"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "Nothing is recording.\n");
}

TEST_F(RecordingAutomationBusTest, WithoutTheApplicationTheClientWaitsThenSaysItIsUnavailable) {
    const IntentRun paused = run({"pause-recording"});
    EXPECT_EQ(paused.status, 1);
    EXPECT_EQ(paused.output, std::string(RecordingAutomationUnavailable::text) + "\n");

    // Ctrl+C during the wait, once the client is on the bus (and so waits).
    const auto names = [this] { return connection.interface()->registeredServiceNames().value().size(); };
    const auto before = names();
    ChildProcess waiting(intent({"recorder-status"}));
    ASSERT_TRUE(serveUntil([&] { return names() > before; }));
    waiting.sendSignal(SIGINT);
    EXPECT_EQ(wait(waiting).status, 130);
}

TEST_F(RecordingAutomationBusTest, AClientWaitingForTheApplicationIsAnsweredOnceItComes) {
    ChildProcess waiting(intent({"recorder-status"}));
    // The application comes up while the script waits for it.
    serveUntil([] { return false; }, std::chrono::seconds(1));
    serve();
    const IntentRun status = wait(waiting);
    EXPECT_EQ(status.status, 0) << status.errors;
    EXPECT_EQ(status.output, "Mirvak is idle. Elapsed time: 0 seconds.\n");
}

} // namespace
} // namespace mirvak
