// The chat capture coordinator over a real meeting folder and a real
// detection inbox, on a scripted uptime clock, wall clock and window list:
// which source a first bind chooses, how the lease is renewed and withdrawn,
// the throttle of fresh bindings, and failures of the lease file.
#include "Mirvak/detection/ChatCaptureCoordinator.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Status = ChatCaptureCoordinator::Status;

constexpr std::uint32_t recordedWindow = 0x600007;
// Now, in whole seconds: the inbox prunes its records by their files' times,
// and stored evidence keeps whole seconds.
const double wallStart = std::floor(Date::now().secondsSince1970);

CaptureWindowDescriptor listedWindow(std::uint32_t id, std::int32_t processID, const std::string& bundleID,
                                     const std::string& title = "Meeting") {
    CaptureWindowDescriptor window;
    window.id = id;
    window.processID = processID;
    window.bundleID = bundleID;
    window.title = title;
    window.bounds = WindowBounds{0, 0, 1280, 720};
    return window;
}

// A joined, shown Meet tab of the recorded Chrome window.
MeetingEvidence meetTab(const std::string& channel = "browser:chrome:tab-7",
                        const std::string& meetingID = "abc-defg-hij") {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.processID = 777;
    target.windowID = recordedWindow;
    target.browserWindowID = 7;
    target.title = "Meet - " + meetingID;
    target.tabActive = true;
    return MeetingEvidence(channel, MeetingProvider::meet, meetingID, MeetingSignal::joined, "Weekly sync",
                           "meet-dom/2.1.1", "joined", target, Date(wallStart));
}

// The native evidence of a Zoom window.
MeetingEvidence zoomWindow(MeetingProvider provider = MeetingProvider::zoom) {
    DetectionTarget target;
    target.bundleID = "us.zoom.xos";
    target.processID = 4242;
    target.windowID = recordedWindow;
    target.title = "Zoom Meeting";
    return MeetingEvidence("native:us.zoom.xos:" + std::to_string(recordedWindow), provider, "zoom-1",
                           MeetingSignal::joined, "Zoom Meeting", "zoom-ax/1", "joined", target, Date(wallStart));
}

// Public: the rows of the tables arrange the fixture themselves.
class ChatCaptureCoordination : public testing::Test {
public:
    ChatCaptureCoordination() {
        // No accessibility bus: the reader's thread only runs its passes.
        environment.set("AT_SPI_BUS_ADDRESS", "unix:path=" + (temporary.path() / "no-bus").string());
        fs::create_directories(temporary.path() / "Library");
        Meeting meeting("Weekly sync", 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        folder = Archive(temporary.path() / "Library").create(meeting);
        meetingID = meeting.id();
        windows = {listedWindow(recordedWindow, 777, "com.google.Chrome", "Meet - abc-defg-hij - Google Chrome")};
        NativeChatReader::Options options;
        options.interval = std::chrono::hours(1);
        reader = NativeChatReader::make(
            [this] { return clock; }, [](std::int32_t) -> std::optional<std::vector<NativeChatRow>> { return std::nullopt; },
            options);
        coordinator = std::make_unique<ChatCaptureCoordinator>(
            DetectionInbox(bridge()), [this] { return clock; }, [this] { return windows; },
            [this](Status status) {
                std::lock_guard lock(mutex);
                statuses.push_back(status);
            },
            reader, [this] { return Date(wall); });
    }

    fs::path bridge() const { return temporary.path() / "Bridge"; }
    fs::path leaseFile() const { return bridge() / "chat-recording.json"; }

    void bind(const std::optional<MeetingEvidence>& evidence = std::nullopt,
              const std::optional<Uuid>& epoch = std::nullopt) {
        coordinator->bind(folder, epoch.value_or(firstEpoch), evidence, recordedWindow).get();
    }
    std::vector<Status> reported() {
        std::lock_guard lock(mutex);
        return statuses;
    }
    std::optional<Status> last() {
        std::lock_guard lock(mutex);
        return statuses.empty() ? std::nullopt : std::optional(statuses.back());
    }
    std::optional<ChatCaptureLease> stored() const { return ChatLeaseStore(DetectionInbox(bridge())).load(clock); }
    void submit(MeetingEvidence evidence, double observedAt) {
        evidence.observedAt = Date(observedAt);
        // The inbox orders records by their host uptime: one second apart,
        // in the order submitted.
        DetectionInbox(bridge()).submit(evidence, Date(wall), clock - 100 + static_cast<double>(++submitted));
    }
    void change(const std::function<void(Meeting&)>& edit) {
        Meeting meeting = Archive::read(folder);
        edit(meeting);
        Archive::save(meeting, folder);
    }
    static void forbidTranscription(Meeting& meeting) {
        RecordingOptions options;
        options.microphone = true;
        options.transcription = false;
        meeting.recordingOptions = options;
    }

    TemporaryFolder temporary;
    ScopedEnvironment environment;
    fs::path folder;
    std::string meetingID;
    double clock = 500;
    double wall = wallStart + 5;
    int submitted = 0;
    std::vector<CaptureWindowDescriptor> windows;
    std::mutex mutex;
    std::vector<Status> statuses;
    Uuid firstEpoch = Uuid::random();
    std::shared_ptr<NativeChatReader> reader;
    std::unique_ptr<ChatCaptureCoordinator> coordinator;
};

TEST_F(ChatCaptureCoordination, AFirstBindChoosesItsSourceFromTheEvidenceTheWindowsAndTheInbox) {
    // name | evidence given | what the test adds (windows, inbox records,
    // manifest) | status | lease's channel (empty: no lease) | native
    // provider (none: not bound)
    const struct {
        const char* name;
        std::optional<MeetingEvidence> evidence;
        std::function<void(ChatCaptureCoordination&)> arrange;
        Status status;
        std::string channel;
        std::optional<MeetingProvider> native;
    } cases[] = {
        {"a manual Zoom window: the native reader", std::nullopt,
         [](ChatCaptureCoordination& test) { test.windows = {listedWindow(recordedWindow, 4242, "us.zoom.xos")}; },
         Status::accessibility, "", MeetingProvider::zoom},
        {"a manual Teams window: the native reader", std::nullopt,
         [](ChatCaptureCoordination& test) {
             test.windows = {listedWindow(recordedWindow, 4343, "com.microsoft.teams2")};
         },
         Status::accessibility, "", MeetingProvider::teams},
        {"detected Zoom evidence: the native reader", zoomWindow(), {}, Status::accessibility, "", MeetingProvider::zoom},
        {"Zoom's process with another provider: the browser search, which it fails",
         zoomWindow(MeetingProvider::meet),
         {},
         Status::waiting,
         "",
         std::nullopt},
        {"a manual window of another application without tab evidence", std::nullopt,
         [](ChatCaptureCoordination& test) { test.windows = {listedWindow(recordedWindow, 99, "org.gnome.Terminal")}; },
         Status::waiting, "", std::nullopt},
        {"a window no longer listed", std::nullopt, [](ChatCaptureCoordination& test) { test.windows.clear(); },
         Status::waiting, "", std::nullopt},
        {"the detected tab itself", meetTab(), {}, Status::browser, "browser:chrome:tab-7", std::nullopt},
        {"the detected tab used whatever its age", meetTab(),
         [](ChatCaptureCoordination& test) { test.wall = wallStart + 3600; }, Status::browser,
         "browser:chrome:tab-7", std::nullopt},
        {"a manual recording of a tab the inbox shows", std::nullopt,
         [](ChatCaptureCoordination& test) { test.submit(meetTab("browser:chrome:tab-9"), wallStart); },
         Status::browser, "browser:chrome:tab-9", std::nullopt},
        {"the newest record of a channel counts", std::nullopt,
         [](ChatCaptureCoordination& test) {
             MeetingEvidence left = meetTab("browser:chrome:tab-9");
             left.signal = MeetingSignal::left;
             test.submit(meetTab("browser:chrome:tab-9"), wallStart);
             test.submit(left, wallStart + 1);
         },
         Status::waiting, "", std::nullopt},
        {"a detected candidate found joined in the inbox",
         [] {
             MeetingEvidence candidate = meetTab("browser:chrome:tab-9");
             candidate.signal = MeetingSignal::candidate;
             return candidate;
         }(),
         [](ChatCaptureCoordination& test) { test.submit(meetTab("browser:chrome:tab-9"), wallStart); },
         Status::browser, "browser:chrome:tab-9", std::nullopt},
        {"inbox evidence of another meeting than the detected one",
         [] {
             MeetingEvidence candidate = meetTab();
             candidate.target.browserWindowID.reset();
             return candidate;
         }(),
         [](ChatCaptureCoordination& test) {
             test.submit(meetTab("browser:chrome:tab-9", "xyz-wxyz-xyz"), wallStart);
         },
         Status::waiting, "", std::nullopt},
        {"two tabs showing the recorded window", std::nullopt,
         [](ChatCaptureCoordination& test) {
             test.submit(meetTab("browser:chrome:tab-8"), wallStart);
             test.submit(meetTab("browser:chrome:tab-9"), wallStart);
         },
         Status::waiting, "", std::nullopt},
        {"inbox evidence observed in the future", std::nullopt,
         [](ChatCaptureCoordination& test) { test.submit(meetTab("browser:chrome:tab-9"), wallStart + 6); },
         Status::waiting, "", std::nullopt},
        {"inbox evidence 20 s old", std::nullopt,
         [](ChatCaptureCoordination& test) { test.submit(meetTab("browser:chrome:tab-9"), wallStart - 15); },
         Status::waiting, "", std::nullopt},
        {"inbox evidence 19 s old", std::nullopt,
         [](ChatCaptureCoordination& test) { test.submit(meetTab("browser:chrome:tab-9"), wallStart - 14); },
         Status::browser, "browser:chrome:tab-9", std::nullopt},
        {"transcription forbidden", meetTab(),
         [](ChatCaptureCoordination& test) { test.change(&ChatCaptureCoordination::forbidTranscription); },
         Status::disabled, "", std::nullopt},
        {"a paused manifest", meetTab(),
         [](ChatCaptureCoordination& test) { test.change([](Meeting& meeting) { meeting.state = SessionState::paused; }); },
         Status::waiting, "", std::nullopt},
        {"no manifest", meetTab(),
         [](ChatCaptureCoordination& test) { fs::remove(test.folder / "manifest.json"); }, Status::unavailable, "",
         std::nullopt},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // A fresh folder, inbox and coordinator for each row.
        fs::remove_all(bridge());
        Meeting meeting("Weekly sync", 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        folder = Archive(temporary.path() / "Library").create(meeting);
        meetingID = meeting.id();
        windows = {listedWindow(recordedWindow, 777, "com.google.Chrome", "Meet - abc-defg-hij - Google Chrome")};
        wall = wallStart + 5;
        coordinator = std::make_unique<ChatCaptureCoordinator>(
            DetectionInbox(bridge()), [this] { return clock; }, [this] { return windows; },
            [this](Status status) {
                std::lock_guard lock(mutex);
                statuses.push_back(status);
            },
            reader, [this] { return Date(wall); });
        if (one.arrange) {
            one.arrange(*this);
        }
        bind(one.evidence);
        EXPECT_EQ(last(), one.status);
        const std::optional<ChatCaptureLease> lease = stored();
        EXPECT_EQ(lease ? lease->channelID : "", one.channel);
        EXPECT_EQ(coordinator->lease().get().has_value(), !one.channel.empty());
        const auto native = coordinator->nativeTarget().get();
        EXPECT_EQ(native ? std::optional(native->provider) : std::nullopt, one.native);
        reader->flush();
        const auto reading = reader->state().target;
        EXPECT_EQ(reading.has_value(), one.native.has_value());
        if (native) {
            EXPECT_EQ(*native, *reading);
            EXPECT_EQ(native->directory, folder);
            EXPECT_EQ(native->meetingID, meetingID);
            EXPECT_EQ(native->hostStart, 100);
            EXPECT_EQ(native->epoch, firstEpoch.text());
        }
        coordinator->stop().get();
        reader->flush();
    }
}

TEST_F(ChatCaptureCoordination, ALeaseIsRenewedWithItsCaptureStartAndWithdrawnByStop) {
    bind(meetTab());
    auto lease = stored();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->directory, folder);
    EXPECT_EQ(lease->meetingID, meetingID);
    EXPECT_EQ(lease->epoch, firstEpoch.text());
    EXPECT_EQ(lease->provider, MeetingProvider::meet);
    EXPECT_EQ(lease->providerMeetingID, "abc-defg-hij");
    EXPECT_EQ(lease->browserWindowID, 7);
    EXPECT_EQ(lease->hostStart, 100);
    EXPECT_EQ(lease->captureStart, 500);
    EXPECT_EQ(lease->expiresAt, 504);

    clock = 501; // within the throttle: a renewal is no fresh binding
    bind(meetTab());
    lease = stored();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->captureStart, 500);
    EXPECT_EQ(lease->renewedAt, 501);
    EXPECT_EQ(lease->expiresAt, 505);
    EXPECT_EQ(reported(), (std::vector<Status>{Status::browser, Status::browser}));

    coordinator->stop().get();
    EXPECT_EQ(last(), Status::waiting);
    EXPECT_FALSE(fs::exists(leaseFile()));
    EXPECT_FALSE(coordinator->lease().get());
}

TEST_F(ChatCaptureCoordination, AManifestThatNoLongerPermitsChatWithdrawsTheBinding) {
    // name | the binding made first | the manifest's change | status
    const struct {
        const char* name;
        bool native;
        std::function<void(Meeting&)> edit;
        Status status;
    } cases[] = {
        {"transcription forbidden, browser", false, &ChatCaptureCoordination::forbidTranscription, Status::disabled},
        {"transcription forbidden, native", true, &ChatCaptureCoordination::forbidTranscription, Status::disabled},
        {"paused, browser", false, [](Meeting& meeting) { meeting.state = SessionState::paused; }, Status::waiting},
        {"paused, native", true, [](Meeting& meeting) { meeting.state = SessionState::paused; }, Status::waiting},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        change([](Meeting& meeting) {
            meeting.state = SessionState::recording;
            meeting.recordingOptions.reset();
        });
        const Uuid epoch = Uuid::random();
        bind(one.native ? std::optional(zoomWindow()) : std::optional(meetTab()), epoch);
        ASSERT_EQ(last(), one.native ? Status::accessibility : Status::browser);
        change(one.edit);
        clock += 1;
        bind(one.native ? std::optional(zoomWindow()) : std::optional(meetTab()), epoch);
        EXPECT_EQ(last(), one.status);
        EXPECT_FALSE(fs::exists(leaseFile()));
        EXPECT_FALSE(coordinator->lease().get());
        EXPECT_FALSE(coordinator->nativeTarget().get());
        reader->flush();
        EXPECT_FALSE(reader->state().target);
    }
}

TEST_F(ChatCaptureCoordination, FreshBindingsOfOneEpochAreThrottledForThreeSecondsButANewEpochIsNot) {
    windows = {listedWindow(recordedWindow, 99, "org.gnome.Terminal")};
    bind();
    EXPECT_EQ(reported(), std::vector<Status>{Status::waiting});
    clock = 501;
    bind();
    EXPECT_EQ(reported(), std::vector<Status>{Status::waiting}) << "throttled: nothing reported";
    clock = 503;
    bind();
    EXPECT_EQ(reported(), (std::vector<Status>{Status::waiting, Status::waiting}));

    clock = 503.5;
    windows = {listedWindow(recordedWindow, 4242, "us.zoom.xos")};
    const Uuid next = Uuid::random();
    bind(std::nullopt, next);
    EXPECT_EQ(last(), Status::accessibility);
    EXPECT_EQ(coordinator->nativeTarget().get()->epoch, next.text());

    // Bound: later binds of that epoch confirm it, throttle or not.
    clock = 504;
    bind(std::nullopt, next);
    EXPECT_EQ(reported().size(), 4u);
    EXPECT_EQ(last(), Status::accessibility);
}

TEST_F(ChatCaptureCoordination, ALeaseThatCannotBeWrittenIsUnavailableAndTheNextBindingStartsAfresh) {
    bind(meetTab());
    ASSERT_EQ(last(), Status::browser);

    // The inbox root becomes a file: the renewal cannot be written.
    fs::remove_all(bridge());
    std::ofstream(bridge()) << "not a folder";
    clock = 501;
    bind(meetTab());
    EXPECT_EQ(last(), Status::unavailable);
    EXPECT_FALSE(coordinator->lease().get());

    fs::remove(bridge());
    clock = 502; // the first attempt, at 500, still throttles
    const std::size_t before = reported().size();
    bind(meetTab());
    EXPECT_EQ(reported().size(), before);
    clock = 503;
    bind(meetTab());
    EXPECT_EQ(last(), Status::browser);
    const auto lease = stored();
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->captureStart, 503);
}

TEST_F(ChatCaptureCoordination, StopWhileUnboundStillReportsWaitingAndRunsItsCompletion) {
    bool completed = false;
    coordinator->stop([&] { completed = true; }).get();
    EXPECT_TRUE(completed);
    EXPECT_EQ(reported(), std::vector<Status>{Status::waiting});
}

} // namespace
} // namespace mirvak::test
