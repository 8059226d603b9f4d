/*
 * Runs the capture engine inside the test process, with fakes in place of the window stream, the
 * microphones, the free disk space and the wiring between them. The `EngineTest` constructor puts
 * the fakes into `backends`; a test then calls `prepare()`, starts the engine and feeds it.
 * Pictures and sound enter through the handlers the engine handed to the fakes, with times counted
 * from `hostStart`. Results come back as messages collected in `sent`, as `doneCount`, and as the
 * journal in the test's folder. The engine may call in from its own threads, so the microphone
 * lists are guarded by a mutex.
 */
#include "tests/Mirvak/capture/engine/EngineFixture.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

namespace mirvak::test {

namespace {

// Forwards to a fake the test keeps.
class StreamProxy final : public CaptureStream {
public:
    // The engine owns the proxy, while the fake behind it is shared with the test. Its flags and
    // outputs can therefore still be read after the engine has destroyed its stream.
    explicit StreamProxy(std::shared_ptr<FakeStream> fake) : fake_(std::move(fake)) {}
    void addOutput(CaptureStreamOutput output) override { fake_->outputs.push_back(output); }
    void startCapture() override {
        // Runs before `started` is set, so a hook that throws simulates a failed start and leaves
        // the flag false.
        if (fake_->startHook) {
            fake_->startHook();
        }
        fake_->started = true;
    }
    void stopCapture() override { fake_->stopped = true; }

private:
    std::shared_ptr<FakeStream> fake_;
};

} // namespace

std::optional<ShareableWindow> FakeStreamProvider::window(std::uint32_t windowID) {
    // Called before the lookup, so a hook can throw or change `shown` just in time. Afterwards an
    // empty `shown` or a different ID gives no window.
    if (windowHook) {
        windowHook();
    }
    if (shown && shown->windowID == windowID) {
        return shown;
    }
    return std::nullopt;
}

std::unique_ptr<CaptureStream> FakeStreamProvider::makeStream(const ShareableWindow& window,
                                                              const CaptureStreamConfiguration& configuration,
                                                              CaptureStreamHandlers handlers) {
    // A new fake for each stream; `last` follows the newest. The start hook is copied into it
    // below, so changing the provider's hook later does not affect a stream already made.
    last = std::make_shared<FakeStream>();
    last->window = window;
    last->configuration = configuration;
    last->handlers = std::move(handlers);
    last->startHook = startHook;
    return std::make_unique<StreamProxy>(last);
}

void FakeMicrophones::set(std::vector<MicrophoneDevice> devices) {
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

std::vector<MicrophoneDevice> FakeMicrophones::available() {
    std::lock_guard lock(mutex_);
    return devices_;
}

void FakeMicrophones::connect(const MicrophoneDevice& device) {
    // The handler is copied under the lock and called after it is released. It may ask for the
    // device list or make a microphone, and both take the same mutex. The device is already listed
    // by then, so the engine sees a state that matches the report.
    CaptureBackends::MicrophoneChangeHandler handler;
    {
        std::lock_guard lock(mutex_);
        devices_.push_back(device);
        handler = handler_;
    }
    ASSERT_TRUE(handler) << "the engine does not observe microphones";
    handler(MicrophoneDeviceMonitor::Change::connected, device);
}

void FakeMicrophones::disconnect(const MicrophoneDevice& device) {
    CaptureBackends::MicrophoneChangeHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Removes the device before reporting the change. A device that was not listed is no
        // error; the engine is told all the same.
        std::erase(devices_, device);
        handler = handler_;
    }
    ASSERT_TRUE(handler) << "the engine does not observe microphones";
    handler(MicrophoneDeviceMonitor::Change::disconnected, device);
}

// Waits up to ten seconds for the engine to make a microphone with this ID and returns the newest
// one, so after a reconnection the test gets the new session. Null means that none was made in
// time.
std::shared_ptr<FakeMicrophone> FakeMicrophones::session(const std::string& id) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !sessions_[id].empty(); });
    return sessions_[id].empty() ? nullptr : sessions_[id].back();
}

std::vector<std::shared_ptr<FakeMicrophone>> FakeMicrophones::sessions(const std::string& id) {
    std::lock_guard lock(mutex_);
    return sessions_[id];
}

// The functions installed here keep a pointer to this object, so it has to outlive the engine that
// uses the backends.
void FakeMicrophones::install(CaptureBackends& backends) {
    backends.availableMicrophones = [this] { return available(); };
    backends.observeMicrophones = [this](CaptureBackends::MicrophoneChangeHandler handler) -> std::shared_ptr<void> {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        // Observing ends with the token.
        return std::shared_ptr<void>(nullptr, [this](void*) {
            // A shared pointer runs its deleter even when it holds null, so dropping the last copy
            // of the token clears the handler. From then on `connect()` and `disconnect()` fail
            // their assertion.
            std::lock_guard inner(mutex_);
            handler_ = nullptr;
        });
    };
    backends.makeMicrophone = [this](const std::string& uniqueID, const std::string& name,
                                     CaptureBackends::MicrophoneSampleHandler samples,
                                     CaptureBackends::MicrophoneFailureHandler failure) {
        auto session = std::make_shared<FakeMicrophone>();
        session->id = uniqueID;
        session->name = name;
        session->samples = std::move(samples);
        session->failure = std::move(failure);
        {
            std::lock_guard lock(mutex_);
            // Sessions are appended, so those from before a reconnection stay available through
            // `sessions()`. The notification that follows wakes a test waiting in `session()`.
            sessions_[uniqueID].push_back(session);
        }
        changed_.notify_all();
        return std::static_pointer_cast<MicrophoneCaptureSession>(session);
    };
}

MediaSample bgraFrame(double seconds, int width, int height, std::uint8_t shade) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, shade);
    // Overwrites the fourth byte of each pixel, so the picture is opaque whatever the shade. A
    // frame of 160 by 90 has 57,600 bytes, in rows without padding.
    for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
        pixels[alpha] = 255;
    }
    return MediaSample::bgraFrame(width, height, static_cast<std::size_t>(width) * 4, std::move(pixels),
                                  MediaTime::fromHostSeconds(seconds), MediaTime::make(1, 15));
}

WindowFrame completeFrame(double seconds, int width, int height, std::uint8_t shade) {
    WindowFrame frame;
    frame.sample = bgraFrame(seconds, width, height, shade);
    frame.status = WindowFrameStatus::complete;
    return frame;
}

// Has a time but no pixels, which is how a window reports that nothing has changed.
WindowFrame idleFrame(double seconds) {
    WindowFrame frame;
    frame.sample.presentationTime = MediaTime::fromHostSeconds(seconds);
    frame.status = WindowFrameStatus::idle;
    return frame;
}

std::int64_t audioFrameAt(double seconds) {
    // Rounds to the nearest frame: 0.5 seconds is frame 24,000. Truncating could lose a frame when
    // the product falls just short of a whole number.
    return static_cast<std::int64_t>(std::llround(seconds * 48000));
}

MediaSample audioBuffer(std::int64_t first, int frames, int channels, float level) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * channels * sizeof(float));
    // Counts through the interleaved samples, so the channels carry neighbouring points of one
    // sine. The wave begins anew in each buffer, while the start time in units of 1/48000 second
    // lets successive buffers join exactly.
    for (int index = 0; index < frames * channels; ++index) {
        const float value = level * static_cast<float>(std::sin(index * 0.05));
        std::memcpy(&bytes[static_cast<std::size_t>(index) * sizeof(float)], &value, sizeof value);
    }
    const auto format = AudioFormat::linearPCM(AudioFormat::SampleType::float32, static_cast<std::uint32_t>(channels),
                                               48000);
    return MediaSample::audio(format, frames, std::move(bytes), MediaTime::make(first, 48000));
}

EngineTest::EngineTest() {
    microphones.install(backends);
    backends.streams = streams;
    // Evaluated at each query, so a test can shrink the free space or make the query fail while
    // the engine is running.
    backends.availableBytes = [this](const std::filesystem::path&) -> std::int64_t {
        if (freeSpaceFails) {
            throw PosixError(EIO, "volume", "Cannot read volume attributes");
        }
        return freeBytes.load();
    };
    backends.uptime = [] { return hostUptime(); };
    // The size of the test frames, so that they pass the framer untouched.
    streams->shown = ShareableWindow{4242, 777, 160, 90};
}

EngineTest::~EngineTest() {
    // A test that ended early may leave an engine at work whose callbacks use this fixture. It is
    // stopped and awaited here, before the members those callbacks touch are destroyed.
    if (engine && doneCount == 0) {
        engine->requestStop(SessionState::incomplete);
        waitForDone();
    }
    engine.reset();
}

void EngineTest::prepare(std::vector<Source> sources, std::optional<RecordingOptions> options,
                         std::optional<RecordingOptions> requestOptions) {
    hostStart = hostUptime();
    Meeting meeting("Weekly sync", hostStart, std::move(sources));
    meeting.recordingOptions = options;
    Archive::save(meeting, folder.path());
    request = CaptureRequest();
    request.directory = folder.path();
    // Has to match the window shown by the constructor, or the fake provider finds none. The
    // options below equal the manifest's unless a test passes different ones to provoke a
    // mismatch.
    request.windowID = 4242;
    request.recordingOptions = requestOptions ? requestOptions : options;
}

std::shared_ptr<CaptureEngine> EngineTest::makeEngine() {
    engine = CaptureEngine::make(
        request, [this](const WorkerMessage& message) { sent.add(message); }, [this] { doneCount += 1; }, backends,
        segmentSeconds);
    return engine;
}

std::shared_ptr<CaptureEngine> EngineTest::startEngine() {
    makeEngine();
    engine->start();
    // Not a fatal assertion, because those cannot be used in a function that returns a value.
    EXPECT_TRUE(waitForMessage("started"));
    return engine;
}

void EngineTest::feedStream(double from, double seconds, bool video, bool audio) {
    auto stream = streams->last;
    ASSERT_TRUE(stream);
    const int frames = static_cast<int>(std::lround(seconds * 15));
    std::int64_t nextAudio = audioFrameAt(hostStart + from);
    // Media arrives at the pace a real capture delivers it, and never more
    // than half the handoff ahead of the writer: on a starved machine the
    // encoders fall behind real time and the engine would rightly drop
    // samples and report backpressure, which is not what these tests are
    // about.
    const auto feedStart = std::chrono::steady_clock::now();
    for (int index = 0; index < frames; ++index) {
        // Bounds the wait for a free slot, so a stuck engine makes the test fail later and does
        // not hang it here.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (engine->handoffsInFlight() > CaptureEngine::handoffSlots / 2 &&
               std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double time = hostStart + from + index / 15.0;
        if (video) {
            // The shade rises by three per frame and wraps at 256, so neighbouring frames differ
            // and frame 86 has shade 2.
            stream->screen(completeFrame(time, 160, 90, static_cast<std::uint8_t>(index * 3)));
        }
        if (audio) {
            const std::int64_t end = audioFrameAt(time + 1 / 15.0);
            // A picture lasts 3200 audio frames, so the first one sends three buffers, 3072
            // frames, and the remaining 128 carry over to the next. What does not fill a buffer at
            // the end is left out.
            while (nextAudio + 1024 <= end) {
                stream->audio(audioBuffer(nextAudio));
                nextAudio += 1024;
            }
        }
        // Sleeps until a time counted from the start of the feed, so a slow pass is made up for
        // and delays do not add up.
        std::this_thread::sleep_until(feedStart + std::chrono::microseconds(std::lround((index + 1) * 1e6 / 15)));
    }
}

void EngineTest::feedMicrophone(const std::string& deviceID, double from, double seconds) {
    auto session = microphones.session(deviceID);
    ASSERT_TRUE(session) << deviceID;
    std::int64_t next = audioFrameAt(hostStart + from);
    const std::int64_t end = audioFrameAt(hostStart + from + seconds);
    int count = 0;
    // Buffers of 20 milliseconds in mono, fifty to the second; an incomplete one at the end is not
    // sent. The short pause after every fourth lets the engine keep up, though the sound arrives
    // much faster than real time.
    while (next + 960 <= end) {
        session->samples(audioBuffer(next, 960, 1));
        next += 960;
        if (++count % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

bool EngineTest::waitForMessage(const std::string& kind, std::chrono::milliseconds bound) {
    return sent.waitUntil(
        [&](const std::vector<WorkerMessage>& all) {
            return std::any_of(all.begin(), all.end(), [&](const WorkerMessage& m) { return m.kind == kind; });
        },
        bound);
}

bool EngineTest::waitForDone(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (doneCount == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Looks once more after the loop, so an engine that finished during the last sleep still
    // counts as done.
    return doneCount > 0;
}

std::vector<WorkerMessage> EngineTest::messages(const std::string& kind) const {
    std::vector<WorkerMessage> result;
    for (auto& message : sent.values()) {
        if (message.kind == kind) {
            result.push_back(message);
        }
    }
    return result;
}

// Reads the journal from disk at each call, so it shows what the engine has written so far.
// Without a journal the list is empty.
std::vector<std::pair<std::string, std::string>> EngineTest::events() const {
    std::vector<std::pair<std::string, std::string>> result;
    std::ifstream journal(folder.path() / "events.jsonl");
    std::string line;
    while (std::getline(journal, line)) {
        const auto record = json::parse(line);
        result.emplace_back(record.at("kind").get<std::string>(), record.at("detail").get<std::string>());
    }
    return result;
}

std::vector<std::string> EngineTest::eventDetails(const std::string& kind) const {
    std::vector<std::string> result;
    for (const auto& [eventKind, detail] : events()) {
        if (eventKind == kind) {
            result.push_back(detail);
        }
    }
    return result;
}

} // namespace mirvak::test
