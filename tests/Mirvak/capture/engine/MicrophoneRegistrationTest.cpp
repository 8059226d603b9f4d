/*
 * Drives a capture engine through microphones that appear, vanish, fail or get switched, and
 * checks which sources, segments, events and warnings result. A test fills in the request and the
 * fake device list, then calls startEngine and settle, because device work runs on the discovery
 * and writer queues and not in the call that caused it. From there it feeds samples through fake
 * sessions and reads live state through CaptureEngineProbe, or it stops the engine, waits for it
 * to be done and reads the manifest. Two fixtures derived from the basic one fix the source ID,
 * and one of them also takes over the clock.
 */
#include "tests/Mirvak/capture/engine/EngineFixture.h"

#include <gmock/gmock.h>

#include <thread>

namespace mirvak::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Unless the request fixes a source ID, a device is recorded under "mic/" plus the first field,
// and the second field becomes the source's name.
const MicrophoneDevice usb{"alsa_input.usb-headset", "USB Headset"};
const MicrophoneDevice builtIn{"alsa_input.pci-builtin", "Built-in Microphone"};

// Microphone sessions stop on their handle's own thread, soon after.
bool stops(const std::shared_ptr<FakeMicrophone>& session) {
    // Polls up to 1000 times with 5 ms between, about five seconds; a session still running by
    // then yields false, so the caller's expectation fails instead of the test hanging.
    for (int attempt = 0; attempt < 1000 && !session->stopped; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return session->stopped;
}

// Counts exact matches, so a warning added twice shows up as 2 where a Contains matcher would
// still pass.
std::size_t count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

RecordingOptions withMicrophone() {
    RecordingOptions options;
    options.video = true;
    options.microphone = true;
    options.applicationAudio = true;
    options.transcription = true;
    return options;
}

// Leaves starting the engine to the tests, so that they can fill in the request and connect
// devices between prepare and startEngine.
class MicrophoneTest : public EngineTest {
protected:
    void settle() {
        // Discovery and notifications hop from the discovery queue to the
        // writer queue; one round trip over both lets them land. A stopped
        // registration closes once its session's stop came back from the
        // session's own thread.
        for (int round = 0; round < 2; ++round) {
            // The get blocks until the discovery queue has run this empty task; the writer queue
            // comes second because discovery hands its results on to it.
            engine->discovery()->submit([] {}).get();
            CaptureEngineProbe::onQueue(*engine, [](CaptureEngine&) {});
        }
        // Gives up after 2000 sleeps of 1 ms and returns even if a registration is still closing,
        // so a stuck session shows in the test's own expectations.
        for (int attempt = 0; attempt < 2000 && CaptureEngineProbe::closingMicrophones(*engine) > 0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs the selection on the discovery queue and waits for it, then settles, so the caller sees
    // the finished switch. The task holds its own copies of the engine handle and the device ID;
    // nullopt turns the microphone off.
    void select(std::optional<std::string> deviceID) {
        auto target = engine;
        engine->discovery()->submit([target, deviceID] { target->selectMicrophone(deviceID); }).get();
        settle();
    }
    // This and sources() read the meeting the engine holds in memory, not the manifest, so call
    // settle first or recent changes may not show yet.
    std::vector<std::string> warnings() { return CaptureEngineProbe::meeting(*engine).warnings; }
    std::vector<Source> sources() { return CaptureEngineProbe::meeting(*engine).sources; }
};

TEST_F(MicrophoneTest, AllMicrophonesWithoutAnyDeviceWarnOnce) {
    prepare({view(), applicationAudio()}, withMicrophone());
    request.capturesAllMicrophones = true;
    startEngine();
    settle();
    // An extra tick with still no device present must not add the message a second time.
    CaptureEngineProbe::tick(*engine);
    EXPECT_EQ(count(warnings(), CaptureEngine::noMicrophoneMessage), 1u);
    // These are the view and the application audio: absent microphones add no source, although
    // health reports a third record for them.
    EXPECT_EQ(sources().size(), 2u);

    // The health message stands in a record for the microphones.
    ASSERT_TRUE(sent.waitUntil([](const auto& all) {
        return std::any_of(all.begin(), all.end(), [](const WorkerMessage& m) {
            return m.kind == "health" && m.health && m.health->size() == 3 && (*m.health)[2].error;
        });
    }));
    const auto last = messages("health").back();
    EXPECT_EQ((*last.health)[2].id, "microphones");
    EXPECT_EQ((*last.health)[2].error, CaptureEngine::noMicrophoneMessage);

    // Devices coming and going do not repeat the warning.
    microphones.connect(usb);
    settle();
    microphones.disconnect(usb);
    settle();
    EXPECT_EQ(count(warnings(), CaptureEngine::noMicrophoneMessage), 1u);
}

TEST_F(MicrophoneTest, ListedDeviceIsRecordedUnderASourceOfItsOwn) {
    prepare({view(), applicationAudio()}, withMicrophone());
    request.microphoneIDs = {usb.id};
    // Both devices are present but the request lists one, so the built-in microphone must not get
    // a session.
    microphones.set({builtIn, usb});
    startEngine();
    settle();
    EXPECT_THAT(sources(), Contains(Source{"mic/" + usb.id, "USB Headset", "microphone"}));
    EXPECT_THAT(eventDetails("microphone_connected"), ElementsAre("mic/" + usb.id));
    EXPECT_TRUE(microphones.sessions(builtIn.id).empty());
    ASSERT_TRUE(microphones.session(usb.id));

    feedStream(0.1, 1.5, true, true);
    // One unbroken run from 0.1 to 1.6 s, hence the single segment expected below.
    feedMicrophone(usb.id, 0.1, 1.5);
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::finalized) << testing::PrintToString(meeting.warnings);
    EXPECT_EQ(std::count_if(meeting.segments.begin(), meeting.segments.end(),
                            [](const Segment& s) { return s.sourceID == "mic/" + usb.id; }),
              1);
}

TEST_F(MicrophoneTest, UnpluggedAndReconnectedDeviceKeepsItsSource) {
    prepare({view(), applicationAudio()}, withMicrophone());
    request.microphoneIDs = {usb.id};
    microphones.set({usb});
    startEngine();
    settle();
    // Holding on to the session lets the test push a sample through it after the device is gone.
    auto first = microphones.session(usb.id);
    ASSERT_TRUE(first);
    feedMicrophone(usb.id, 0.1, 0.5);
    settle();

    microphones.disconnect(usb);
    settle();
    EXPECT_THAT(warnings(), Contains("USB Headset: Microphone disconnected; other inputs continue recording"));
    // Samples of the unplugged registration that arrive late are discarded.
    first->samples(audioBuffer(audioFrameAt(hostStart + 5.0), 960, 1));
    settle();
    // The feed ended at 0.1 + 0.5 = 0.6 s. Had the late buffer at 5.0 s been accepted, this value
    // would lie far above the limit of 1.0.
    const double written = CaptureEngineProbe::health(*engine, "mic/" + usb.id).writtenThrough;
    EXPECT_LT(written, 1.0);

    microphones.connect(usb);
    settle();
    // Reconnecting opens a second session, but its connected event names the same source, which
    // stays listed once.
    EXPECT_EQ(microphones.sessions(usb.id).size(), 2u);
    EXPECT_THAT(eventDetails("microphone_connected"), ElementsAre("mic/" + usb.id, "mic/" + usb.id));
    const auto recorded = sources();
    EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(), [](const Source& s) { return s.id == "mic/" + usb.id; }),
              1);
    // The first segment was closed at the unplug.
    engine->requestStop(SessionState::paused);
    ASSERT_TRUE(waitForDone());
    EXPECT_GE(manifest().segments.size(), 1u);
}

TEST_F(MicrophoneTest, DeviceThatWasNotAskedForIsLeftAlone) {
    prepare({view(), applicationAudio()}, withMicrophone());
    request.microphoneIDs = {usb.id};
    // The listed device is absent from the start, so the empty warnings at the end also show that
    // this alone raises none.
    startEngine();
    settle();
    microphones.connect(builtIn);
    settle();
    EXPECT_TRUE(microphones.sessions(builtIn.id).empty());
    EXPECT_THAT(eventDetails("microphone_connected"), IsEmpty());
    EXPECT_THAT(warnings(), IsEmpty());
}

// Requests a fixed source ID, so recording stays under "mic/primary" whichever device feeds it.
// Both devices are connected but usb alone is listed; the built-in one is there to be switched to.
class SingleSourceTest : public MicrophoneTest {
protected:
    void SetUp() override {
        prepare({view(), applicationAudio()}, withMicrophone());
        request.microphoneSourceID = "mic/primary";
        request.microphoneIDs = {usb.id};
        microphones.set({usb, builtIn});
        startEngine();
        settle();
    }
};

TEST_F(SingleSourceTest, SelectedDeviceRecordsUnderTheRequestedSource) {
    // With a requested source ID the source gets the general name instead of the device's, and the
    // warnings of this source start with that name.
    EXPECT_THAT(sources(), Contains(Source{"mic/primary", "Microphone", "microphone"}));
    EXPECT_EQ(CaptureEngineProbe::meeting(*engine).primaryMic, "mic/primary");
    ASSERT_TRUE(microphones.session(usb.id));
}

TEST_F(SingleSourceTest, SelectingTheSameDeviceJournalsNothing) {
    // Choosing the current device again leaves its session running: no event, and still the one
    // session from the start.
    select(usb.id);
    EXPECT_THAT(eventDetails("microphone_selected"), IsEmpty());
    EXPECT_EQ(microphones.sessions(usb.id).size(), 1u);
}

TEST_F(SingleSourceTest, SwitchingKeepsTheSourceAndDropsTheOldDevicesSamples) {
    auto old = microphones.session(usb.id);
    feedMicrophone(usb.id, 0.1, 1.0);
    settle();
    select(builtIn.id);
    EXPECT_THAT(eventDetails("microphone_selected"), ElementsAre(builtIn.id));
    EXPECT_TRUE(stops(old));
    ASSERT_TRUE(microphones.session(builtIn.id));
    // A late sample of the old device carries a stale registration.
    old->samples(audioBuffer(audioFrameAt(hostStart + 1.2), 960, 1));
    settle();
    // The old device did deliver samples before the switch, so nullopt shows two things: the
    // switch cleared the callback time, and the late buffer did not set it again. The check has to
    // come before the new device is fed.
    EXPECT_EQ(CaptureEngineProbe::health(*engine, "mic/primary").lastCallback, std::nullopt);
    feedMicrophone(builtIn.id, 1.2, 1.0);
    engine->requestStop(SessionState::paused);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    // One segment for each device, 0.1 to 1.1 s and 1.2 to 2.2 s, both under the one source.
    EXPECT_EQ(std::count_if(meeting.segments.begin(), meeting.segments.end(),
                            [](const Segment& s) { return s.sourceID == "mic/primary"; }),
              2);
    EXPECT_EQ(std::count_if(meeting.sources.begin(), meeting.sources.end(),
                            [](const Source& s) { return s.id == "mic/primary"; }),
              1);
}

TEST_F(SingleSourceTest, TurningTheMicrophoneOffKeepsTheSourceQuiet) {
    // An empty selection is journaled as "off". It ends the session but leaves the source in the
    // meeting.
    select(std::nullopt);
    EXPECT_THAT(eventDetails("microphone_selected"), ElementsAre("off"));
    EXPECT_TRUE(stops(microphones.session(usb.id)));
    EXPECT_THAT(sources(), Contains(Source{"mic/primary", "Microphone", "microphone"}));
    CaptureEngineProbe::tick(*engine);
    EXPECT_THAT(warnings(), IsEmpty());
    // The source no longer reports health, and is not warned about at the stop.
    ASSERT_TRUE(waitForMessage("health"));
    // This test never calls feedMicrophone, yet the stop must still end in the finalized state
    // because the source was turned off.
    feedStream(0.1, 1.0);
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    const auto stopped = messages("stopped");
    ASSERT_EQ(stopped.size(), 1u);
    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::finalized) << testing::PrintToString(meeting.warnings);
}

// The choice is journaled even though no such device is connected; the warning comes on top of it.
TEST_F(SingleSourceTest, SwitchingToAnAbsentDeviceSaysSo) {
    select(std::string("alsa_input.gone"));
    EXPECT_THAT(eventDetails("microphone_selected"), ElementsAre("alsa_input.gone"));
    EXPECT_THAT(warnings(),
                Contains("Microphone: Selected microphone disconnected; meeting audio continues recording"));
}

TEST_F(SingleSourceTest, MicrophoneFailuresOfTheCurrentRegistrationBecomeWarnings) {
    auto session = microphones.session(usb.id);
    session->failure("Microphone capture interrupted");
    settle();
    EXPECT_THAT(warnings(), Contains("Microphone: Microphone capture interrupted"));
    select(builtIn.id);
    // The text differs from the first failure because that warning stays in the list and would
    // match otherwise.
    session->failure("Microphone capture stopped unexpectedly"); // an old registration's
    settle();
    EXPECT_THAT(warnings(), Not(Contains("Microphone: Microphone capture stopped unexpectedly")));
}

// A device asked to stop still delivers what it captured before; that
// audio belongs to the recording. The host clock is moved by hand so that
// the moment of the switch or stop sits between known samples.
class MicrophoneDrainTest : public MicrophoneTest {
protected:
    // The clock is set and installed before startEngine, so the engine runs on test time from the
    // beginning. The lambda copies the shared pointer, so later clock->set calls reach the engine
    // too.
    void SetUp() override {
        prepare({view(), applicationAudio()}, withMicrophone());
        request.microphoneSourceID = "mic/primary";
        request.microphoneIDs = {usb.id};
        microphones.set({usb, builtIn});
        clock->set(hostStart);
        backends.uptime = [clock = clock] { return (*clock)(); };
        startEngine();
        settle();
    }
    // The microphone segments' spans in meeting seconds, in time order.
    std::vector<std::pair<double, double>> microphoneSpans() const {
        // Built from the manifest, so wait for the engine to be done before calling this.
        std::vector<std::pair<double, double>> spans;
        for (const Segment& segment : manifest().segments) {
            if (segment.sourceID == "mic/primary") {
                spans.emplace_back(segment.start, segment.start + segment.duration);
            }
        }
        std::sort(spans.begin(), spans.end());
        return spans;
    }
    // While stopping, the device hands over 20 ms captured at `before`
    // (meeting seconds) and 20 ms captured at `after`.
    static void drainsAt(FakeMicrophone& session, double start, double before, double after) {
        // The times are captured by value because the hook runs during the session's stop, long
        // after this function has returned.
        session.draining = [start, before, after](FakeMicrophone& self) {
            self.samples(audioBuffer(audioFrameAt(start + before), 960, 1));
            self.samples(audioBuffer(audioFrameAt(start + after), 960, 1));
        };
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(0);
};

TEST_F(MicrophoneDrainTest, SwitchKeepsWhatTheOldDeviceCapturedBeforeIt) {
    auto old = microphones.session(usb.id);
    ASSERT_TRUE(old);
    feedMicrophone(usb.id, 0.1, 1.0); // 0.1 – 1.1
    settle();
    // Has to be in place before select, which makes the old session stop and drain. Keeping the
    // second buffer as well would stretch the first span to 1.22.
    drainsAt(*old, hostStart, 1.1, 1.2);
    clock->set(hostStart + 1.15); // the switch: between the two
    select(builtIn.id);
    ASSERT_TRUE(microphones.session(builtIn.id));
    feedMicrophone(builtIn.id, 1.2, 0.5);
    // Moved past 1.7, where the new device's audio ends, so that the stop cuts none of it off.
    clock->set(hostStart + 1.8);
    engine->requestStop(SessionState::paused);
    ASSERT_TRUE(waitForDone());
    const auto spans = microphoneSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].first, 0.1, 1e-3);
    EXPECT_NEAR(spans[0].second, 1.12, 1e-3); // the old device's last 20 ms are kept
    EXPECT_NEAR(spans[1].first, 1.2, 1e-3);   // and what it captured after the switch is not
    EXPECT_NEAR(spans[1].second, 1.7, 1e-3);
}

TEST_F(MicrophoneDrainTest, StopKeepsWhatTheDeviceCapturedBeforeIt) {
    auto session = microphones.session(usb.id);
    ASSERT_TRUE(session);
    feedMicrophone(usb.id, 0.1, 1.0); // 0.1 – 1.1
    settle();
    drainsAt(*session, hostStart, 1.1, 1.2);
    // The stop cuts like a switch does: 1.10 to 1.12 lies before 1.15 and is kept, 1.20 to 1.22
    // lies after it and is dropped.
    clock->set(hostStart + 1.15);
    engine->requestStop(SessionState::paused);
    ASSERT_TRUE(waitForDone());
    const auto spans = microphoneSpans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].first, 0.1, 1e-3);
    EXPECT_NEAR(spans[0].second, 1.12, 1e-3);
}

TEST_F(MicrophoneTest, ExpectedMicrophoneThatWasNeverSelectedIsExempt) {
    prepare({view(), applicationAudio()}, withMicrophone());
    // A source ID without any microphone IDs: the source is expected but no device feeds it, and
    // that must not keep the meeting from being finalized.
    request.microphoneSourceID = "mic/primary";
    startEngine();
    settle();
    feedStream(0.1, 1.0);
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::finalized) << testing::PrintToString(meeting.warnings);
}

TEST_F(MicrophoneTest, NotificationsAfterTheStopChangeNothing) {
    prepare({view(), applicationAudio()}, withMicrophone());
    request.capturesAllMicrophones = true;
    startEngine();
    settle();
    // Taken before the stop so that it can be called afterwards, like a notification that was
    // already on its way. Since all microphones are requested, a running engine would take up this
    // device.
    const auto notify = microphones.handler();
    ASSERT_TRUE(notify);
    engine->requestStop(SessionState::paused);
    ASSERT_TRUE(waitForDone());
    const auto before = manifest().sources.size();
    notify(MicrophoneDeviceMonitor::Change::connected, usb);
    settle();
    EXPECT_EQ(manifest().sources.size(), before);
    EXPECT_TRUE(microphones.sessions(usb.id).empty());
}

} // namespace
} // namespace mirvak::test
