// The capture worker as the recorder runs it: the real executable, started
// with a request file, recording a real window of the test display with its
// application's sound and a microphone of the test sound server, driven
// through its standard input and read through its standard output.

#include "Mirvak/capture/CaptureWorker.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/SpokenText.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/CaptureWorkerRun.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Reads one JSON value per line and keeps the order of the file, which the tests rely on when they
// take the last record as the newest. A file that cannot be opened gives an empty list, because
// the first `getline` already fails.
std::vector<nlohmann::json> jsonLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

// Used on both sides of the process boundary: the child hands it to the worker as the segment
// length, and the rotation test in the parent bounds segment durations with it.
constexpr double shortSegmentSeconds = 2.0;
// The request path travels in the environment because the child's command line is taken up by the
// test framework's own flags.
constexpr const char* shortSegmentRequestVariable = "MIRVAK_TEST_SHORT_SEGMENT_REQUEST";

// Not a test: the worker of `launchWithShortSegments()`, run in a child
// process of this program. It never returns; the worker ends the process.
TEST(ShortSegmentWorker, DISABLED_Run) {
    // The variable is unset when somebody runs the disabled tests by hand. The assertion turns
    // that into an ordinary test failure before a null pointer reaches the worker.
    const char* request = std::getenv(shortSegmentRequestVariable);
    ASSERT_NE(request, nullptr) << "started by launchWithShortSegments() only";
    runCaptureWorker(request, shortSegmentSeconds);
}

// The steps of a test depend on each other: `openWindow()` comes before `prepare()`, which reads
// the window's ID; changes to `request` come after `prepare()`, which resets it; and `launch()`
// comes last, because it writes the request out as it then stands.
class CaptureWorkerTest : public testing::Test {
protected:
    // The folder is named here but not created; `prepare()` does that. A derived fixture can
    // therefore still point `meetingFolder` elsewhere, as `SmallVolumeTest` does once its volume
    // is mounted.
    CaptureWorkerTest() : meetingFolder(folder.path() / "library" / "meeting") {}

    // A meeting of the window's video and audio, and (in per-device mode)
    // one microphone of its own on the test sound server.
    //
    // The sound server takes 64 clients at most, and the audio tests of
    // the whole suite share it; each test here keeps to the connections it
    // needs (a recording worker alone holds one to three).
    void prepare(bool withMicrophone = false) {
        fs::create_directories(meetingFolder);
        // The manifest is on disk before the worker starts. The source IDs given here are the ones
        // the tests later pass to `segmentsOf()`, and the name "Meeting window" comes back as the
        // prefix of a warning when the window is closed.
        Meeting meeting("Weekly sync", hostUptime(),
                        {Source{"meeting_view", "Meeting window", "video"},
                         Source{"application_audio", "Meeting audio", "audio"}});
        Archive::save(meeting, meetingFolder);
        // Starting from a fresh request discards whatever was set earlier, so tests set live
        // transcription, recording options or a made-up window ID after this call.
        request = CaptureRequest();
        request.directory = meetingFolder;
        // Without an open window the request carries no window ID. The tests that are refused for
        // another reason, or that put in an ID of their own, use this to avoid opening a window.
        request.windowID = window ? std::optional<std::uint32_t>(window->windowID()) : std::nullopt;
        if (withMicrophone) {
            // The server has to exist before the microphone that is built on it. Tests without a
            // microphone leave both pointers null, so they must not call `microphoneSource()`.
            sound = std::make_unique<SoundServer>();
            microphone = std::make_unique<TestMicrophone>(*sound);
            request.microphoneIDs = {microphone->sourceName()};
        }
    }

    // Without a tone of its own the application's audio is recorded as
    // the silence it plays. The window's picture moves at the recording's
    // rate; small pictures keep the load of the suite, which shares the
    // machine with timing-sensitive audio tests, down.
    void openWindow(bool withTone = false, int width = 640, int height = 360) {
        TestWindow::Options options;
        options.width = width;
        options.height = height;
        options.frameRate = 15;
        if (withTone) {
            options.toneFrequency = 440;
        }
        window = std::make_unique<TestWindow>(options);
    }

    // Serialises `request` at the moment of the call; later changes do not reach a worker already
    // launched. The stream is a temporary that is destroyed at the end of its statement, so the
    // file is flushed and closed before its path goes to a child process.
    fs::path writeRequest() {
        const fs::path file = meetingFolder / "capture-request.json";
        std::ofstream(file) << json::compact(nlohmann::json(request));
        return file;
    }

    // The executable can be replaced by a copy placed elsewhere, which the speech helper test
    // needs because its worker must have a `resources` folder beside it. The meeting folder has to
    // exist already, since the request is written into it.
    std::unique_ptr<WorkerRun> launch(const fs::path& executable = MIRVAK_EXECUTABLE) {
        return std::make_unique<WorkerRun>(executable, writeRequest(), meetingFolder / "worker.log");
    }

    // The worker runtime writing segments of `shortSegmentSeconds`, for
    // tests that need segments to rotate or commit: this test program again,
    // running only ShortSegmentWorker.DISABLED_Run. What the test framework
    // prints on standard output first is no message and is skipped by the
    // decoder like any other such line.
    std::unique_ptr<WorkerRun> launchWithShortSegments() {
        ScopedEnvironment environment; // read by the child at its start
        environment.set(shortSegmentRequestVariable, writeRequest().string());
        // `/proc/self/exe` names the running program of whichever process looks at it, so the link
        // is resolved here, in the parent, to the real path of this test program.
        return std::make_unique<WorkerRun>(
            fs::read_symlink("/proc/self/exe"),
            std::vector<std::string>{"--gtest_filter=ShortSegmentWorker.DISABLED_Run", "--gtest_also_run_disabled_tests"},
            meetingFolder / "worker.log");
    }

    // Microphone segments are filed under this prefix and the server's source name, not under an
    // ID listed in the manifest that `prepare()` saves. It dereferences `microphone`, so it needs
    // `prepare(true)`.
    std::string microphoneSource() const { return "mic/" + microphone->sourceName(); }

    // Every segment of the manifest: its file and its sidecar agree with
    // the record, and the file hashes to it.
    void expectSegmentsVerify(const Meeting& meeting) {
        // An empty segment list passes, so callers check the number of segments separately. The
        // fatal assertion inside the loop leaves just this helper; the calling test is marked
        // failed but runs on.
        for (const Segment& segment : meeting.segments) {
            const fs::path file = meetingFolder / segment.file;
            ASSERT_TRUE(fs::is_regular_file(file)) << segment.file;
            EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(file)), segment.bytes) << segment.file;
            EXPECT_EQ(sha256sum(file), segment.sha256) << segment.file;
            // Cuts off a dot and a three-letter extension to reach the sidecar: "part.mov" would
            // become "part" and then "part.segment.json". An extension of another length would
            // break this.
            const std::string stem = segment.file.substr(0, segment.file.size() - 4);
            EXPECT_EQ(Segment::fromJSON(json::parse(readFile(meetingFolder / (stem + ".segment.json")))), segment);
        }
    }

    // The journal of the worker's runtime: start, stream set-up, commands received and the end. It
    // is separate from `events.jsonl`, which `eventKinds()` reads. A record without a "kind" makes
    // `at` throw, which fails the test.
    std::vector<std::string> journalKinds() const {
        std::vector<std::string> kinds;
        for (const auto& record : jsonLines(meetingFolder / "worker-runtime-events.jsonl")) {
            kinds.push_back(record.at("kind").get<std::string>());
        }
        return kinds;
    }

    // The recording's own events, such as committed segments and connected microphones. Its last
    // entry names the state the meeting ended in, which is why several tests look at `back()`.
    std::vector<std::string> eventKinds() const {
        std::vector<std::string> kinds;
        for (const auto& record : jsonLines(meetingFolder / "events.jsonl")) {
            kinds.push_back(record.at("kind").get<std::string>());
        }
        return kinds;
    }

    // Compares whole source IDs. An ID without segments counts as zero and is not an error, so the
    // function can be polled while a recording is still filling the manifest.
    static std::size_t segmentsOf(const Meeting& meeting, const std::string& sourceID) {
        return static_cast<std::size_t>(std::count_if(meeting.segments.begin(), meeting.segments.end(),
                                                      [&](const Segment& s) { return s.sourceID == sourceID; }));
    }

    // Members are initialised in this order and destroyed in reverse. `folder` must precede
    // `meetingFolder`, whose initial value is built from it, and `sound` must precede
    // `microphone`, so that the microphone goes before the server it was built on.
    TemporaryFolder folder;
    fs::path meetingFolder;
    std::unique_ptr<SoundServer> sound;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<TestMicrophone> microphone;
    CaptureRequest request;
};

// Follows one recording with three sources through rotation and a normal stop, then compares the
// records it leaves with one another: manifest, media files, both journals and the messages on
// standard output.
TEST_F(CaptureWorkerTest, RecordsRotatingSegmentsAndFinalizesOnStop) {
    // A size other than the fixture's default, so that the 1280 by 720 checked in the probe below
    // must come from this window.
    openWindow(true, 1280, 720);
    prepare(true);
    auto worker = launchWithShortSegments();
    ASSERT_TRUE(worker->waitFor("started"));
    // Until every source has rotated once (the manifest is replaced whole,
    // so reading it at each health report is safe).
    ASSERT_TRUE(worker->messages.waitUntil(
        [&](const auto&) {
            // The incoming messages merely set the pace here; the decision rests on the manifest
            // on disk, which is read again at each check.
            const Meeting meeting = Archive::read(meetingFolder);
            // Two committed segments of a source mean that its first one was closed while
            // recording continued, so rotation has really happened and the segments are not just
            // the one closed by the stop.
            return segmentsOf(meeting, "meeting_view") >= 2 && segmentsOf(meeting, "application_audio") >= 2 &&
                   segmentsOf(meeting, microphoneSource()) >= 2;
        },
        std::chrono::seconds(60)));
    worker->send("stop");
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);

    const Meeting meeting = Archive::read(meetingFolder);
    EXPECT_EQ(meeting.state, SessionState::finalized) << testing::PrintToString(meeting.warnings);
    EXPECT_THAT(meeting.warnings, IsEmpty());
    EXPECT_GE(segmentsOf(meeting, "meeting_view"), 2u);
    EXPECT_GE(segmentsOf(meeting, "application_audio"), 2u);
    EXPECT_GE(segmentsOf(meeting, microphoneSource()), 2u);
    expectSegmentsVerify(meeting);
    // A segment may run over the requested length by up to half a second, which makes the limit
    // 2.5 seconds. Without an upper bound a worker that rotated far too late could still pass the
    // counts above.
    for (const Segment& segment : meeting.segments) {
        EXPECT_LE(segment.duration, shortSegmentSeconds + 0.5) << segment.file;
    }

    // The pictures are the window's, on the 1080p canvas at its own size.
    const auto view = std::find_if(meeting.segments.begin(), meeting.segments.end(),
                                   [](const Segment& s) { return s.sourceID == "meeting_view"; });
    // The wait above has already seen two picture segments, so the search finds one. Exactly one
    // stream is expected, because sound is kept in segments of its own sources.
    const auto probe = MediaProbe::of(meetingFolder / view->file);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].codecName, "h264");
    EXPECT_EQ(probe.streams[0].width, 1280);
    EXPECT_EQ(probe.streams[0].height, 720);

    // `ElementsAre` compares the whole journal in order, so an additional error record or a second
    // command would fail the test as surely as a missing record.
    EXPECT_THAT(journalKinds(), ElementsAre("worker_runtime_started", "stream_configured", "stream_started",
                                            "capture_start_completed", "worker_command_received", "worker_finished"));
    const auto finished = jsonLines(meetingFolder / "worker-runtime-events.jsonl").back();
    // The journal stores its field values as strings, counts included, which is why the segment
    // count is converted before it is compared.
    EXPECT_EQ(finished["fields"]["finalManifestState"], "finalized");
    EXPECT_EQ(finished["fields"]["segmentCount"], std::to_string(meeting.segments.size()));
    EXPECT_EQ(finished["fields"]["warningCount"], "0");

    const auto events = eventKinds();
    // The number of commit events must equal the number of segments in the manifest, so a segment
    // committed without an event, or announced twice, shows up here.
    EXPECT_EQ(static_cast<std::size_t>(std::count(events.begin(), events.end(), "segment_committed")),
              meeting.segments.size());
    EXPECT_THAT(events, Contains("microphone_connected"));
    EXPECT_EQ(events.back(), "finalized");

    const auto kinds = worker->kinds();
    // Start, at least one health report and stop. The fatal check also makes the `front()` and
    // `back()` calls that follow valid.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "started");
    EXPECT_EQ(kinds.back(), "stopped");
    EXPECT_GE(worker->of("health").size(), 2u);
    // Checks everything between the first and the last message: with five messages, indexes 1 to
    // 3. Writing `index + 1 < size` avoids subtracting from an unsigned size.
    for (std::size_t index = 1; index + 1 < kinds.size(); ++index) {
        EXPECT_EQ(kinds[index], "health") << index;
    }
    const auto stopped = worker->of("stopped").front();
    ASSERT_TRUE(stopped.health);
    // One health entry for each recorded track: the window, the application's sound and the
    // microphone.
    EXPECT_EQ(stopped.health->size(), 3u);
    // The byte total in the final message has to match the sum over the manifest, so the figure
    // shown to the user agrees with what was kept.
    std::int64_t bytes = 0;
    for (const Segment& segment : meeting.segments) {
        bytes += segment.bytes;
    }
    EXPECT_EQ(stopped.committedBytes, bytes);
}

TEST_F(CaptureWorkerTest, PauseEndsPaused) {
    openWindow();
    prepare();
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // If this line were trimmed and obeyed, the meeting would end finalized, not paused, and the
    // state check below would fail. Commands are matched exactly.
    worker->send(" stop");                // not a command
    worker->send("{\"kind\":\"pause\"}"); // not a command either
    worker->send("pause");
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const Meeting meeting = Archive::read(meetingFolder);
    EXPECT_EQ(meeting.state, SessionState::paused);
    EXPECT_EQ(eventKinds().back(), "paused");
    const auto journal = jsonLines(meetingFolder / "worker-runtime-events.jsonl");
    // Finds the first command in the journal. As it must be "pause", neither of the two lines sent
    // before it can have been recorded as a command.
    const auto command = std::find_if(journal.begin(), journal.end(),
                                      [](const auto& r) { return r["kind"] == "worker_command_received"; });
    ASSERT_NE(command, journal.end());
    EXPECT_EQ((*command)["fields"]["command"], "pause");
    EXPECT_EQ(worker->kinds().back(), "stopped");
}

// Combines two disturbances that must not harm the recording: a speech helper that crashes at the
// start, and a parent that closes the pipe without giving a command.
TEST_F(CaptureWorkerTest, ClosedInputEndsIncompleteAndALiveHelperThatCrashesLeavesTheRecordingGoing) {
    openWindow();
    prepare();
    // A Parakeet runtime that dies at once.
    const fs::path model = folder.path() / "model" / "parakeet-model.json";
    fs::create_directories(model.parent_path());
    // This small file stands in for a model. The helper built for the tests takes its behaviour
    // from it, here to crash.
    std::ofstream(model) << R"({"mode":"crash"})";
    request.liveTranscription = LiveTranscriptionConfiguration{
        (fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper").string(), model.string()};
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));
    // Waits for the exact status text, so that the helper is known to have failed before the three
    // further seconds of recording begin.
    ASSERT_TRUE(worker->messages.waitUntil([](const auto& all) {
        return std::any_of(all.begin(), all.end(), [](const WorkerMessage& m) {
            return m.kind == "liveStatus" &&
                   m.detail == "Live transcript unavailable. Recording continues; check Parakeet settings.";
        });
    }));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // The pipe closes with no command sent, so the worker finishes by itself. The state becomes
    // incomplete and not finalized, because nobody asked for a stop.
    worker->closeInput();
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const Meeting meeting = Archive::read(meetingFolder);
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    EXPECT_THAT(meeting.warnings, IsEmpty()); // the recording itself went well
    // A single segment per source shows that the crash of the helper did not split or restart the
    // recording.
    EXPECT_EQ(segmentsOf(meeting, "meeting_view"), 1u);
    EXPECT_EQ(segmentsOf(meeting, "application_audio"), 1u);
    EXPECT_THAT(journalKinds(), Contains("parent_input_pipe_closed"));
    EXPECT_EQ(eventKinds().back(), "incomplete");
}

TEST_F(CaptureWorkerTest, LiveTranscriptComesFromTheSpeechHelper) {
    openWindow();
    prepare();
    // The worker's bundle: the executable with the worker script beside it.
    const fs::path bundle = folder.path() / "bundle";
    fs::create_directories(bundle / "resources");
    // The worker runs from a folder made for this test, so the script written next can lie beside
    // the executable without touching the build tree.
    placeExecutable(MIRVAK_EXECUTABLE, bundle / "Mirvak");
    std::ofstream(bundle / "resources" / "parakeet_transcribe.py") << "# served by the scripted helper\n";
    const fs::path model = folder.path() / "model" / "parakeet-model.json";
    fs::create_directories(model.parent_path());
    // In this mode the scripted helper replies with the given text. The check below expects the
    // source ID after it, which shows that the answer belongs to the chunk of that source.
    std::ofstream(model) << R"({"mode":"answer","text":"live words"})";
    request.liveTranscription = LiveTranscriptionConfiguration{
        (fs::path(MIRVAK_BINARY_DIR) / "tests" / "live-speech-helper").string(), model.string()};
    auto worker = launch(bundle / "Mirvak");
    ASSERT_TRUE(worker->waitFor("started"));
    ASSERT_TRUE(worker->waitFor("liveTranscript", std::chrono::seconds(40)));
    worker->send("stop");
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    // The first transcript is the one examined; later chunks may or may not have been answered
    // before the stop took effect.
    const auto update = worker->of("liveTranscript").front();
    ASSERT_TRUE(update.liveTranscript);
    EXPECT_EQ(update.liveTranscript->sourceID, "application_audio");
    EXPECT_THAT(update.liveTranscript->text, testing::StartsWith("live words application_audio "));
    // A chunk closes at four seconds, or earlier where the sound has a gap
    // (a loaded machine can delay the server's buffers).
    const double length = update.liveTranscript->end - update.liveTranscript->start;
    EXPECT_GT(length, 0.0);
    // The four seconds of a full chunk plus 0.05 seconds of tolerance. The lower bound above
    // merely rules out an empty or reversed range.
    EXPECT_LE(length, 4.05);
    const auto statuses = worker->of("liveStatus");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front().detail, "Loading Parakeet…");
    EXPECT_EQ(Archive::read(meetingFolder).state, SessionState::finalized);
}

// The spool's files by kind, in the one live transcript folder under
// `temporary`.
struct LiveSpool {
    int requests = 0;
    int results = 0;
    // Sound files, including one that is still being written. That is why the test allows one more
    // of these than of requests or results.
    int chunks = 0;
};
// Looks at the spool while the worker is adding and removing files in it, so the scan uses error
// codes and does not throw. A failure ends the scan with the counts reached so far, and a missing
// folder gives zeros.
LiveSpool liveSpool(const fs::path& temporary) {
    LiveSpool count;
    std::error_code error;
    for (fs::directory_iterator folder(temporary, error), end; !error && folder != end; folder.increment(error)) {
        if (!folder->path().filename().string().starts_with("mirvak-live-")) {
            continue;
        }
        // The inner scan has an error of its own. If a spool folder vanishes between being listed
        // and being opened, the outer loop still continues with the next entry.
        std::error_code inner;
        for (fs::directory_iterator entry(folder->path(), inner), last; !inner && entry != last;
             entry.increment(inner)) {
            const std::string name = entry->path().filename().string();
            // The three suffixes exclude one another, so an entry raises one counter at most, and
            // a file with any other ending is not counted.
            count.requests += name.ends_with(".request.json") ? 1 : 0;
            count.results += name.ends_with(".result.json") ? 1 : 0;
            count.chunks += name.ends_with(".caf") ? 1 : 0;
        }
    }
    return count;
}

// Runs the worker for a minute with a real recogniser and spoken sound, and checks two things:
// that the words come through, and that the spool does not grow with the length of the recording.
TEST_F(CaptureWorkerTest, OnDeviceLiveTranscriptHearsTheMeetingAndItsSpoolStaysSmall) {
    // The meeting's audio: a flite sentence that the window's player loops.
    const fs::path speech = folder.path() / "speech.wav";
    const std::string sentence = "The quarterly budget meeting starts tomorrow morning. Please bring the revised "
                                 "sales figures and the project timeline.";
    ASSERT_TRUE(mirvak::test::speak("slt", sentence, speech));
    // The telling words of the sentence, in lower case and in spoken order. Both matter: `heard`
    // compares exact strings and searches forward from the previous match.
    const std::vector<std::string> keyWords = {"quarterly", "budget", "meeting", "tomorrow", "morning", "please",
                                               "bring", "revised", "sales", "figures", "project", "timeline"};
    // The worker and its speech helper inherit these: the model is copied
    // into the test's folder, and the live spool is made where the test can
    // look at it.
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
    environment.set("TMPDIR", (folder.path() / "tmp").string());
    // The folder has to exist before the worker starts, as `TMPDIR` merely names a place for
    // temporary files and creates nothing.
    fs::create_directories(folder.path() / "tmp");

    // Built by hand because `openWindow()` can give the window a tone but not a sound file.
    TestWindow::Options options;
    options.width = 640;
    options.height = 360;
    options.frameRate = 15;
    options.soundFile = speech.string();
    window = std::make_unique<TestWindow>(options);
    prepare();
    // The model path lies under the `XDG_DATA_HOME` set above, so the two have to change together.
    request.liveTranscription = LiveTranscriptionConfiguration{
        "", (folder.path() / "data" / "Mirvak" / "OnDeviceSpeech" / "pocketsphinx-en-us").string()};
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));

    // A minute of recording: fifteen chunks pass through the spool, and
    // answered ones never pile up (the helper deletes nothing; the worker
    // removes each request, chunk and result once it has read the result).
    const auto heard = [&] {
        // Judges each transcript by itself; matches from different chunks are not added up. A
        // message without a transcript counts as one without words.
        for (const auto& message : worker->of("liveTranscript")) {
            std::istringstream words(message.liveTranscript ? message.liveTranscript->text : "");
            std::vector<std::string> found(std::istream_iterator<std::string>{words}, {});
            std::size_t matched = 0;
            // The search resumes after the last match, so order counts, while a key word that is
            // missing leaves the position alone. In "budget please morning", "budget" and then
            // "morning" match, and "please" is no longer found behind them: two matches.
            auto from = found.begin();
            for (const auto& key : keyWords) {
                if (const auto at = std::find(from, found.end(), key); at != found.end()) {
                    ++matched;
                    from = at + 1;
                }
            }
            // More than half of the words must match. With twelve key words six are too few, as 12
            // is not above 12, and seven suffice. This leaves room for recognition errors and for
            // chunks that cut the sentence.
            if (matched * 2 > keyWords.size()) {
                return true;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Samples the spool about once a second. The limits are checked without aborting, so the
    // recording is still stopped properly when one of them is exceeded.
    while (std::chrono::steady_clock::now() < end) {
        const LiveSpool spool = liveSpool(folder.path() / "tmp");
        EXPECT_LE(spool.requests, 3);
        EXPECT_LE(spool.results, 3);
        EXPECT_LE(spool.chunks, 3 + 1); // the waiting ones and the open one
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_TRUE(heard()) << worker->of("liveTranscript").size() << " live transcripts";
    worker->send("stop");
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const auto statuses = worker->of("liveStatus");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front().detail, "Loading the speech model…");
    // Checks the whole minute, not just the start: a helper that loaded well but gave up later
    // would have reported this text.
    for (const auto& status : statuses) {
        EXPECT_NE(status.detail, "Live transcript unavailable. Recording continues; check Parakeet settings.");
    }
}

TEST_F(CaptureWorkerTest, ClosingTheWindowEndsIncompleteAndKeepsWhatWasRecorded) {
    openWindow();
    // The microphone is there as a source that does not depend on the window, to show that it
    // keeps its recording when the window goes away.
    prepare(true);
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    window->close();
    // Gives the worker time to notice the closed window by itself. The stop sent afterwards must
    // not turn the lost source into a finalized recording.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    worker->send("stop");
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const Meeting meeting = Archive::read(meetingFolder);
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    EXPECT_THAT(meeting.warnings, Not(IsEmpty()));
    EXPECT_THAT(meeting.warnings, Contains(HasSubstr("Meeting window: ")));
    // Fatal, because the search below dereferences what it finds and needs the segment to exist.
    ASSERT_EQ(segmentsOf(meeting, "meeting_view"), 1u);
    EXPECT_GE(segmentsOf(meeting, microphoneSource()), 1u);
    expectSegmentsVerify(meeting);
    const auto view = std::find_if(meeting.segments.begin(), meeting.segments.end(),
                                   [](const Segment& s) { return s.sourceID == "meeting_view"; });
    // The window was open for three seconds after the start; the bound of two leaves a second for
    // a slow first picture or an unfinished end.
    EXPECT_GT(view->duration, 2.0);
    EXPECT_THAT(journalKinds(), Contains("stream_stopped_with_error"));
}

TEST_F(CaptureWorkerTest, WindowThatDoesNotExistIsRefused) {
    prepare();
    // Set after `prepare()`, which would have cleared it, since no window is open. The large ID is
    // one that the display is not expected to have given out.
    request.windowID = 0x7ffffff0;
    auto worker = launch();
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0); // the engine existed: it finalised what there was
    const auto errors = worker->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].detail, "Selected window no longer exists. Refresh the window list.");
    // The worker reports its end in the usual way even though starting failed, so a reader of the
    // messages can wait for "stopped" here too.
    EXPECT_EQ(worker->kinds().back(), "stopped");
    EXPECT_EQ(Archive::read(meetingFolder).state, SessionState::incomplete);
    const auto journal = jsonLines(meetingFolder / "worker-runtime-events.jsonl");
    const auto failed = std::find_if(journal.begin(), journal.end(),
                                     [](const auto& r) { return r["kind"] == "worker_start_failed"; });
    ASSERT_NE(failed, journal.end());
    EXPECT_EQ((*failed)["fields"]["errorDomain"], "other");
    EXPECT_EQ((*failed)["fields"]["errorCode"], "2");
}

// The request asks for options that the manifest does not contain. The worker refuses before it
// records, so the test needs no window.
TEST_F(CaptureWorkerTest, OptionsThatDisagreeWithTheManifestAreJournalledAsACorruptFile) {
    prepare();
    RecordingOptions options; // the manifest has no recording options
    options.video = true;
    options.applicationAudio = true;
    request.recordingOptions = options;
    auto worker = launch();
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    // Unlike the missing window above, which ends with code 0 and a "stopped" message, this
    // failure gives code 1 and a single error message.
    EXPECT_EQ(status->code, 1);
    ASSERT_EQ(worker->kinds(), std::vector<std::string>{"error"});
    EXPECT_EQ(worker->of("error").front().detail,
              "The file couldn’t be opened because it isn’t in the correct format.");
    const auto journal = jsonLines(meetingFolder / "worker-runtime-events.jsonl");
    const auto failed = std::find_if(journal.begin(), journal.end(),
                                     [](const auto& r) { return r["kind"] == "worker_start_failed"; });
    ASSERT_NE(failed, journal.end());
    // Compares the complete object, so the record must hold these two fields and no others.
    EXPECT_EQ((*failed)["fields"], (nlohmann::json{{"errorCode", "259"}, {"errorDomain", "NSCocoaErrorDomain"}}));
}

TEST_F(CaptureWorkerTest, UnreadableRequestExitsWithOneError) {
    // Created but deliberately not filled by `prepare()`, so the last check of this test can show
    // that a rejected request leaves the folder untouched. For the same reason the requests and
    // the log are placed outside it.
    fs::create_directories(meetingFolder);
    struct Case {
        std::string name;
        // Without a value no file is written at all, which is different from a file with empty
        // contents.
        std::optional<std::string> contents;
    };
    int index = 0;
    // Three ways to fail, at successive stages: the file cannot be opened, its text breaks off in
    // the middle of the JSON, or it parses but names a folder by a relative path.
    for (const Case& item : {Case{"missing", std::nullopt}, Case{"not json", std::string("{\"directory\":")},
                             Case{"relative folder", std::string(R"({"directory":"meeting","microphoneIDs":[]})")}}) {
        // The counter is part of the name, so a request written for one case cannot be picked up
        // by another; "missing" uses request-1.json, which nobody creates.
        const fs::path file = folder.path() / ("request-" + std::to_string(++index) + ".json");
        if (item.contents) {
            std::ofstream(file) << *item.contents;
        }
        // Started directly and not through `launch()`, which would write a valid request first.
        WorkerRun worker(MIRVAK_EXECUTABLE, file, folder.path() / "worker.log");
        const auto status = worker.wait();
        ASSERT_TRUE(status) << item.name;
        EXPECT_EQ(status->code, 1) << item.name;
        EXPECT_EQ(worker.kinds(), std::vector<std::string>{"error"}) << item.name;
        EXPECT_THAT(worker.of("error").front().detail.value_or(""), Not(IsEmpty())) << item.name;
    }
    EXPECT_TRUE(fs::is_empty(meetingFolder));
}

TEST_F(CaptureWorkerTest, RequestPathThatIsNotUtf8StillGetsItsError) {
    // The bytes 0xFF and 0xFE do not occur in valid UTF-8, while the messages are JSON text, which
    // has to be. One replacement character is expected for each of the two bytes. The second
    // escape ends at the dot, as that is no hexadecimal digit.
    const fs::path file = folder.path() / "request-\xff\xfe.json"; // missing
    WorkerRun worker(MIRVAK_EXECUTABLE, file, folder.path() / "worker.log");
    const auto status = worker.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 1);
    ASSERT_EQ(worker.kinds(), std::vector<std::string>{"error"});
    // The bad bytes arrive as replacement characters.
    EXPECT_THAT(worker.of("error").front().detail.value_or(""), HasSubstr("request-\uFFFD\uFFFD.json"));
}

TEST_F(CaptureWorkerTest, StopWithoutALineFeedAtTheEndOfInputFinalizes) {
    openWindow();
    prepare();
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));
    ASSERT_TRUE(worker->waitForMedia());
    // The command is left without its line feed and the input closes behind it. The worker has to
    // treat the rest of the input as a last line.
    worker->sendBytes("stop");
    worker->closeInput();
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(Archive::read(meetingFolder).state, SessionState::finalized);
    const auto kinds = journalKinds();
    EXPECT_THAT(kinds, Contains("worker_command_received"));
    // The command takes precedence over the closed pipe. Were the leftover text dropped, the
    // journal would show the pipe closing and the meeting would end incomplete.
    EXPECT_THAT(kinds, Not(Contains("parent_input_pipe_closed")));
}

TEST_F(CaptureWorkerTest, OverlongInputLineIsSkippedAndJournalledOnce) {
    openWindow();
    prepare();
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));
    ASSERT_TRUE(worker->waitForMedia());
    // Far beyond any command, ending in what would be one.
    worker->send(std::string(1 << 20, 'x') + "stop");
    // A proper command on the next line shows that the worker finds the start of a line again
    // after skipping the long one.
    worker->send("stop");
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(Archive::read(meetingFolder).state, SessionState::finalized);
    const auto journal = jsonLines(meetingFolder / "worker-runtime-events.jsonl");
    std::vector<nlohmann::json> skipped;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(skipped),
                 [](const auto& r) { return r["kind"] == "worker_command_too_long"; });
    // The long line has 1,048,580 bytes, about sixteen times the limit reported below, yet it may
    // leave just one record: the worker reports per line and not per buffer read.
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0]["fields"]["limitBytes"], "65536");
    const auto command = std::find_if(journal.begin(), journal.end(),
                                      [](const auto& r) { return r["kind"] == "worker_command_received"; });
    ASSERT_NE(command, journal.end());
    EXPECT_EQ((*command)["fields"]["command"], "stop");
}

// A library on a small file system of its own.
class SmallVolumeTest : public CaptureWorkerTest {
protected:
    // Must run before `prepare()`, since it moves `meetingFolder` onto the new volume.
    // `GTEST_SKIP` returns from this function alone, so the tests ask `IsSkipped()` and return by
    // themselves.
    void mountVolume(std::int64_t megabytes) {
        volume = folder.path() / "volume";
        fs::create_directories(volume);
        const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0700";
        // Mounting needs privileges that a test run often lacks, so a failure skips the test and
        // does not fail it.
        if (::mount("tmpfs", volume.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        }
        // Set after the mount has succeeded, so the destructor does not try to unmount a plain
        // folder.
        mounted = true;
        meetingFolder = volume / "library" / "meeting";
    }
    // This body runs before the members of the base class are destroyed, so the volume is detached
    // before the temporary folder that contains it goes. The lazy unmount succeeds even while a
    // file on the volume is still open.
    ~SmallVolumeTest() override {
        if (mounted) {
            ::umount2(volume.c_str(), MNT_DETACH);
        }
    }

    fs::path volume;
    bool mounted = false;
};

TEST_F(SmallVolumeTest, RefusesToStartWithLessThanAGigabyteFree) {
    // With 512 MiB in total, the volume is below the required gigabyte from the beginning,
    // whatever else is written to it.
    mountVolume(512);
    if (IsSkipped()) {
        return;
    }
    openWindow();
    prepare();
    auto worker = launch();
    const auto status = worker->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const auto errors = worker->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].detail, "At least 1 GB free is required to start.");
    EXPECT_THAT(worker->of("started"), IsEmpty());
    // The refused start still leaves a manifest that can be read, with its state brought to
    // incomplete.
    EXPECT_EQ(Archive::read(meetingFolder).state, SessionState::incomplete);
}

TEST_F(SmallVolumeTest, StopsAtTheDiskReserveAndKeepsCommittedSegments) {
    // 1100 MiB is about 1.15 GB: enough to pass the check at the start, yet small enough to be
    // filled quickly. As tmpfs keeps its files in memory, a larger volume would also cost more of
    // that.
    mountVolume(1100);
    if (IsSkipped()) {
        return;
    }
    openWindow();
    prepare();
    auto worker = launch();
    ASSERT_TRUE(worker->waitFor("started"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Something else fills the disk: less than 256 MiB stay free.
    const fs::path filler = volume / "filler";
    const std::int64_t free = static_cast<std::int64_t>(fs::space(volume).available);
    // Aims at 200 MiB left over, below the 256 MiB reserve. With 1090 MiB free, 890 blocks of 1
    // MiB are written; a fraction of a block is rounded up to a whole one.
    const std::int64_t take = free - 200LL * 1024 * 1024;
    {
        std::ofstream output(filler, std::ios::binary);
        std::vector<char> block(1 << 20, 'x');
        for (std::int64_t written = 0; written < take; written += static_cast<std::int64_t>(block.size())) {
            output.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    // No command was sent, so the process can end in time only if the worker notices the shortage
    // and stops by itself.
    const auto status = worker->wait(std::chrono::seconds(60));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const Meeting meeting = Archive::read(meetingFolder);
    EXPECT_EQ(meeting.state, SessionState::incomplete);
    EXPECT_THAT(meeting.warnings, Contains("Disk reserve reached; stopping incomplete to preserve finalized media"));
    // One segment each, which is the one that was open when space ran short: it was completed and
    // committed, not thrown away.
    EXPECT_EQ(segmentsOf(meeting, "meeting_view"), 1u);
    EXPECT_EQ(segmentsOf(meeting, "application_audio"), 1u);
    expectSegmentsVerify(meeting);
    EXPECT_EQ(worker->kinds().back(), "stopped");
}

TEST_F(CaptureWorkerTest, KilledWorkerLeavesAFolderThatRecoveryRepairs) {
    openWindow();
    prepare();
    auto worker = launchWithShortSegments();
    ASSERT_TRUE(worker->waitFor("started"));
    // Past the first rotation, so that segments were committed before the
    // end, and half a second into the next ones, which stay partial.
    ASSERT_TRUE(worker->messages.waitUntil(
        [](const auto& all) {
            // A track that has committed up to 2.0 seconds and written up to 2.5 qualifies, one
            // written up to 2.3 does not. All tracks must qualify in the same report. The test for
            // committed bytes also rules out a report with an empty track list, for which `all_of`
            // would be true.
            return std::any_of(all.begin(), all.end(), [](const WorkerMessage& m) {
                return m.kind == "health" && m.committedBytes.value_or(0) > 0 && m.health &&
                       std::all_of(m.health->begin(), m.health->end(), [](const TrackHealth& h) {
                           return h.committedThrough > 0 && h.writtenThrough - h.committedThrough >= 0.5;
                       });
            });
        },
        std::chrono::seconds(60)));
    // The worker runs on between this reading and the kill and may commit more, so the recovered
    // manifest is checked for containing these segments and not for being equal.
    const Meeting before = Archive::read(meetingFolder);
    ASSERT_FALSE(before.segments.empty());
    worker->kill();
    // Waits for the process to be gone, so that nothing writes to the folder while it is being
    // repaired. The exit status is not looked at, as the process was killed.
    ASSERT_TRUE(worker->wait());

    const Meeting recovered = Archive(meetingFolder.parent_path()).recover(meetingFolder);
    EXPECT_EQ(recovered.state, SessionState::incomplete);
    for (const Segment& segment : before.segments) {
        EXPECT_THAT(recovered.segments, Contains(segment));
    }
    expectSegmentsVerify(recovered);
    // The repaired manifest must have been saved as well as returned; a second reader has to see
    // the same meeting.
    EXPECT_EQ(Archive::read(meetingFolder), recovered);
}

} // namespace
} // namespace mirvak::test
