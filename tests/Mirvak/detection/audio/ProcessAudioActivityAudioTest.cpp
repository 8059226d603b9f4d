// The audio of other processes on the test sound server (scripts/test's
// PulseAudio): real recording and playback processes, followed through
// the server's streams.
#include "Mirvak/detection/AudioPossibleCallObserver.h"
#include "Mirvak/detection/ProcessAudioActivity.h"
#include "Mirvak/platform/PulseAudioProcessObjects.h"
#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace mirvak {
namespace {

using Activity = ProcessAudioActivity::Activity;
// An answer of its own beside true and false: a watched process whose stream is corked reads
// false, while one that was killed reads absent.
constexpr std::optional<bool> absent = std::nullopt;

// A process that records from the default source, with the identity its
// sound-server client claims.
std::unique_ptr<ChildProcess> recorder(const std::string& binary) {
    ChildProcess::Options options;
    options.executable = "parec";
    // What is recorded is thrown away, so the process keeps its stream open until a test kills it.
    options.arguments = {"--raw", "/dev/null"};
    auto environment = ChildProcess::currentEnvironment();
    // libpulse reads PULSE_PROP in the child and sends the property with its client, so the server
    // shows this binary although parec is what runs.
    environment["PULSE_PROP"] = "application.process.binary=" + binary;
    options.environment = environment;
    options.standardOutput = ChildProcess::Stream::null;
    return std::make_unique<ChildProcess>(options);
}

// Silence played into the default sink (the null sink "speakers").
std::unique_ptr<ChildProcess> player(const std::string& binary) {
    ChildProcess::Options options;
    options.executable = "pacat";
    // /dev/zero has no end, so the playback stream lasts as long as the process.
    options.arguments = {"--playback", "--raw", "/dev/zero"};
    auto environment = ChildProcess::currentEnvironment();
    environment["PULSE_PROP"] = "application.process.binary=" + binary;
    options.environment = environment;
    options.standardOutput = ChildProcess::Stream::null;
    return std::make_unique<ChildProcess>(options);
}

// Waits until `done` holds, polling: the server's state is what is waited
// for, and the bound only keeps a fault from hanging the test.
bool eventually(const std::function<bool()>& done) {
    // The condition is tested before the clock, so one that already holds returns at once; the 20
    // seconds are checked between calls and cannot cut short a `done` that blocks.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Holds one activity reader over the real server. The queue and the process objects are declared
// before the activity because its initialiser uses both.
class ProcessAudioActivityAudioTest : public ::testing::Test {
protected:
    ProcessAudioActivityAudioTest() {
        activity->changed = [this] { ++changes; };
    }
    void watch(std::map<std::int32_t, std::string> processes) {
        // Waiting for the task keeps the captured reference to `processes` valid and means the
        // watch is in place when this returns.
        queue->submit([&] { activity->watch(processes); }).get();
    }
    Activity of(pid_t process) const { return activity->activity(static_cast<std::int32_t>(process)); }

    std::shared_ptr<SerialExecutor> queue = std::make_shared<SerialExecutor>();
    std::shared_ptr<PulseAudioProcessObjects> objects = std::make_shared<PulseAudioProcessObjects>();
    std::shared_ptr<ProcessAudioActivity> activity = ProcessAudioActivity::make(queue, objects);
    std::atomic<int> changes = 0;
};

TEST_F(ProcessAudioActivityAudioTest, ARecordingProcessIsZoomWithInputUntilItIsKilled) {
    auto zoom = recorder("zoom");
    // Lists afresh on each call, so it is empty until the recorder's stream has reached the
    // server.
    const auto zoomObject = [&]() -> std::optional<AudioProcessObjects::Object> {
        for (const auto& object : objects->list().objects) {
            if (object.processID == zoom->pid()) {
                return object;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return zoomObject().has_value(); }));
    // The identity follows the claimed binary: "zoom" gives us.zoom.xos.
    EXPECT_EQ(zoomObject()->bundleID, "us.zoom.xos");
    EXPECT_EQ(zoomObject()->runningInput, true);
    EXPECT_EQ(zoomObject()->runningOutput, false);

    watch({{zoom->pid(), "us.zoom.xos"}});
    // No polling here: the recording was already listed above, so the watch finds it at once.
    EXPECT_EQ(of(zoom->pid()), (Activity{true, false}));

    const pid_t gone = zoom->pid();
    // Setting up the watch may have raised the counter already; only the difference from here on
    // belongs to the kill.
    const int before = changes;
    zoom->kill();
    zoom->wait();
    ASSERT_TRUE(eventually([&] { return of(gone) == Activity{absent, absent}; }));
    // The queue runs its tasks in order, so once this empty one is done, a notice queued before it
    // has been counted. Input goes from true to absent and output from false to absent, yet that
    // is one change, not two.
    queue->submit([] {}).get();
    EXPECT_EQ(changes - before, 1);
}

TEST_F(ProcessAudioActivityAudioTest, ACorkedRecordingStreamIsNoInput) {
    PulseConnection connection("Mirvak tests", "test.corked");
    pa_stream* stream = nullptr;
    {
        // Calls on the context and its streams are made under the connection's lock. The block
        // releases it before the polling below, so the connection can go on with its work
        // meanwhile.
        PulseConnection::Lock lock(connection);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
        stream = pa_stream_new(connection.context(), "corked", &spec, nullptr);
        ASSERT_NE(stream, nullptr);
        // A null device means the default source. Corked, the stream exists on the server but is
        // paused from the start.
        ASSERT_EQ(pa_stream_connect_record(stream, nullptr, nullptr, PA_STREAM_START_CORKED), 0);
    }
    const auto self = static_cast<std::int32_t>(::getpid());
    watch({{self, "org.example.Tests"}});
    // The stream may come after the first listing: its arrival is a notice.
    ASSERT_TRUE(eventually([&] { return activity->activity(self).input.has_value(); }));
    // False and not absent: the server lists the stream, but a paused one does not count as
    // recording.
    EXPECT_EQ(activity->activity(self).input, false);
    PulseConnection::Lock lock(connection);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

TEST_F(ProcessAudioActivityAudioTest, PlayingIntoTheNullSinkIsOutput) {
    auto music = player("org.example.Player");
    watch({{music->pid(), "org.example.Player"}});
    // The stream may come after the first listing: its arrival is a notice.
    ASSERT_TRUE(eventually([&] { return of(music->pid()).output == true; }));
    // A process known only by its playback has a definite false for input.
    EXPECT_EQ(of(music->pid()).input, false);
}

TEST(AudioPossibleCallObserverAudioTest, AServerThatStopsMidRunGivesItsStatus) {
    // A server of this test's own, so that stopping it disturbs no other.
    test::TemporaryFolder folder;
    const std::string socket = (folder.path() / "native").string();
    ChildProcess::Options options;
    options.executable = "pulseaudio";
    // With -n the default startup script is skipped, so just the modules named here are loaded;
    // the idle time of -1 keeps the server running without clients.
    options.arguments = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
                         "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                         "--load=module-null-sink sink_name=private"};
    auto environment = ChildProcess::currentEnvironment();
    environment["HOME"] = folder.path().string();
    environment["XDG_RUNTIME_DIR"] = folder.path().string();
    options.environment = environment;
    options.standardOutput = ChildProcess::Stream::null;
    options.standardError = ChildProcess::Stream::null;
    auto server = std::make_unique<ChildProcess>(options);
    test::ScopedEnvironment pointed;
    // Set before the process objects are made, since libpulse looks the server up when it
    // connects.
    pointed.set("PULSE_SERVER", "unix:" + socket);

    auto objects = std::make_shared<PulseAudioProcessObjects>();
    // The server needs a moment to open its socket; status 0 shows that listing works before the
    // observer starts.
    ASSERT_TRUE(eventually([&] { return objects->list().status == 0; }));
    test::Collected<std::string> details;
    AudioPossibleCallObserver observer(
        objects, [&](std::vector<AudioProcessSample>, double, std::string detail) { details.add(detail); }, {},
        std::chrono::milliseconds(100));
    observer.start();
    ASSERT_TRUE(details.waitUntil([](const auto& lines) { return !lines.empty(); }));
    EXPECT_TRUE(details.values().front().starts_with("processListStatus=0") ||
                details.values().front().starts_with("objects="))
        << details.values().front();

    server->terminate();
    server->wait();
    // Looks at the newest line, because good readings from before the stop come first. Status 0
    // with no objects is what a running, idle server gives, so it does not end the wait.
    ASSERT_TRUE(details.waitUntil([](const auto& lines) {
        return !lines.empty() && lines.back().starts_with("processListStatus=") && lines.back() != "processListStatus=0; objects=0";
    }));
    EXPECT_TRUE(details.values().back().ends_with("; objects=0"));
    // The flush waits for the observer's remaining work while `details`, which its callback refers
    // to, still exists.
    observer.stop();
    observer.flush().get();
}

} // namespace
} // namespace mirvak
