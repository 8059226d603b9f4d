/*
 * Takes a CaptureEngine from creation through recording to its final manifest and checks what it
 * leaves behind at each stage. A test calls prepare to put a manifest and a request in place,
 * adjusts the request, the free space or the stream hooks, and only then makes or starts the
 * engine. Samples go in through streams->last, the stream the engine opened, and a requested stop
 * is awaited before the manifest, journal events and sent messages are read. CaptureEngineProbe
 * gives the later tests a view of the running engine's queue, counters and warnings, and lets them
 * run a health tick at a chosen moment.
 */
#include "tests/Mirvak/capture/engine/EngineFixture.h"

#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>

namespace mirvak::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace fs = std::filesystem;

// Call sites pass four bare booleans, so the order matters: video, microphone, application audio,
// transcription. For example, optionsOf(false, true, false, true) is a transcribed microphone
// recording with no window.
RecordingOptions optionsOf(bool video, bool microphone, bool applicationAudio, bool transcription) {
    RecordingOptions options;
    options.video = video;
    options.microphone = microphone;
    options.applicationAudio = applicationAudio;
    options.transcription = transcription;
    return options;
}

// Compares whole strings and returns the number of matches, so a test can prove that a warning was
// recorded once; a Contains matcher would also pass on duplicates. The cast turns the signed
// result of std::count into the type that the 1u expectations compare with.
std::size_t count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// --- Creation: the request's options against the manifest -----------------

struct OptionsCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and made of
    // letters and digits, without spaces or dashes.
    std::string name;
    std::vector<Source> sources;
    // An empty optional means that the manifest carries no options at all, which is a different
    // case from options with every flag off.
    std::optional<RecordingOptions> manifestOptions;
    std::optional<RecordingOptions> requestOptions;
    // When false, the test clears the window ID that the request would otherwise carry.
    bool withWindow = true;
    std::vector<std::string> microphoneIDs;
    // False means that creation must throw the corrupt-file DomainError; any other outcome fails
    // the case.
    bool accepted = true;
};

class OptionsTest : public EngineTest, public testing::WithParamInterface<OptionsCase> {};

// Builds the manifest and the request from one case and only creates the engine. Nothing is
// started, so a rejection here comes from the creation checks alone.
TEST_P(OptionsTest, CreationChecksTheRequestAgainstTheManifest) {
    const auto& param = GetParam();
    prepare(param.sources, param.manifestOptions, param.requestOptions);
    // Assigned directly after prepare, so the request holds exactly the case's value, including
    // none.
    request.recordingOptions = param.requestOptions;
    if (!param.withWindow) {
        request.windowID.reset();
    }
    request.microphoneIDs = param.microphoneIDs;
    if (param.accepted) {
        EXPECT_NO_THROW(makeEngine());
        return;
    }
    // A try block is used instead of EXPECT_THROW because the domain and code of the error are
    // checked too. An exception of another type is not caught here and fails the test through the
    // framework.
    try {
        makeEngine();
        FAIL() << "created";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), DomainError::fileRead);
        EXPECT_EQ(error.code(), DomainError::fileReadCorruptFile);
    }
}

const auto everything = optionsOf(true, true, true, true);
// Differs from everything only in the microphone flag. Application audio stays on, which is what
// lets transcription stay on as well.
const auto windowOnly = optionsOf(true, false, true, true);

// The fields are positional: name, sources, manifest options, request options, window, microphone
// IDs, accepted. Several rejected cases are MatchingOptions with one thing changed, so a failure
// points at one rule: OptionsDiffer, for instance, only turns transcription off in the request.
// The last case shows that a wanted microphone need not be listed as a manifest source beforehand,
// while a microphone source with the microphone off is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsTest,
    testing::Values(
        OptionsCase{"NoOptionsAnywhere", {EngineTest::view()}, std::nullopt, std::nullopt, true, {}, true},
        OptionsCase{"MatchingOptions",
                    {EngineTest::view(), EngineTest::applicationAudio()},
                    windowOnly,
                    windowOnly,
                    true,
                    {},
                    true},
        OptionsCase{"ManifestLacksTheAudioSource", {EngineTest::view()}, windowOnly, windowOnly, true, {}, false},
        OptionsCase{"OnlyTheRequestHasOptions",
                    {EngineTest::view(), EngineTest::applicationAudio()},
                    std::nullopt,
                    windowOnly,
                    true,
                    {},
                    false},
        OptionsCase{"OptionsDiffer",
                    {EngineTest::view(), EngineTest::applicationAudio()},
                    windowOnly,
                    optionsOf(true, false, true, false),
                    true,
                    {},
                    false},
        OptionsCase{"WindowSourcesWithoutAWindow",
                    {EngineTest::view(), EngineTest::applicationAudio()},
                    windowOnly,
                    windowOnly,
                    false,
                    {},
                    false},
        OptionsCase{"MicrophonesListedWithTheMicrophoneOff",
                    {EngineTest::view(), EngineTest::applicationAudio()},
                    windowOnly,
                    windowOnly,
                    true,
                    {"usb"},
                    false},
        OptionsCase{"TranscriptionWithoutAudio", {EngineTest::view()}, optionsOf(true, false, false, true),
                    optionsOf(true, false, false, true), true, {}, false},
        OptionsCase{"NothingToRecord", {}, optionsOf(false, false, false, false), optionsOf(false, false, false, false),
                    true, {}, false},
        OptionsCase{"MicrophoneSourceWithTheMicrophoneOff",
                    {EngineTest::view(), EngineTest::applicationAudio(), Source{"mic/usb", "USB", "microphone"}},
                    windowOnly,
                    windowOnly,
                    true,
                    {},
                    false},
        OptionsCase{"UnknownSourceKind",
                    {EngineTest::view(), EngineTest::applicationAudio(), Source{"screen", "Screen", "screen"}},
                    windowOnly,
                    windowOnly,
                    true,
                    {},
                    false},
        OptionsCase{"EverythingWithAMicrophone",
                    {EngineTest::view(), EngineTest::applicationAudio()},
                    everything,
                    everything,
                    true,
                    {"usb"},
                    true}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

// The manifest is deleted after prepare has written it. Only std::exception is expected, so the
// kind of read error is left open.
TEST_F(EngineTest, ManifestThatCannotBeReadFailsCreation) {
    prepare({view()});
    std::filesystem::remove(folder.path() / "manifest.json");
    EXPECT_THROW(makeEngine(), std::exception);
}

// --- Start -------------------------------------------------------------------

TEST_F(EngineTest, StartNeedsMoreThanOneGigabyteFree) {
    prepare({view(), applicationAudio()});
    // The limit itself is still too little: exactly requiredFreeBytes is refused here, and one
    // byte more is accepted further down.
    freeBytes = CaptureEngine::requiredFreeBytes;
    makeEngine();
    try {
        engine->start();
        FAIL() << "started";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.description(), "At least 1 GB free is required to start.");
        EXPECT_EQ(error.domain(), "Mirvak");
        EXPECT_EQ(error.code(), 1);
    }
    // The space check comes before any stream is made, so a refused start leaves nothing to tear
    // down.
    EXPECT_FALSE(streams->last);

    // The same engine is started again, which shows that a refused start does not use it up and
    // that free space is read anew on each attempt.
    freeBytes = CaptureEngine::requiredFreeBytes + 1;
    EXPECT_NO_THROW(engine->start());
    EXPECT_TRUE(waitForMessage("started"));
}

TEST_F(EngineTest, StartFailsWhenTheWindowIsGone) {
    prepare({view(), applicationAudio()});
    // Replaces the ID set up by prepare with one that no shown window has.
    request.windowID = 9999;
    // Creation stays outside the try block on purpose: a vanished window must be noticed at the
    // start, not when the request is checked.
    makeEngine();
    try {
        engine->start();
        FAIL() << "started";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.description(), "Selected window no longer exists. Refresh the window list.");
        EXPECT_EQ(error.domain(), "Mirvak");
        EXPECT_EQ(error.code(), 2);
    }
    EXPECT_FALSE(streams->last);
}

// With video and application audio both off, nothing needs the window, so a request without a
// window ID must start and must not look one up.
TEST_F(EngineTest, MicrophonesOnlyNeedNoWindowAndNoStream) {
    const auto options = optionsOf(false, true, false, true);
    prepare({}, options);
    request.windowID.reset();
    request.microphoneSourceID = "mic/primary";
    request.microphoneIDs = {"usb"};
    int lookups = 0;
    // Installed before the start, because a lookup would happen during it; a hook set later would
    // leave the count at zero whatever the engine did.
    streams->windowHook = [&] { ++lookups; };
    startEngine();
    EXPECT_EQ(lookups, 0);
    EXPECT_FALSE(streams->last);
}

// A stream is still needed to get application audio, so its picture is cut to 2 x 2 at one frame
// per second and the screen output is never added.
TEST_F(EngineTest, AudioWithoutVideoConfiguresATinyStreamWithOnlyAudio) {
    const auto options = optionsOf(false, false, true, true);
    prepare({applicationAudio()}, options);
    startEngine();
    // ASSERT rather than EXPECT, because the next line dereferences the stream.
    ASSERT_TRUE(streams->last);
    const auto& configuration = streams->last->configuration;
    EXPECT_EQ(configuration.width, 2);
    EXPECT_EQ(configuration.height, 2);
    EXPECT_EQ(configuration.minimumFrameInterval(), 1.0);
    EXPECT_TRUE(configuration.capturesAudio);
    EXPECT_THAT(streams->last->outputs, ElementsAre(CaptureStreamOutput::audio));
}

TEST_F(EngineTest, VideoStreamIsSizedByTheQuality) {
    prepare({view(), applicationAudio()});
    streams->shown = ShareableWindow{4242, 777, 3000, 2000};
    startEngine();
    const auto& configuration = streams->last->configuration;
    // 1080p: the window fits into 1620 x 1080 at most.
    EXPECT_EQ(configuration.width, 1620);
    // The height is the tighter limit: 1080 / 2000 = 0.54, and 3000 x 0.54 = 1620, so the window
    // keeps its 3:2 shape.
    EXPECT_EQ(configuration.height, 1080);
    EXPECT_DOUBLE_EQ(configuration.minimumFrameInterval(), 1.0 / 15);
    EXPECT_EQ(configuration.queueDepth, 3);
    EXPECT_THAT(streams->last->outputs, ElementsAre(CaptureStreamOutput::screen, CaptureStreamOutput::audio));
}

TEST_F(EngineTest, StreamThatCannotStartFailsTheStart) {
    prepare({view(), applicationAudio()});
    // The hook throws while the stream is starting. The error has to leave start() itself, and no
    // "started" message may have been sent by then.
    streams->startHook = [] { throw DomainError("SCStreamErrorDomain", 4, "The window was closed."); };
    makeEngine();
    EXPECT_THROW(engine->start(), DomainError);
    EXPECT_THAT(messages("started"), IsEmpty());
}

TEST_F(EngineTest, StopBeforeTheStartLeavesTheStreamUnmade) {
    prepare({view(), applicationAudio()});
    makeEngine();
    // The stop is carried out to its end although nothing is running; the later start() then has
    // to return quietly instead of throwing or opening a stream.
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    EXPECT_NO_THROW(engine->start());
    EXPECT_FALSE(streams->last);
    EXPECT_THAT(messages("started"), IsEmpty());
    const Meeting meeting = manifest();
    // A finalized stop was asked for, but no source has a committed sample, so each gets a warning
    // and the state drops to incomplete.
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    EXPECT_THAT(meeting.warnings, Contains("No committed samples for Meeting window"));
}

TEST_F(EngineTest, LiveTranscriptWithoutATemporaryFolderLeavesTheRecordingAlone) {
    prepare({view(), applicationAudio()});
    const fs::path model = folder.path() / "model" / "parakeet-model.json";
    fs::create_directories(model.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the engine can read it. The folder has to be created first, as std::ofstream does not
    // make folders.
    std::ofstream(model) << R"({"mode":"silent"})";
    request.liveTranscription = LiveTranscriptionConfiguration{
        (fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper").string(), model.string()};
    ScopedEnvironment environment;
    // Points at a folder that was never created, and does so before the engine starts, so that
    // live transcription meets the missing folder from the beginning.
    environment.set("TMPDIR", (folder.path() / "missing").string());
    ASSERT_NO_THROW(startEngine());
    feedStream(0.1, 1.0);
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    // Trouble with the live transcript must stay out of the recording: no warning that would lower
    // the state, both sources committed, and no error message sent.
    EXPECT_EQ(meeting.state, SessionState::finalized) << testing::PrintToString(meeting.warnings);
    EXPECT_EQ(meeting.segments.size(), 2u);
    EXPECT_THAT(messages("error"), IsEmpty());
}

// --- Recording and finalisation ------------------------------------------------

TEST_F(EngineTest, RecordingStoppedAsFinalizedCommitsEverySource) {
    // Follows one recording through all its traces: the media files, their sidecars, the journal,
    // the manifest and the messages must tell the same story.
    prepare({view(), applicationAudio()});
    startEngine();
    feedStream(0.1, 2.0);
    engine->requestStop(SessionState::finalized);
    engine->requestStop(SessionState::incomplete); // only the first request counts
    ASSERT_TRUE(waitForDone());

    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::finalized);
    EXPECT_THAT(meeting.warnings, IsEmpty());
    ASSERT_EQ(meeting.segments.size(), 2u);
    for (const Segment& segment : meeting.segments) {
        // The digest is taken again from the file on disk, so this fails if the file changed after
        // its digest was recorded.
        EXPECT_EQ(test::sha256sum(folder.path() / segment.file), segment.sha256);
        // Drops the four characters of the extension and adds the sidecar suffix: "A.mov" becomes
        // "A.segment.json". An extension of another length would break this.
        const std::string sidecar = segment.file.substr(0, segment.file.size() - 4) + ".segment.json";
        EXPECT_EQ(Segment::fromJSON(json::parse([&] {
                      std::ifstream file(folder.path() / sidecar);
                      return std::string(std::istreambuf_iterator<char>(file), {});
                  }())),
                  segment);
        EXPECT_THAT(eventDetails("segment_committed"),
                    Contains(segment.sourceID + " " + segment.file + " " + segment.sha256));
    }
    EXPECT_THAT(eventDetails("finalized"), ElementsAre("Worker stopped; discontinuities remain recorded"));

    const auto all = sent.values();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().kind, "started");
    EXPECT_EQ(all.back().kind, "stopped");
    EXPECT_EQ(messages("stopped").size(), 1u);
    const auto stopped = all.back();
    ASSERT_TRUE(stopped.health);
    EXPECT_EQ(stopped.health->size(), 2u);
    std::int64_t bytes = 0;
    for (const auto& segment : meeting.segments) {
        bytes += segment.bytes;
    }
    // The last message must report the sum of the manifest's segment sizes, so it can only be put
    // together after the final commits.
    EXPECT_EQ(stopped.committedBytes, bytes);
    // Two stops were requested, yet completion is reported once.
    EXPECT_EQ(doneCount, 1);

    const auto frames = eventDetails("video_frames");
    ASSERT_GE(frames.size(), 2u);
    EXPECT_THAT(frames.back(), HasSubstr("; reason=stopped"));
    // Two seconds at 15 frames a second give 30 complete frames. The counts run over the whole
    // recording, so the last entry holds the total.
    EXPECT_THAT(frames.back(), testing::StartsWith("complete=30; idle=0;"));
}

TEST_F(EngineTest, MediaRotatesAtTheSegmentLength) {
    prepare({view(), applicationAudio()});
    // Must be set before the engine is started, since the writers take their segment length when
    // the engine is made.
    segmentSeconds = 1.5;
    startEngine();
    feedStream(0.1, 3.5);
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::finalized) << testing::PrintToString(meeting.warnings);
    for (const std::string id : {"meeting_view", "application_audio"}) {
        std::vector<Segment> segments;
        for (const auto& segment : meeting.segments) {
            if (segment.sourceID == id) {
                segments.push_back(segment);
            }
        }
        // 3.5 s cut every 1.5 s gives 1.5 + 1.5 + 0.5, so three segments for each source.
        ASSERT_EQ(segments.size(), 3u) << id;
        // Segments are listed in the order their files were committed, which
        // on a busy machine need not be the order of their times; readers
        // order them by start.
        std::sort(segments.begin(), segments.end(),
                  [](const Segment& a, const Segment& b) { return a.start < b.start; });
        // Stops at the second segment: the third is the short remainder, and index + 1 has to stay
        // in range. A cut may fall up to 0.1 s off the ideal length, but the next segment must
        // begin exactly where the previous one ended, so no media is lost or doubled at a cut.
        for (std::size_t index = 0; index < 2; ++index) {
            EXPECT_NEAR(segments[index].duration, 1.5, 0.1) << id << " " << index;
            EXPECT_NEAR(segments[index + 1].start, segments[index].start + segments[index].duration, 1e-6) << id;
        }
    }
}

TEST_F(EngineTest, ProductSegmentsAreThirtySecondsLong) {
    prepare({view(), applicationAudio()});
    // Made as the worker makes it, without a length of its own.
    engine = CaptureEngine::make(
        request, [this](const WorkerMessage& message) { sent.add(message); }, [this] { doneCount += 1; }, backends);
    // The writers already exist after creation, so their length can be read without starting the
    // engine.
    for (const auto& id : CaptureEngineProbe::writerIDs(*engine)) {
        EXPECT_EQ(CaptureEngineProbe::segmentSeconds(*engine, id), 30.0) << id;
    }
}

TEST_F(EngineTest, WarningsOfAnEarlierEpochMakeAFinalizedStopIncomplete) {
    prepare({view(), applicationAudio()});
    // The warning is saved into the manifest before the engine is made, as if left by an earlier
    // run on the same folder.
    Meeting earlier = Archive::read(folder.path());
    earlier.warnings.push_back("Meeting audio: Audio timestamp gap after 3.000s");
    Archive::save(earlier, folder.path());
    startEngine();
    feedStream(0.1, 1.0);
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    EXPECT_EQ(manifest().state, SessionState::incomplete);
    // The journal entry is named after the requested stop, so it says "finalized" even though the
    // manifest state was lowered to incomplete.
    EXPECT_THAT(eventDetails("finalized"), testing::SizeIs(1));
}

// Unlike a finalized stop, a pause keeps its requested state when there are warnings; they stay in
// the manifest, where a later finalized stop will find them.
TEST_F(EngineTest, PauseEndsPausedEvenWithWarnings) {
    prepare({view(), applicationAudio()});
    startEngine();
    feedStream(0.1, 1.0, true, false); // no application audio: warnings follow
    engine->requestStop(SessionState::paused);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::paused);
    EXPECT_THAT(meeting.warnings, Contains("No committed samples for Meeting audio"));
    EXPECT_THAT(meeting.warnings, Contains("Meeting audio: missing callbacks at stop"));
    EXPECT_THAT(eventDetails("paused"), testing::SizeIs(1));
}

TEST_F(EngineTest, EarlierSegmentsCountTowardsTheCommittedFigures) {
    prepare({view(), applicationAudio()});
    Meeting earlier = Archive::read(folder.path());
    // After the file name come start, duration and bytes. The test creates no A.mov or B.mov: the
    // figures have to come from the manifest entries alone.
    earlier.segments.push_back(Segment{"S1", "application_audio", "A.mov", 0, 12.5, 1000, std::string(64, 'a')});
    earlier.segments.push_back(Segment{"S2", "meeting_view", "B.mov", 0, 10, 5000, std::string(64, 'b')});
    earlier.state = SessionState::paused;
    Archive::save(earlier, folder.path());
    startEngine();
    ASSERT_TRUE(sent.waitUntil([](const auto& all) {
        return std::any_of(all.begin(), all.end(), [](const WorkerMessage& m) { return m.kind == "health"; });
    }));
    const auto health = messages("health").front();
    // 1000 + 5000 bytes from the two earlier segments; nothing has been fed to the new stream.
    EXPECT_EQ(health.committedBytes, 6000);
    ASSERT_TRUE(health.health);
    ASSERT_EQ(health.health->size(), 2u);
    EXPECT_EQ((*health.health)[0].id, "application_audio");
    EXPECT_EQ((*health.health)[0].committedBytes, 1000);
    // The end of the earlier segment: start 0 plus duration 12.5.
    EXPECT_EQ((*health.health)[0].committedThrough, 12.5);
    EXPECT_EQ((*health.health)[1].id, "meeting_view");
    EXPECT_EQ((*health.health)[1].committedBytes, 5000);
}

// Both sources share one stream, so a single stream error has to put its text against each of
// them. The stop that follows must still close and commit what was received before the error.
TEST_F(EngineTest, StreamThatStopsWithAnErrorDegradesItsSources) {
    prepare({view(), applicationAudio()});
    startEngine();
    feedStream(0.1, 0.5);
    // Calls the engine's own handler directly, as a stream reporting its failure would.
    streams->last->handlers.stoppedWithError(DomainError("SCStreamErrorDomain", 4, "The window was closed."));
    engine->requestStop(SessionState::finalized);
    ASSERT_TRUE(waitForDone());
    const Meeting meeting = manifest();
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    EXPECT_THAT(meeting.warnings, Contains("Meeting window: The window was closed."));
    EXPECT_THAT(meeting.warnings, Contains("Meeting audio: The window was closed."));
    EXPECT_THAT(eventDetails("video_frames"), Contains(HasSubstr("reason=stream_error")));
    EXPECT_EQ(meeting.segments.size(), 2u); // what was committed stays
}

// --- Hand-off ----------------------------------------------------------------------

TEST_F(EngineTest, HandOffTakesFortyEightSamplesWhileTheWriterQueueIsBusy) {
    prepare({view(), applicationAudio()});
    startEngine();
    std::promise<void> release;
    auto queue = CaptureEngineProbe::queue(*engine);
    // Parks a job on the writer queue until release is set, so samples handed over meanwhile pile
    // up and keep their slots. share() makes the future copyable, and with it the lambda that
    // captures it.
    queue->submit([blocked = release.get_future().share()] { blocked.wait(); });

    // The position moves on by 1024, the length of a buffer, so the buffers follow one another
    // without gaps.
    std::int64_t next = audioFrameAt(hostStart + 0.1);
    // An idle frame finding every slot taken counts as dropped but is no overload.
    for (int index = 0; index < 48; ++index, next += 1024) {
        streams->last->audio(audioBuffer(next));
    }
    // The 48 slots are shared between the sources: audio alone has filled them, and the window's
    // frame finds none left.
    streams->last->screen(idleFrame(hostStart + 0.2));
    EXPECT_FALSE(CaptureEngineProbe::overloaded(*engine));
    // The 49th audio buffer. Losing real samples, unlike an idle frame, raises the overload flag.
    streams->last->audio(audioBuffer(next));
    EXPECT_TRUE(CaptureEngineProbe::overloaded(*engine));
    // Read while the queue is still blocked, so the flag and the counters must be reachable
    // without waiting for a job on that queue.
    const auto observations = CaptureEngineProbe::observations(*engine);
    EXPECT_EQ(observations.at("application_audio").handoffAccepted, 48);
    EXPECT_EQ(observations.at("application_audio").handoffDropped, 1);
    EXPECT_EQ(observations.at("meeting_view").handoffDropped, 1);

    release.set_value();
    // The first tick turns the flag into a warning and clears it; the second shows that the same
    // overload is not reported twice.
    CaptureEngineProbe::tick(*engine);
    CaptureEngineProbe::tick(*engine);
    EXPECT_EQ(count(CaptureEngineProbe::meeting(*engine).warnings, "Capture handoff queue full; samples dropped"),
              1u);
    EXPECT_FALSE(CaptureEngineProbe::overloaded(*engine));
    // Every slot came back.
    next += 1024;
    // Steps past the dropped buffer's position. The count then goes from 48 to 49, because the
    // dropped buffer was never counted as accepted.
    streams->last->audio(audioBuffer(next));
    EXPECT_EQ(CaptureEngineProbe::observations(*engine).at("application_audio").handoffAccepted, 49);
}

TEST_F(EngineTest, SamplesQueuedWhenTheStopBeginsAreDiscardedAndFreeTheirSlots) {
    prepare({view(), applicationAudio()});
    startEngine();
    std::promise<void> release;
    auto queue = CaptureEngineProbe::queue(*engine);
    queue->submit([blocked = release.get_future().share()] { blocked.wait(); });
    // Requested while the queue is blocked, so the buffers sent next arrive after the stop was
    // asked for and wait behind the blocked job.
    engine->requestStop(SessionState::incomplete);
    std::int64_t next = audioFrameAt(hostStart + 0.1);
    // Ten buffers fit well within the 48 slots, so if they are missing from the result, the stop
    // discarded them and not a full hand-off.
    for (int index = 0; index < 10; ++index, next += 1024) {
        streams->last->audio(audioBuffer(next));
    }
    release.set_value();
    ASSERT_TRUE(waitForDone());
    EXPECT_THAT(manifest().segments, IsEmpty());
    // Zero means that not one of the waiting buffers reached the writer.
    EXPECT_EQ(CaptureEngineProbe::health(*engine, "application_audio").writtenThrough, 0);
}

// --- Health tick ---------------------------------------------------------------------

struct ReserveCase {
    std::string name;
    // The free space reported once recording is under way, not at the start.
    std::int64_t free;
    bool stops;
};

class DiskReserveTest : public EngineTest, public testing::WithParamInterface<ReserveCase> {};

TEST_P(DiskReserveTest, RecordingStopsIncompleteBelowTheReserve) {
    prepare({view(), applicationAudio()});
    startEngine();
    feedStream(0.1, 1.0);
    // Changed only after the start, which makes its own, separate check of the free space.
    freeBytes = GetParam().free;
    CaptureEngineProbe::tick(*engine);
    // The case that goes on recording has to sit out the whole wait to prove that nothing stopped,
    // so it gets 1.5 s; the stopping case gets 30 s but returns as soon as the engine is done.
    const bool done = waitForDone(std::chrono::milliseconds(GetParam().stops ? 30000 : 1500));
    EXPECT_EQ(done, GetParam().stops);
    if (GetParam().stops) {
        const Meeting meeting = manifest();
        EXPECT_EQ(meeting.state, SessionState::incomplete);
        EXPECT_THAT(meeting.warnings,
                    Contains("Disk reserve reached; stopping incomplete to preserve finalized media"));
        // Stopping for lack of space still commits what was already received from both sources.
        EXPECT_EQ(meeting.segments.size(), 2u);
        EXPECT_THAT(eventDetails("incomplete"), testing::SizeIs(1));
    }
}

// The two cases lie on either side of the limit: a disk with exactly the reserve left keeps
// recording, one byte less ends it.
INSTANTIATE_TEST_SUITE_P(Boundary, DiskReserveTest,
                         testing::Values(ReserveCase{"ExactlyTheReserveLeft", CaptureEngine::reserveBytes, false},
                                         ReserveCase{"OneByteBelowTheReserve", CaptureEngine::reserveBytes - 1, true}),
                         [](const testing::TestParamInfo<ReserveCase>& info) { return info.param.name; });

// No tick is forced here, so the engine's own timer has to find the failure. Not knowing the free
// space is treated like having too little of it.
TEST_F(EngineTest, FreeSpaceThatCannotBeReadStopsTheRecording) {
    prepare({view(), applicationAudio()});
    startEngine();
    freeSpaceFails = true;
    ASSERT_TRUE(waitForDone());
    EXPECT_THAT(manifest().warnings, Contains(HasSubstr("Cannot check available storage: ")));
    EXPECT_EQ(manifest().state, SessionState::incomplete);
}

class ClockedEngineTest : public EngineTest {
protected:
    ClockedEngineTest() {
        // Set in the constructor, before any test makes an engine, because the engine is handed
        // the backends at creation.
        backends.uptime = [this] { return clock(); };
    }
    // Stands at 1000 until a test advances it, so ages and silences come out as exact numbers
    // instead of depending on how fast the machine is.
    ManualClock clock{1000};
};

TEST_F(ClockedEngineTest, SilentSourcesAreWarnedAboutOnceAndJournalledWhenTheyReturn) {
    prepare({view(), applicationAudio()});
    startEngine();
    clock.advance(5.0);
    CaptureEngineProbe::tick(*engine);
    EXPECT_THAT(CaptureEngineProbe::meeting(*engine).warnings, IsEmpty()); // exactly 5 s is not silence yet
    // Now 5.5 s without a callback. Three ticks follow, and they must still produce a single
    // warning per source.
    clock.advance(0.5);
    for (int tick = 0; tick < 3; ++tick) {
        CaptureEngineProbe::tick(*engine);
    }
    const auto warnings = CaptureEngineProbe::meeting(*engine).warnings;
    // 0.0s is how far the source had been written: nothing had arrived yet.
    EXPECT_EQ(count(warnings, "Meeting audio: callbacks missing after 0.0s"), 1u);
    EXPECT_EQ(count(warnings, "Meeting window: callbacks missing after 0.0s"), 1u);
    EXPECT_EQ(count(eventDetails("discontinuity"), "Meeting audio: callbacks missing after 0.0s"), 1u);

    // One buffer ends the silence for audio only, so the window must not appear among the returned
    // sources.
    streams->last->audio(audioBuffer(audioFrameAt(hostStart + 0.1)));
    CaptureEngineProbe::tick(*engine);
    EXPECT_THAT(eventDetails("source_returned"), ElementsAre("application_audio"));
    EXPECT_THAT(eventDetails("video_frames"), Contains(HasSubstr("reason=source_health_changed")));

    // Six seconds after the return the limit of 5 s is passed again, and since the source had come
    // back, this counts as a new silence with a warning of its own.
    clock.advance(6);
    CaptureEngineProbe::tick(*engine);
    const auto again = eventDetails("discontinuity");
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const std::string& text) {
                                // The buffer began at 0.1 s and lasts about 0.02 s, so the source
                                // is written through 0.12 s. Only the prefix is compared, which
                                // leaves the further digits open.
                                return text.starts_with("Meeting audio: callbacks missing after 0.12");
                            }),
              1);
}

TEST_F(ClockedEngineTest, AnIdleWindowRepeatsItsLastPictureOncePerIdleTime) {
    prepare({view(), applicationAudio()});
    startEngine();
    const double first = hostStart + 0.1;
    streams->last->screen(completeFrame(first));
    // Already includes the length of one frame, as does the repeat later, so the difference
    // between the two is just the 0.5 s between their times.
    const double afterFirst = CaptureEngineProbe::health(*engine, "meeting_view").writtenThrough;

    streams->last->screen(idleFrame(first + 0.5));
    // An empty job on the writer queue lets the idle frame's note ahead of it be handled while the
    // clock still reads 1000.
    CaptureEngineProbe::onQueue(*engine, [](CaptureEngine&) {});
    // The clock now reads 1000.5. A repeat wrongly counted as a callback would move lastCallback
    // to that value instead of leaving it at 1000.
    clock.advance(0.5);
    CaptureEngineProbe::tick(*engine);
    const auto health = CaptureEngineProbe::health(*engine, "meeting_view");
    EXPECT_NEAR(health.writtenThrough, afterFirst + 0.5, 1e-6); // the repeat lasts one frame from its time
    // The repeat is not a callback: the idle frame's note is.
    EXPECT_EQ(health.lastCallback, 1000.0);

    CaptureEngineProbe::tick(*engine); // the same idle time is not repeated again
    EXPECT_NEAR(CaptureEngineProbe::health(*engine, "meeting_view").writtenThrough, afterFirst + 0.5, 1e-6);

    // A newer idle time, but the window has been quiet for 2.5 s: no repeat.
    streams->last->screen(idleFrame(first + 1.0));
    CaptureEngineProbe::onQueue(*engine, [](CaptureEngine&) {});
    // The idle frame was noted at 1000.5 and the clock moves to 1003. With the window silent for
    // that long, filling in its old picture would hide a real gap.
    clock.advance(2.5);
    CaptureEngineProbe::tick(*engine);
    EXPECT_NEAR(CaptureEngineProbe::health(*engine, "meeting_view").writtenThrough, afterFirst + 0.5, 1e-6);
}

TEST_F(EngineTest, HealthMessagesListSourcesByIdWithTheirStart) {
    prepare({view(), applicationAudio()});
    startEngine();
    ASSERT_TRUE(waitForMessage("health"));
    const auto health = messages("health").front();
    ASSERT_TRUE(health.health);
    ASSERT_EQ(health.health->size(), 2u);
    // The manifest was prepared with the window first, so this order shows that the sources are
    // sorted by ID.
    EXPECT_EQ((*health.health)[0].id, "application_audio");
    EXPECT_EQ((*health.health)[1].id, "meeting_view");
    // Set although no sample was fed, so the start time does not wait for the first callback.
    EXPECT_TRUE((*health.health)[0].startedAt.has_value());
    EXPECT_EQ(health.committedBytes, 0);
    EXPECT_FALSE(health.detail);
}

// --- Diagnostics ---------------------------------------------------------------------

TEST_F(EngineTest, DiagnosticsBeforeAnyVideo) {
    prepare({view(), applicationAudio()});
    startEngine();
    CaptureEngineProbe::writeDiagnostics(*engine, "probe");
    EXPECT_THAT(eventDetails("video_frames"),
                Contains("complete=0; idle=0; blank=0; suspended=0; started=0; stopped=0; unknown=0; reason=probe"));
    // The health timer writes diagnostics of its own; take the probe's.
    const auto health = eventDetails("capture_health");
    const auto probe = std::find_if(health.begin(), health.end(), [](const std::string& text) {
        return text.starts_with("{\"reason\":\"probe\"");
    });
    // Checked before the iterator is dereferenced below.
    ASSERT_NE(probe, health.end());
    const std::string text = *probe;
    // The raw text is compared, not only the parsed document, so the alphabetical order of the
    // keys is fixed as well. Before the first callback, sourceCallbacks is present but empty.
    EXPECT_THAT(text, testing::StartsWith("{\"reason\":\"probe\",\"schemaVersion\":1,\"sourceCallbacks\":{},\"tracks\":[{"));
    EXPECT_THAT(text, HasSubstr("\"videoFormat\":{},\"videoStatuses\":{}}"));
    const auto document = json::parse(text);
    ASSERT_EQ(document["tracks"].size(), 2u);
    EXPECT_EQ(document["tracks"][0]["sourceID"], "application_audio");
    EXPECT_EQ(document["tracks"][1]["sourceID"], "meeting_view");
}

TEST_F(ClockedEngineTest, DiagnosticsCountFramesByStatusAndAgeCallbacks) {
    prepare({view(), applicationAudio()});
    startEngine();
    streams->last->screen(completeFrame(hostStart + 0.1));
    streams->last->screen(idleFrame(hostStart + 0.2));
    // An idle frame with only its status changed, so the status alone decides how it is counted.
    WindowFrame suspended = idleFrame(hostStart + 0.3);
    suspended.status = WindowFrameStatus::suspended;
    streams->last->screen(suspended);
    clock.advance(3.5);
    CaptureEngineProbe::writeDiagnostics(*engine, "probe");
    EXPECT_THAT(eventDetails("video_frames"),
                Contains("complete=1; idle=1; blank=0; suspended=1; started=0; stopped=0; unknown=0; reason=probe"));
    const auto document = json::parse(eventDetails("capture_health").back());
    // All three frames count as callbacks, but just two are handed to the writer queue: the
    // suspended one is counted and goes no further.
    EXPECT_EQ(document["sourceCallbacks"]["meeting_view"]["count"], 3);
    // The clock stood still while the frames arrived and then moved by 3.5 s, so the age is exact.
    EXPECT_EQ(document["sourceCallbacks"]["meeting_view"]["lastCallbackAge"], 3.5);
    EXPECT_EQ(document["sourceCallbacks"]["meeting_view"]["handoffAccepted"], 2);
    EXPECT_EQ(document["videoStatuses"]["3"]["count"], 1);
    EXPECT_EQ(document["videoFormat"]["width"], 160);
    EXPECT_EQ(document["videoFormat"]["pixelFormat"], 1111970369);
}

} // namespace
} // namespace mirvak::test
