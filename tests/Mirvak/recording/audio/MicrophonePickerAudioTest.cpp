// The microphone picker over a real PulseAudio server private to this
// program, whose inputs are "Desk Mic" (the default) and "USB Mic": the
// devices listed, and a change during a recording told to the capture
// worker (tests/helpers/fake-capture-worker, which logs each line it reads).
#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/recording/MicrophoneSettingsView.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Waits for a condition while keeping this thread's Qt events running, which answers delivered
// through the event loop need. The condition is tested first, so one that already holds returns
// true at once; after the bound, 20 seconds by default, the result is false.
bool serveUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
    // The steady clock is not moved by changes to the system time, so the bound holds.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so without this pause the loop
        // would keep a processor busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MicrophonePickerAudioTest : public testing::Test {
protected:
    void SetUp() override {
        const fs::path socket = folder.path() / "pulse" / "native";
        fs::create_directories(socket.parent_path());
        // Each input is the monitor of a null sink, remapped to a source with a readable name, so
        // no sound hardware is needed. The stream is a temporary that closes at the end of the
        // statement, so the script is complete before the server reads it.
        std::ofstream(folder.path() / "pulse.pa")
            << "load-module module-native-protocol-unix socket=" << socket.string() << " auth-anonymous=1\n"
            << "load-module module-null-sink sink_name=desk_feed\n"
            << "load-module module-remap-source master=desk_feed.monitor source_name=desk_mic "
               "source_properties=\"device.description='Desk Mic'\"\n"
            << "load-module module-null-sink sink_name=usb_feed\n"
            << "load-module module-remap-source master=usb_feed.monitor source_name=usb_mic "
               "source_properties=\"device.description='USB Mic'\"\n"
            << "set-default-source desk_mic\n";
        // Has to precede the first sound call in this process, which would otherwise go to the
        // desktop's own server.
        variables.set("PULSE_SERVER", "unix:" + socket.string());
        // "-n" leaves out the default script, so only the devices above exist. Without a daemon
        // the server stays this program's child, and the idle time of -1 keeps it running while no
        // client is connected.
        server = std::make_unique<test::TestProcess>(std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes", "--use-pid-file=no",
            "--system=no", "-F", (folder.path() / "pulse.pa").string()});
        ASSERT_TRUE(serveUntil([] { return DesktopAccess::soundServerAnswers(); })) << "pulseaudio did not start";
        variables.set("MIRVAK_FAKE_WORKER", "started");
        fs::create_directories(folder.path() / "Library");
        auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        RecorderEnvironment environment;
        environment.defaults = defaults;
        environment.applicationSupportRoot = folder.path() / "support";
        environment.workerExecutable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker";
        // Captures the fixture for its folder, so the fixture has to outlive the store that holds
        // this function.
        environment.makeDetection = [this](DetectionPreferences preferences,
                                           std::shared_ptr<DetectionJournal> journal,
                                           std::weak_ptr<DetectionRecording> recorder) {
            DetectionCoordinator::Services services = test::withInertObservers();
            services.inboxRoot = folder.path() / "inbox";
            return std::make_shared<DetectionCoordinator>(std::move(preferences), std::move(journal),
                                                          std::move(recorder), std::move(services));
        };
        environment.makeProcessing = [] { return std::make_shared<ProcessingCoordinator>(); };
        environment.makeChatCapture = [] { return std::make_shared<ChatCapture>(); };
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
        // The configuration is a copy: changing it has no effect until it is handed back with
        // setConfiguration.
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.completed = true;
        setup.requirements.includeMicrophone = true;
        store->onboarding().setConfiguration(setup);
        bool measured = false;
        // The callback may come only once the event loop runs, so the wait below serves events
        // until it has set the flag.
        store->onboarding().refresh([&] { measured = true; });
        ASSERT_TRUE(serveUntil([&] { return measured; }));
    }
    void TearDown() override {
        // TearDown runs even when SetUp stops at a failed assertion, for example because the
        // server did not start, and then there is no store yet.
        if (store && store->process()) {
            store->stop(false);
            serveUntil([this] { return store->process() == nullptr; });
        }
        // The store goes before the server, so nothing in it is still using the sound server when
        // that is ended.
        store.reset();
        server.reset();
    }

    std::vector<std::string> entries(const MicrophonePicker& picker) const {
        std::vector<std::string> texts;
        // Separators count as entries and give an empty text.
        for (int index = 0; index < picker.box()->count(); ++index) {
            texts.push_back(picker.box()->itemText(index).toStdString());
        }
        return texts;
    }
    // Gives -1 when the entry is missing. The match is on the whole text, so "Desk Mic" does not
    // find "System Default — Desk Mic".
    int indexOf(const MicrophonePicker& picker, const QString& text) const { return picker.box()->findText(text); }

    // Members are destroyed in reverse order, so the folder, which holds the socket, the settings
    // and the library, goes last.
    test::TemporaryFolder folder;
    test::ScopedEnvironment variables;
    std::unique_ptr<test::TestProcess> server;
    std::unique_ptr<RecorderStore> store;
};

TEST_F(MicrophonePickerAudioTest, TheServersInputsAreListedWithItsDefault) {
    MicrophonePicker picker(*store);
    picker.show();
    // Five entries are the default, the two inputs, a separator and "No Microphone". The monitors
    // of the null sinks are sources as well, but they must not be listed.
    ASSERT_TRUE(serveUntil([&] { return picker.box()->count() == 5; }));
    EXPECT_EQ(entries(picker),
              (std::vector<std::string>{"System Default — Desk Mic", "Desk Mic", "USB Mic", "", "No Microphone"}));
    EXPECT_EQ(picker.box()->currentText(), "System Default — Desk Mic");
    EXPECT_TRUE(picker.box()->isEnabled());

    // The settings window's Audio tab, for a person to look at.
    MicrophoneSettingsView settings(*store);
    settings.resize(560, 320);
    settings.show();
    // This view has a picker of its own, which needs its own wait before the picture is taken.
    ASSERT_TRUE(serveUntil([&] { return settings.picker()->box()->count() == 5; }));
    ASSERT_TRUE(settings.grab().save(QString::fromStdString(test::testArtifact("audio-settings.png").string())));
}

TEST_F(MicrophonePickerAudioTest, AChangeDuringARecordingIsToldToTheWorkerOnce) {
    RecordingOptions microphoneOnly;
    microphoneOnly.microphone = true;
    store->setRecordingOptions(microphoneOnly);
    store->startRecording(false, microphoneOnly, false);
    ASSERT_FALSE(store->problem()) << store->problem()->message;
    // Waits until the recording is past its starting phase, so the change below reaches a running
    // worker.
    ASSERT_TRUE(serveUntil([&] { return store->process() && store->phase() != "Starting capture"; }))
        << store->phase();
    // Read while the recording is active, because the path is needed after the stop to find the
    // worker's log.
    const fs::path meeting = *store->activeDirectory();
    MicrophonePicker picker(*store);
    picker.show();
    ASSERT_TRUE(serveUntil([&] { return picker.box()->isEnabled() && indexOf(picker, "USB Mic") >= 0; }));
    picker.box()->setCurrentIndex(indexOf(picker, "USB Mic"));
    // QComboBox emits activated only when a user picks an entry, not for setCurrentIndex, so the
    // test emits it to stand for the user's choice.
    emit picker.box()->activated(indexOf(picker, "USB Mic"));
    EXPECT_FALSE(store->problem());
    EXPECT_EQ(store->selectedMics(), std::set<std::string>{"usb_mic"});
    EXPECT_EQ(picker.box()->currentText(), "USB Mic");

    // "No Microphone" is never refused; its line names no device.
    emit picker.box()->activated(indexOf(picker, "No Microphone"));
    EXPECT_FALSE(store->problem());
    EXPECT_TRUE(store->selectedMics().empty());

    // The log is read only after the store has let go of the worker process.
    store->stop(false);
    ASSERT_TRUE(serveUntil([&] { return store->process() == nullptr; }));
    const std::string log = test::readFile(meeting / "worker.log");
    std::vector<std::string> lines;
    std::istringstream input(log);
    for (std::string line; std::getline(input, line);) {
        // Other lines in the log are passed over. Exactly two commands must remain, one for each
        // change, so a choice told twice would fail the count.
        if (line.starts_with("command {")) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_NE(lines[0].find(R"("deviceID":"usb_mic")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("kind":"microphone")"), std::string::npos) << lines[0];
    // Turning the microphone off sends a command without the key at all, not one with an empty
    // device.
    EXPECT_EQ(lines[1].find("deviceID"), std::string::npos) << lines[1];
}

} // namespace
} // namespace mirvak
