#pragma once

#include "Mirvak/capture/CaptureEngine.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/support/Eventually.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Reaches the engine's insides from the tests: its queue and the steps the
// timer and the sources drive.
struct CaptureEngineProbe {
    static void onQueue(CaptureEngine& engine, const std::function<void(CaptureEngine&)>& work) {
        engine.queue_->submit([&] { work(engine); }).get();
    }
    static void tick(CaptureEngine& engine) {
        onQueue(engine, [](CaptureEngine& self) { self.healthTick(); });
    }
    static const Meeting& meeting(CaptureEngine& engine) { return *engine.meeting_; }
    static std::shared_ptr<SerialExecutor> queue(CaptureEngine& engine) { return engine.queue_; }
    static std::map<std::string, CallbackObservation> observations(CaptureEngine& engine) {
        std::lock_guard lock(engine.videoDiagnosticsLock_);
        return engine.callbackObservations_;
    }
    static bool overloaded(CaptureEngine& engine) {
        std::lock_guard lock(engine.overloadLock_);
        return engine.overloaded_;
    }
    static std::vector<std::string> writerIDs(CaptureEngine& engine) {
        std::vector<std::string> ids;
        onQueue(engine, [&](CaptureEngine& self) {
            for (const auto& entry : self.writers_) {
                ids.push_back(entry.first);
            }
        });
        return ids;
    }
    static double segmentSeconds(CaptureEngine& engine, const std::string& sourceID) {
        double seconds = 0;
        onQueue(engine, [&](CaptureEngine& self) { seconds = self.writers_.at(sourceID)->segmentSeconds(); });
        return seconds;
    }
    static TrackHealth health(CaptureEngine& engine, const std::string& sourceID) {
        TrackHealth health;
        onQueue(engine, [&](CaptureEngine& self) { health = self.writers_.at(sourceID)->health(); });
        return health;
    }
    // Microphone registrations still being stopped.
    static std::size_t closingMicrophones(CaptureEngine& engine) {
        std::size_t count = 0;
        onQueue(engine, [&](CaptureEngine& self) { count = self.closingMicrophones_.size(); });
        return count;
    }
    static void writeDiagnostics(CaptureEngine& engine, const std::string& reason) {
        onQueue(engine, [&](CaptureEngine& self) { self.writeDiagnostics(reason); });
    }
};

namespace test {

// A stream the test drives by hand.
class FakeStream {
public:
    CaptureStreamHandlers handlers;
    CaptureStreamConfiguration configuration;
    ShareableWindow window;
    std::vector<CaptureStreamOutput> outputs;
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    std::function<void()> startHook; // may throw

    void screen(WindowFrame frame) { handlers.screen(std::move(frame)); }
    void audio(MediaSample sample) { handlers.audio(std::move(sample)); }
};

class FakeStreamProvider final : public CaptureStreamProvider {
public:
    std::optional<ShareableWindow> shown; // the one window that exists
    std::function<void()> windowHook;
    std::shared_ptr<FakeStream> last;
    std::function<void()> startHook;

    std::optional<ShareableWindow> window(std::uint32_t windowID) override;
    std::unique_ptr<CaptureStream> makeStream(const ShareableWindow& window,
                                              const CaptureStreamConfiguration& configuration,
                                              CaptureStreamHandlers handlers) override;
};

class FakeMicrophone final : public MicrophoneCaptureSession {
public:
    std::string id;
    std::string name;
    CaptureBackends::MicrophoneSampleHandler samples;
    CaptureBackends::MicrophoneFailureHandler failure;
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    // Runs inside stop(), before it returns: what a real device still has
    // on its way when asked to stop. Set before the stop is requested.
    std::function<void(FakeMicrophone&)> draining;

    void start() override { started = true; }
    void stop() override {
        if (draining) {
            draining(*this);
        }
        stopped = true;
    }
};

// The microphones of the machine, as the test sets them.
class FakeMicrophones {
public:
    void set(std::vector<MicrophoneDevice> devices);
    std::vector<MicrophoneDevice> available();
    // Tells the engine a device came or went (the list is updated too).
    void connect(const MicrophoneDevice& device);
    void disconnect(const MicrophoneDevice& device);
    // The latest session made for a device, waiting a while for it.
    std::shared_ptr<FakeMicrophone> session(const std::string& id);
    std::vector<std::shared_ptr<FakeMicrophone>> sessions(const std::string& id);

    // What the engine registered to hear about devices.
    CaptureBackends::MicrophoneChangeHandler handler() {
        std::lock_guard lock(mutex_);
        return handler_;
    }

    void install(CaptureBackends& backends);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<MicrophoneDevice> devices_;
    CaptureBackends::MicrophoneChangeHandler handler_;
    std::map<std::string, std::vector<std::shared_ptr<FakeMicrophone>>> sessions_;
};

// A host clock the test moves by hand.
class ManualClock {
public:
    explicit ManualClock(double start) : now_(start) {}
    double operator()() const { return now_.load(); }
    void advance(double seconds) { now_ = now_.load() + seconds; }
    void set(double seconds) { now_ = seconds; }

private:
    std::atomic<double> now_;
};

// Synthetic media on the host clock.
MediaSample bgraFrame(double seconds, int width = 160, int height = 90, std::uint8_t shade = 40);
WindowFrame completeFrame(double seconds, int width = 160, int height = 90, std::uint8_t shade = 40);
WindowFrame idleFrame(double seconds);
// `frames` frames of 48 kHz float audio starting at frame `first` of the
// host clock (so consecutive buffers meet exactly).
MediaSample audioBuffer(std::int64_t first, int frames = 1024, int channels = 2, float level = 0.1f);
std::int64_t audioFrameAt(double seconds);

// A meeting folder with its manifest, a request and fakes for every backend.
class EngineTest : public testing::Test {
public:
    static Source view() { return {"meeting_view", "Meeting window", "video"}; }
    static Source applicationAudio() { return {"application_audio", "Meeting audio", "audio"}; }

protected:
    EngineTest();
    ~EngineTest() override;

    // Writes a manifest with these sources (video "meeting_view", audio
    // "application_audio", or microphones) and options, and builds the request.
    void prepare(std::vector<Source> sources, std::optional<RecordingOptions> options = std::nullopt,
                 std::optional<RecordingOptions> requestOptions = std::nullopt);
    std::shared_ptr<CaptureEngine> makeEngine();
    std::shared_ptr<CaptureEngine> startEngine();

    // Feeds `seconds` of media of the window stream (15 frames a second and
    // matching application audio) starting `from` seconds after the host
    // start, paced so the writers keep up.
    void feedStream(double from, double seconds, bool video = true, bool audio = true);
    void feedMicrophone(const std::string& deviceID, double from, double seconds);

    bool waitForMessage(const std::string& kind, std::chrono::milliseconds bound = std::chrono::seconds(30));
    bool waitForDone(std::chrono::milliseconds bound = std::chrono::seconds(60));
    std::vector<WorkerMessage> messages(const std::string& kind) const;
    std::vector<std::pair<std::string, std::string>> events() const; // kind, detail
    std::vector<std::string> eventDetails(const std::string& kind) const;
    Meeting manifest() const { return Archive::read(folder.path()); }

    TemporaryFolder folder;
    double hostStart = 0;
    CaptureRequest request;
    CaptureBackends backends;
    std::shared_ptr<FakeStreamProvider> streams = std::make_shared<FakeStreamProvider>();
    FakeMicrophones microphones;
    std::atomic<std::int64_t> freeBytes = std::int64_t{50} * 1024 * 1024 * 1024;
    std::atomic<bool> freeSpaceFails = false;
    // The product's length; rotation tests choose a short one.
    double segmentSeconds = CaptureEngine::defaultSegmentSeconds;
    Collected<WorkerMessage> sent;
    std::atomic<int> doneCount = 0;
    std::shared_ptr<CaptureEngine> engine;
};

} // namespace test
} // namespace mirvak
