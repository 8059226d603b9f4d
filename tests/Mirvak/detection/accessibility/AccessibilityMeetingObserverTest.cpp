// The native meeting observer against the real accessibility bus: a
// meeting application's window on the test display, read by AT-SPI, goes
// from the lobby to the call and out again; its evidence keeps the X11
// window's identity from scan to scan, and a window that vanishes is
// reconciled. A Google Meet tab in a real chromium does the same, and
// stays reported behind another tab while the browser records from the
// microphone. Timed scans run on shortened intervals.
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "Mirvak/detection/AtspiDesktop.h"
#include "Mirvak/detection/NativeChatReader.h"
#include "Mirvak/platform/CaptureWindowList.h"
#include "Mirvak/platform/PulseAudioProcessObjects.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "tests/support/app/AccessibilityBusFixture.h"
#include "tests/support/app/MeetTabBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A sound server with no audio processes.
class SilentAudio : public AudioProcessObjects {
public:
    Listing list() override { return {}; }
    bool listen(Listeners) override { return true; }
    void stopListening() override {}
};

// The AT-SPI desktop, counting subscriptions and keeping the listener so
// that a test can send events of its own; `quiet`, only those.
class CountingDesktop : public AccessibilityDesktop {
public:
    CountingDesktop(std::shared_ptr<AccessibilityThread> thread, bool quiet)
        : real_(std::move(thread)), quiet_(quiet) {}
    std::vector<Application> applications() override { return real_.applications(); }
    void subscribe(Listener listener) override {
        ++subscriptions;
        listener_ = listener;
        if (!quiet_) {
            real_.subscribe(std::move(listener));
        }
    }
    void unsubscribe() override {
        listener_ = nullptr;
        real_.unsubscribe();
    }
    // On the accessibility thread.
    void send(std::int32_t processID, Event event) {
        if (listener_) {
            listener_(processID, event);
        }
    }

    std::atomic<int> subscriptions = 0;

private:
    AtspiDesktop real_;
    bool quiet_;
    Listener listener_;
};

class AccessibilityMeetingObserverTest : public test::AccessibilityBusFixture {
protected:
    std::shared_ptr<AccessibilityMeetingObserver> makeObserver(double timerScale = 1, bool quiet = false,
                                                               std::shared_ptr<AudioProcessObjects> audio = nullptr) {
        thread = AccessibilityThread::shared();
        desktop = std::make_shared<CountingDesktop>(thread, quiet);
        AccessibilityMeetingObserver::Options options;
        options.thread = thread;
        options.desktop = desktop;
        options.audio = audio ? std::move(audio) : std::make_shared<SilentAudio>();
        options.timerScale = timerScale;
        NativeMeetingObserver::Callbacks callbacks;
        callbacks.evidence = [this](MeetingEvidence evidence) {
            std::lock_guard lock(mutex);
            evidences.push_back(std::move(evidence));
        };
        callbacks.status = [this](std::string status) {
            std::lock_guard lock(mutex);
            statuses.push_back(std::move(status));
        };
        callbacks.diagnostic = [this](std::string line) {
            std::lock_guard lock(mutex);
            diagnostics.push_back(std::move(line));
        };
        observer = AccessibilityMeetingObserver::make(std::move(callbacks), options);
        return observer;
    }

    void TearDown() override {
        if (observer) {
            observer->stop();
            observer->flush();
        }
    }

    // The newest evidence of the channel, if any.
    std::optional<MeetingEvidence> latestOn(const std::string& channel) {
        std::lock_guard lock(mutex);
        for (auto it = evidences.rbegin(); it != evidences.rend(); ++it) {
            if (it->channelID == channel) {
                return *it;
            }
        }
        return std::nullopt;
    }
    // The newest evidence of the window's process, if any.
    std::optional<MeetingEvidence> latest(std::int32_t processID) {
        std::lock_guard lock(mutex);
        for (auto it = evidences.rbegin(); it != evidences.rend(); ++it) {
            if (it->target.processID == processID) {
                return *it;
            }
        }
        return std::nullopt;
    }
    bool reaches(std::int32_t processID, MeetingSignal signal) {
        return eventually([&] {
            const auto evidence = latest(processID);
            return evidence && evidence->signal == signal;
        });
    }
    std::vector<MeetingEvidence> evidenceOf(std::int32_t processID) {
        std::lock_guard lock(mutex);
        std::vector<MeetingEvidence> result;
        std::copy_if(evidences.begin(), evidences.end(), std::back_inserter(result),
                     [&](const MeetingEvidence& evidence) { return evidence.target.processID == processID; });
        return result;
    }
    std::string lastStatus() {
        std::lock_guard lock(mutex);
        return statuses.empty() ? "" : statuses.back();
    }
    std::string lastDiagnostic() {
        std::lock_guard lock(mutex);
        return diagnostics.empty() ? "" : diagnostics.back();
    }
    std::size_t diagnosticCount() {
        std::lock_guard lock(mutex);
        return diagnostics.size();
    }
    // The X11 window of the process, as the window list shows it.
    static std::optional<std::uint32_t> x11Window(std::int32_t processID) {
        for (const CaptureWindowDescriptor& window : CaptureWindowList::all()) {
            if (window.processID == processID) {
                return window.id;
            }
        }
        return std::nullopt;
    }

    std::shared_ptr<AccessibilityThread> thread;
    std::shared_ptr<CountingDesktop> desktop;
    std::shared_ptr<AccessibilityMeetingObserver> observer;
    std::mutex mutex;
    std::vector<MeetingEvidence> evidences;
    std::vector<std::string> statuses;
    std::vector<std::string> diagnostics;
};

TEST_F(AccessibilityMeetingObserverTest, AWindowGoesFromTheLobbyIntoTheCallAndOutUnderOneChannel) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(eventually([&] { return x11Window(pid).has_value(); }));
    makeObserver()->start();

    ASSERT_TRUE(reaches(pid, MeetingSignal::candidate)) << lastDiagnostic();
    const MeetingEvidence lobby = *latest(pid);
    EXPECT_EQ(lobby.channelID, "native:" + std::to_string(pid) + ":" + std::to_string(*x11Window(pid)));
    EXPECT_EQ(lobby.provider, MeetingProvider::zoom);
    EXPECT_EQ(lobby.target.bundleID, "us.zoom.xos");
    EXPECT_EQ(lobby.title, "Zoom Meeting");
    EXPECT_EQ(lobby.reason, "Native pre-join lobby; attendance is not confirmed");
    ASSERT_TRUE(lobby.nativeDiagnostics.has_value());
    EXPECT_TRUE(lobby.nativeDiagnostics->scanComplete) << lastDiagnostic();
    EXPECT_TRUE(lobby.nativeDiagnostics->lobbyControl);
    EXPECT_EQ(lobby.nativeDiagnostics->matchingWindowCount, 1);
    EXPECT_EQ(lastStatus(), "Observing 1 application for meeting windows");
    EXPECT_TRUE(lastDiagnostic().starts_with("accessibility=true; apps=1; windows=1; controls=1; incomplete=0; "
                                             "failedApps=0; axErrors=; joined=0"))
        << lastDiagnostic();

    // The call's controls change the window's tree: its events ask for a
    // scan, no timer is needed (the next timed one is 8 seconds away).
    ASSERT_TRUE(window->send("joined"));
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined)) << lastDiagnostic();
    EXPECT_EQ(latest(pid)->channelID, lobby.channelID);
    EXPECT_EQ(latest(pid)->reason, "Native in-call leave and media/participant controls");
    EXPECT_TRUE(eventually([&] { return lastDiagnostic().ends_with("; joined=1"); }));

    ASSERT_TRUE(window->send("reconnecting"));
    ASSERT_TRUE(reaches(pid, MeetingSignal::reconnecting));
    ASSERT_TRUE(window->send("ended"));
    ASSERT_TRUE(reaches(pid, MeetingSignal::left));
    EXPECT_EQ(latest(pid)->reason, "Native meeting UI confirms leave or end");
    for (const MeetingEvidence& evidence : evidenceOf(pid)) {
        EXPECT_EQ(evidence.channelID, lobby.channelID) << "one window, one channel";
    }
}

TEST_F(AccessibilityMeetingObserverTest, AKilledApplicationIsReconciledAsLeftAndForgotten) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(window->send("joined"));
    makeObserver()->start();
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined)) << lastDiagnostic();

    window->kill();
    ASSERT_TRUE(reaches(pid, MeetingSignal::left)) << lastDiagnostic();
    EXPECT_EQ(latest(pid)->reason, "Native application terminated");
    EXPECT_TRUE(eventually([&] { return lastStatus() == "Ready · waiting for Zoom, Teams or a Google Meet tab"; }));
    EXPECT_TRUE(eventually([&] {
        return lastDiagnostic() == "accessibility=true; apps=0; windows=0; controls=0; incomplete=0; failedApps=0; "
                                   "axErrors=; joined=0";
    }));
    // Left is reported once; nothing follows for the process.
    const std::size_t reported = evidenceOf(pid).size();
    observer->refresh();
    const std::size_t scans = diagnosticCount();
    ASSERT_TRUE(eventually([&] { return diagnosticCount() > scans; }));
    EXPECT_EQ(evidenceOf(pid).size(), reported);
}

TEST_F(AccessibilityMeetingObserverTest, TwelveWindowsScanEightJoinedFirstAndMarkTheApplicationFailed) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(window->send("joined"));
    makeObserver()->start();
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined));
    const std::string channel = latest(pid)->channelID;

    ASSERT_TRUE(window->send("windows 11"));
    ASSERT_TRUE(eventually([&] { return lastDiagnostic().find("failedApps=1") != std::string::npos; }))
        << lastDiagnostic();
    EXPECT_NE(lastDiagnostic().find("; windows=8;"), std::string::npos) << lastDiagnostic();
    // The joined window is scanned first however the windows are listed.
    const std::size_t scans = diagnosticCount();
    observer->refresh();
    ASSERT_TRUE(eventually([&] { return diagnosticCount() > scans; }));
    ASSERT_TRUE(latestOn(channel).has_value());
    EXPECT_EQ(latestOn(channel)->signal, MeetingSignal::joined);
}

TEST_F(AccessibilityMeetingObserverTest, TheSwitchTurnedOffReportsKnownWindowsUnavailableOnTheTimer) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(window->send("joined"));
    // Timed scans 20 times sooner: every half second without the switch.
    makeObserver(0.05)->start();
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined));

    setSwitch(false);
    observer->refresh();
    ASSERT_TRUE(reaches(pid, MeetingSignal::unavailable));
    EXPECT_EQ(latest(pid)->reason, "Accessibility permission unavailable");
    ASSERT_TRUE(latest(pid)->nativeDiagnostics.has_value());
    EXPECT_EQ(latest(pid)->nativeDiagnostics->windowStatus, NativeWindowStatus::unavailable);
    EXPECT_EQ(latest(pid)->nativeDiagnostics->visitedNodes, 0);
    EXPECT_EQ(lastStatus(), "Accessibility permission is required for Zoom, Teams and Google Meet detection");
    EXPECT_EQ(lastDiagnostic(), "accessibility=false; scanSkipped=true");
    const auto unavailable = [&] {
        const auto all = evidenceOf(pid);
        return std::count_if(all.begin(), all.end(),
                             [](const MeetingEvidence& e) { return e.signal == MeetingSignal::unavailable; });
    };
    // Sent again by the timer, without any request.
    EXPECT_TRUE(eventually([&] { return unavailable() >= 3; }));

    setSwitch(true);
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined));
    EXPECT_TRUE(eventually([&] { return lastStatus() == "Observing 1 application for meeting windows"; }));
}

TEST_F(AccessibilityMeetingObserverTest, RequestsWithinTheDebounceGiveOneScanAndStartTwiceSubscribesOnce) {
    auto window = openMeetingWindow();
    // Only the test's own events reach the observer.
    makeObserver(1, true);
    observer->start();
    observer->start();
    ASSERT_TRUE(eventually([&] { return diagnosticCount() >= 1; }));
    observer->flush();
    EXPECT_EQ(desktop->subscriptions, 1);
    EXPECT_EQ(diagnosticCount(), 1u) << "one immediate scan";

    // Three events at once, then nothing else for longer than the debounce
    // (the next timed scan is 8 seconds away).
    thread->post([&] {
        for (int index = 0; index < 3; ++index) {
            desktop->send(0, AccessibilityDesktop::Event::workspace);
        }
    });
    ASSERT_TRUE(eventually([&] { return diagnosticCount() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    observer->flush();
    EXPECT_EQ(diagnosticCount(), 2u);

    // Events of processes the observer does not watch ask for nothing.
    thread->post([&] { desktop->send(1, AccessibilityDesktop::Event::window); });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    observer->flush();
    EXPECT_EQ(diagnosticCount(), 2u);
}

TEST_F(AccessibilityMeetingObserverTest, DesktopApplicationsOffIgnoresTheWindowAndReconcilesItAsLeft) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(window->send("joined"));
    makeObserver()->start();
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined));

    observer->configure(false, true);
    observer->refresh();
    ASSERT_TRUE(reaches(pid, MeetingSignal::left));
    EXPECT_TRUE(eventually([&] { return lastStatus() == "Ready · waiting for Zoom, Teams or a Google Meet tab"; }));
}

// The accessibility bus goes away under an observer that reports a call
// (its daemon is killed, as in a crash) while the meeting application
// keeps running, and a new launcher names a new bus: a meeting window
// shown on the new bus is reported once the bus is joined, though that
// bus gives its clients the names the first one gave (it numbers them
// from the start again), and its events ask for scans as before. Its
// chat is read into the recording's sidecar and the reading stopped, and
// then that bus goes away too, and the next one is read the same way.
TEST_F(AccessibilityMeetingObserverTest, AMeetingWindowOnTheBusThatReplacedALostOneIsReported) {
    test::TemporaryFolder library;
    auto first = openMeetingWindow();
    ASSERT_TRUE(first->send("joined"));
    makeObserver()->start();
    ASSERT_TRUE(reaches(first->processID(), MeetingSignal::joined)) << lastDiagnostic();

    std::vector<std::unique_ptr<test::FakeMeetingWindow>> windows;
    for (const char* round : {"second bus", "third bus"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(killAccessibilityBus());
        // The launcher ends with its bus, not at once: until then it names
        // the bus gone, or nothing.
        const std::string gone = accessibilityAddress;
        ASSERT_TRUE(eventually([&] {
            accessibilityAddress = launcherAddress();
            return !accessibilityAddress.empty() && accessibilityAddress != gone;
        })) << "no new launcher started";
        environment.set("AT_SPI_BUS_ADDRESS", accessibilityAddress);
        windows.push_back(openMeetingWindow());
        test::FakeMeetingWindow& window = *windows.back();
        const std::int32_t pid = window.processID();
        ASSERT_TRUE(eventually([&] { return reaches(pid, MeetingSignal::candidate); }, std::chrono::seconds(60)))
            << "the window on the new bus was never reported: " << lastDiagnostic();
        // Its controls change: the event asks for the scan (the next timed
        // one is seconds away).
        ASSERT_TRUE(window.send("joined"));
        ASSERT_TRUE(reaches(pid, MeetingSignal::joined)) << lastDiagnostic();
        EXPECT_EQ(latest(pid)->channelID, "native:" + std::to_string(pid) + ":" + std::to_string(*x11Window(pid)));

        Meeting meeting("Zoom Meeting", 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        const std::filesystem::path folder = Archive(library.path()).create(meeting);
        ASSERT_TRUE(window.send("chat-pane 1"));
        ASSERT_TRUE(window.send(std::string("say Rita|On the ") + round));
        NativeChatReader::Options options;
        options.thread = thread;
        options.desktop = std::make_shared<AtspiDesktop>(thread);
        options.trusted = [] { return true; };
        options.interval = std::chrono::milliseconds(200);
        auto reader = NativeChatReader::make({}, {}, options);
        reader->start(NativeChatReader::Target{pid, MeetingProvider::zoom, folder, meeting.id(), 0, "E"});
        EXPECT_TRUE(eventually([&] { return ChatArtifacts::load(folder).size() == 1; })) << "no chat was read";
        reader->stop();
        reader->flush();
    }
    // The last bus goes away after the reading stopped.
    ASSERT_TRUE(killAccessibilityBus());
    EXPECT_TRUE(eventually([&] { return thread->bus() == AccessibilityThread::Bus::silent; }))
        << "the loss of the bus went unnoticed";
    observer->refresh();
    EXPECT_TRUE(eventually([&] { return lastDiagnostic().starts_with("accessibilityBus=silent"); }))
        << lastDiagnostic();
}

// The accessibility bus goes away under an observer that reports a call,
// and the launcher starts a new one; the meeting application keeps
// running, its window on screen, but stays on the lost bus, so the new
// bus lists nothing of it and sends no event of it. That is no leave: the
// call is reported unavailable, its capture window still there, from
// scan to scan on the timer alone, and once the application quits it is
// reported left.
TEST_F(AccessibilityMeetingObserverTest, ACallLeftOnALostBusIsUnavailableUntilItsApplicationQuits) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(window->send("joined"));
    // Timed scans 20 times sooner.
    makeObserver(0.05)->start();
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined)) << lastDiagnostic();
    const std::string channel = latest(pid)->channelID;

    ASSERT_TRUE(killAccessibilityBus());
    const std::string gone = accessibilityAddress;
    ASSERT_TRUE(eventually([&] {
        accessibilityAddress = launcherAddress();
        return !accessibilityAddress.empty() && accessibilityAddress != gone;
    })) << "no new launcher started";
    environment.set("AT_SPI_BUS_ADDRESS", accessibilityAddress);

    const auto outsideTheList = [&] {
        const auto evidence = latest(pid);
        return evidence && evidence->signal == MeetingSignal::unavailable &&
               evidence->reason == "Original capture window remains present outside the accessibility window list";
    };
    ASSERT_TRUE(eventually(outsideTheList, std::chrono::seconds(60))) << lastDiagnostic();
    EXPECT_EQ(latest(pid)->channelID, channel);
    ASSERT_TRUE(latest(pid)->nativeDiagnostics.has_value());
    EXPECT_TRUE(latest(pid)->nativeDiagnostics->supportsExistingWindow());
    // Scans of the new bus go on by themselves, and each finds the call
    // as before.
    const std::size_t scans = diagnosticCount();
    ASSERT_TRUE(eventually([&] { return diagnosticCount() >= scans + 3; })) << lastDiagnostic();
    EXPECT_TRUE(lastDiagnostic().starts_with("accessibility=true; apps=0;")) << lastDiagnostic();
    EXPECT_TRUE(outsideTheList());
    for (const MeetingEvidence& evidence : evidenceOf(pid)) {
        EXPECT_NE(evidence.signal, MeetingSignal::left) << evidence.reason;
    }
    EXPECT_EQ(lastStatus(), "Observing 1 application for meeting windows");

    window->kill();
    ASSERT_TRUE(reaches(pid, MeetingSignal::left)) << lastDiagnostic();
    EXPECT_EQ(latest(pid)->reason, "Native application terminated");
    EXPECT_TRUE(eventually([&] { return lastStatus() == "Ready · waiting for Zoom, Teams or a Google Meet tab"; }));
}

// Chromium on the test display, its pages on this test's accessibility
// bus, showing the Meet call that the test's HTTPS server answers for.
class MeetTabTest : public AccessibilityMeetingObserverTest {
protected:
    std::unique_ptr<test::MeetTabBrowser> openMeetTab() {
        test::MeetTabBrowser::Options options;
        options.profile = home.path() / "chromium";
        options.environment = ChildProcess::currentEnvironment();
        auto browser = std::make_unique<test::MeetTabBrowser>(options);
        EXPECT_TRUE(eventually([&] { return x11Window(browser->processID()).has_value(); }));
        return browser;
    }
    // The microphone taken by a recorder that the sound server counts as
    // chromium's, as the tab's call would take it.
    static std::unique_ptr<ChildProcess> recordAsChromium() {
        ChildProcess::Options options;
        options.executable = "parec";
        options.arguments = {"--raw", "--latency-msec=100"};
        auto environment = ChildProcess::currentEnvironment();
        environment["PULSE_PROP"] = "application.process.binary=chromium application.name=Chromium";
        options.environment = std::move(environment);
        options.standardOutput = ChildProcess::Stream::null;
        options.standardError = ChildProcess::Stream::null;
        return std::make_unique<ChildProcess>(options);
    }
};

TEST_F(MeetTabTest, AMeetTabGoesFromTheLobbyIntoTheCallAndOutUnderOneChannel) {
    auto browser = openMeetTab();
    const std::int32_t pid = browser->processID();
    makeObserver(0.25)->start();

    ASSERT_TRUE(reaches(pid, MeetingSignal::candidate)) << lastDiagnostic();
    const MeetingEvidence lobby = *latest(pid);
    ASSERT_TRUE(x11Window(pid).has_value());
    EXPECT_EQ(lobby.channelID, "native:" + std::to_string(pid) + ":" + std::to_string(*x11Window(pid)));
    EXPECT_EQ(lobby.provider, MeetingProvider::meet);
    EXPECT_EQ(lobby.meetingID, "abc-defg-hij");
    EXPECT_EQ(lobby.adapter, "meet-ax/2.2.0");
    EXPECT_EQ(lobby.target.bundleID, "org.chromium.Chromium");
    EXPECT_EQ(lobby.title, "Meet - abc-defg-hij - Chromium");
    EXPECT_EQ(lobby.reason, "Browser pre-join lobby; attendance is not confirmed");
    ASSERT_TRUE(lobby.nativeDiagnostics.has_value());
    EXPECT_TRUE(lobby.nativeDiagnostics->lobbyControl);
    EXPECT_FALSE(lobby.nativeDiagnostics->leaveControl);
    EXPECT_EQ(lobby.nativeDiagnostics->matchingWindowCount, 1);
    EXPECT_EQ(lastStatus(), "Observing 1 application for meeting windows");

    browser->show("joined");
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined)) << lastDiagnostic();
    const MeetingEvidence joined = *latest(pid);
    EXPECT_EQ(joined.channelID, lobby.channelID);
    EXPECT_EQ(joined.reason, "Browser in-call leave and media/participant controls");
    EXPECT_TRUE(joined.target.tabActive);
    ASSERT_TRUE(joined.nativeDiagnostics.has_value());
    EXPECT_TRUE(joined.nativeDiagnostics->leaveControl);
    EXPECT_TRUE(joined.nativeDiagnostics->mediaControl);
    EXPECT_TRUE(eventually([&] { return lastDiagnostic().ends_with("; joined=1"); }));

    browser->show("ended");
    ASSERT_TRUE(reaches(pid, MeetingSignal::left)) << lastDiagnostic();
    EXPECT_EQ(latest(pid)->reason, "Browser meeting UI confirms leave or end");
    for (const MeetingEvidence& evidence : evidenceOf(pid)) {
        EXPECT_EQ(evidence.channelID, lobby.channelID) << "one tab, one channel";
    }
}

TEST_F(MeetTabTest, ACallBehindAnotherTabStaysReportedWhileTheBrowserKeepsTheMicrophone) {
    auto browser = openMeetTab();
    const std::int32_t pid = browser->processID();
    browser->show("joined");
    makeObserver(0.25, false, std::make_shared<PulseAudioProcessObjects>())->start();
    ASSERT_TRUE(reaches(pid, MeetingSignal::joined)) << lastDiagnostic();
    const std::string channel = latest(pid)->channelID;

    auto microphone = recordAsChromium();
    ASSERT_TRUE(eventually([&] { return latest(pid)->microphoneActive == true; })) << lastDiagnostic();
    browser->openTab(test::MeetTabBrowser::otherAddress);
    ASSERT_TRUE(eventually([&] {
        const auto evidence = latest(pid);
        return evidence->target.tabActive == false;
    })) << lastDiagnostic();
    const MeetingEvidence background = *latest(pid);
    EXPECT_EQ(background.channelID, channel);
    EXPECT_EQ(background.signal, MeetingSignal::joined);
    EXPECT_EQ(background.reason, "Meeting tab is in the background; the browser microphone remains active");
    EXPECT_EQ(background.microphoneActive, true);

    // The call no longer holds the microphone: nothing vouches for the tab,
    // and its window, still listed, is reconciled.
    microphone->kill();
    microphone->wait();
    ASSERT_TRUE(reaches(pid, MeetingSignal::unavailable)) << lastDiagnostic();
    EXPECT_EQ(latest(pid)->channelID, channel);
    EXPECT_EQ(latest(pid)->reason,
              "Native meeting window is still enumerated; its capture-window mapping is unavailable or changed");
}

} // namespace
} // namespace mirvak
