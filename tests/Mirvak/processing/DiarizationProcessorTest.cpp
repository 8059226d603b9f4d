/*
 * Runs DiarizationProcessor on real leased jobs over synthesized speech and checks what reaches
 * the meeting folder and the catalog. The recording is built once and shared; SetUp copies it into
 * a new meeting, saves a transcript without speakers and indexes it. Tests then lease a job, which
 * plans it from that transcript and claims it, and hand it to a processor. The on-device runtime
 * listens to the actual audio, while the Python runtime goes through a fake interpreter steered by
 * the text of its worker script. A run that throws leaves its job in the running state, so the
 * tests look at the exception, the stored revision and the job state separately.
 */
#include "Mirvak/processing/DiarizationProcessor.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string ffmpeg = "/usr/bin/ffmpeg";
const std::string fakePython = std::string(MIRVAK_BINARY_DIR) + "/tests/fake-diarizer-python";

// Waits for the tool and turns a bad exit into an exception carrying its standard error. A missing
// voice or codec thus stops the fixture at once instead of surfacing later as absent or odd audio.
void run(const std::string& executable, const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = arguments;
    const auto output = ChildProcess::run(std::move(options));
    if (!output.status.succeeded()) {
        throw std::runtime_error(executable + " failed: " + output.standardError);
    }
}

// Two recorded segments of the application's audio: slt says two
// sentences, then, after a pause in the recording, awb says two. Made once
// for all tests.
struct Recording {
    // Where one sentence is spoken, in seconds. The end leaves out the half second of silence that
    // follows it, so both bounds enclose speech.
    struct Sentence {
        std::string voice;
        double start; // meeting time
        double end;
    };
    fs::path firstSegment;
    fs::path secondSegment;
    double firstDuration = 0;
    double secondStart = 0;
    double secondDuration = 0;
    std::vector<Sentence> sentences;

    // The function-local static is initialized on first use. If make() throws, initialization does
    // not count as done and the next test tries again.
    static const Recording& shared() {
        static const Recording recording = make();
        return recording;
    }

private:
    static Recording make() {
        // Static because the returned recording holds paths into this folder, and each SetUp
        // copies the movies from it long after make() has returned.
        static test::TemporaryFolder folder;
        const std::vector<std::pair<std::string, std::string>> lines{
            {"slt", "The quarterly budget meeting starts tomorrow morning with the sales figures."},
            {"slt", "Please bring the revised project timeline and the notes from last week."},
            {"awb", "Our travel plans changed because the airport was closed on Monday."},
            {"awb", "We will drive to the conference on Friday and return on Sunday evening."},
        };
        Recording recording;
        std::string first;
        std::string second;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Both names are reused on every pass. That works because the samples are read into
            // memory before the next pass overwrites the files.
            const fs::path wav = folder.path() / "line.wav";
            const fs::path raw = folder.path() / "line.f32";
            run("/usr/bin/flite", {"-voice", lines[i].first, "-t", lines[i].second, "-o", wav.string()});
            run(ffmpeg, {"-nostdin", "-loglevel", "error", "-y", "-i", wav.string(), "-ar", "16000", "-ac", "1", "-f",
                         "f32le", raw.string()});
            // Mono 32-bit floats at 16000 Hz take 64000 bytes per second. The 32000 zero bytes are
            // therefore half a second of silence, which separates the sentences.
            const std::string samples = test::readFile(raw) + std::string(16000 / 2 * 4, '\0');
            std::string& segment = i < 2 ? first : second;
            // The offset is taken before the samples are appended, so it is the sentence's start
            // within its own segment. With 320000 bytes already there and 320000 more to add,
            // padding included, the sentence runs from 5 to 9.5 seconds.
            const double offset = static_cast<double>(segment.size()) / 64000;
            const double length = static_cast<double>(samples.size()) / 64000;
            recording.sentences.push_back({lines[i].first, offset, offset + length - 0.5});
            segment += samples;
        }
        recording.firstDuration = static_cast<double>(first.size()) / 64000;
        // The recording pauses for five seconds here. Meeting time and position in the audio
        // differ from this point on, so a processor that simply joined the segments would place
        // the second voice five seconds early.
        recording.secondStart = recording.firstDuration + 5;
        recording.secondDuration = static_cast<double>(second.size()) / 64000;
        // Sentences 2 and 3 were measured from the start of the second segment; this moves them to
        // meeting time. It has to wait until the first segment's full length is known.
        for (std::size_t i = 2; i < 4; ++i) {
            recording.sentences[i].start += recording.secondStart;
            recording.sentences[i].end += recording.secondStart;
        }
        // Stores the samples as 48 kHz AAC in a movie, so the processor has to decode and resample
        // before it can use them. The durations above stay those of the raw samples and are not
        // measured from the movie.
        const auto encode = [&](const std::string& samples, const std::string& name) {
            const fs::path raw = folder.path() / (name + ".f32");
            std::ofstream(raw, std::ios::binary) << samples;
            const fs::path movie = folder.path() / (name + ".mov");
            run(ffmpeg, {"-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac", "1", "-i",
                         raw.string(), "-c:a", "aac", "-ar", "48000", movie.string()});
            return movie;
        };
        recording.firstSegment = encode(first, "first");
        recording.secondSegment = encode(second, "second");
        return recording;
    }
};

// Fixture with one finalized meeting, its transcript and an empty runtime setup. SetUp may run
// again within a test: it replaces the meeting, directory and input but keeps the archive, the
// catalog and the folders.
class DiarizationProcessorTest : public testing::Test {
public:
    void SetUp() override {
        const auto& recording = Recording::shared();
        Meeting meeting("Weekly sync", 0, {{"meeting_view", "Meeting window", "video"}, {"application_audio", "Meeting audio", "audio"}});
        meeting.state = SessionState::finalized;
        directory = archive.create(meeting);
        // Copies the movie into the meeting under a fresh name, then takes size and hash from the
        // copy. Editing the copy afterwards makes it disagree with the manifest.
        const auto segment = [&](const fs::path& movie, double start, double duration) {
            Segment s;
            s.id = Uuid::random().text();
            s.sourceID = "application_audio";
            s.file = s.id + ".mov";
            s.start = start;
            s.duration = duration;
            fs::copy_file(movie, directory / s.file);
            s.bytes = static_cast<std::int64_t>(fs::file_size(directory / s.file));
            s.sha256 = Archive::hash(directory / s.file);
            return s;
        };
        meeting.segments = {segment(recording.firstSegment, 0, recording.firstDuration),
                            segment(recording.secondSegment, recording.secondStart, recording.secondDuration)};
        archive.save(meeting, directory);
        // The local variable hides the member of the same name. The copy is made once the segments
        // are in place, since lease() plans from it.
        this->meeting = std::make_unique<Meeting>(meeting);

        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < recording.sentences.size(); ++i) {
            const auto& sentence = recording.sentences[i];
            // The utterance is kept inside the spoken part: a sentence from 5 to 9.5 gives 5.3 to
            // 9.4. Neither speaker field is set, which leaves the attribution to the job.
            utterances.push_back({"u" + std::to_string(i), sentence.start + 0.3, sentence.end - 0.1,
                                  "Sentence " + std::to_string(i), std::nullopt, std::nullopt});
        }
        input = TranscriptDocument("plain-1", meeting.id(), "application_audio", "model", "en", utterances);
        TranscriptArtifacts::save(input, directory);
        catalog.upsert(meeting, directory);
        catalog.index(input);

        fs::create_directories(resources);
        // An existing folder is no error here, and the manifest is written anew each time. That
        // restores it after the case that deletes it.
        fs::create_directories(model);
        test::writeFile(model / "mirvak-model.json", "{}");
        settings.pythonPath = fakePython;
        settings.modelPath = model.string();
    }

    // Plans and leases the job for `runtime`.
    ProcessingJob lease(const DiarizationRuntime& runtime) {
        // The ID comparison below proves that the claimed job is the one just planned and not one
        // left in the queue by an earlier case.
        const auto id = DiarizationRules::enqueue(input, *meeting, directory, catalog, runtime);
        EXPECT_TRUE(id.has_value());
        auto job = catalog.claimJob(Date::now().secondsSince1970, 600);
        if (!job) {
            ADD_FAILURE() << "no job to lease";
            return {};
        }
        EXPECT_EQ(job->id, id);
        return *job;
    }

    DiarizationProcessor processor(std::string ffmpegPath = ffmpeg) {
        return DiarizationProcessor(settings, ffmpegPath, ProcessingControl::make(), fs::path(MIRVAK_EXECUTABLE),
                                    ApplicationBundle{fs::path(MIRVAK_EXECUTABLE), resources});
    }

    // Gives the text of a thrown Error, or a marker that matches no expected failure if the run
    // succeeds. Other exception types pass through and fail the test themselves.
    std::string failureOf(const ProcessingJob& job, DiarizationProcessor processor) {
        try {
            processor.run(job, catalog);
        } catch (const Error& error) {
            return error.description();
        }
        return "(succeeded)";
    }

    ProcessingJobState stateOf(const std::string& id) {
        for (const auto& job : catalog.processingJobs()) {
            if (job.id == id) {
                return job.state;
            }
        }
        // Reached for an unknown ID. The failure is already recorded; the state returned merely
        // satisfies the signature.
        ADD_FAILURE() << "no job " << id;
        return ProcessingJobState::failed;
    }

    // An empty work folder counts as cleaned up. Tests of runs that must stop before doing any
    // work check instead that the folder does not exist.
    bool workLeft() const {
        const fs::path work = directory / "processing" / "work";
        return fs::exists(work) && !fs::is_empty(work);
    }

    // The text is a command for the fake interpreter, such as "speak" or "fail", not Python code.
    // Without this call the worker script is absent from the resources.
    void python(const std::string& script) { test::writeFile(resources / "nemotron_diarize.py", script); }

    // Declared first because the members below build their paths from it. It is also destroyed
    // last, after the catalog has let go of its database.
    test::TemporaryFolder folder;
    Archive archive{folder.path() / "Library"};
    Catalog catalog{folder.path() / "catalog.sqlite"};
    fs::path directory;
    std::unique_ptr<Meeting> meeting;
    TranscriptDocument input;
    fs::path resources = folder.path() / "bundle" / "resources";
    fs::path model = folder.path() / "nemotron" / "model";
    DiarizationPreferences settings;
};

// The expected labels also show that speakers are told apart across segments: the voice in the
// second movie becomes Speaker 2 and does not start again at Speaker 1.
TEST_F(DiarizationProcessorTest, OnDeviceRuntimeNamesBothVoices) {
    const auto job = lease(DiarizationRuntime::coreML());
    processor().run(job, catalog);

    EXPECT_EQ(stateOf(job.id), ProcessingJobState::succeeded);
    const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(revision.has_value());
    EXPECT_EQ(revision->parentVersionID, input.id);
    EXPECT_EQ(revision->revisionOrigin, TranscriptDocument::RevisionOrigin::speakerAttribution);
    ASSERT_TRUE(revision->diarization.has_value());
    EXPECT_EQ(revision->diarization->model, DiarizationRuntime::coreML().model);
    std::vector<std::string> labels;
    for (const auto& utterance : revision->utterances) {
        labels.push_back(utterance.speaker.value_or("-"));
        if (utterance.speaker) {
            // A result of 0 from rfind at position 0 means the ID begins with this prefix. The job
            // ID in it ties the speaker to this run.
            EXPECT_EQ(utterance.speakerID->rfind("nemotron:application_audio:" + job.id + ":", 0), 0u);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Speaker 1", "Speaker 1", "Speaker 2", "Speaker 2"}));
    // Every turn lies in recorded time on the meeting timeline.
    for (const auto& turn : revision->diarization->turns) {
        const auto& recording = Recording::shared();
        // The tolerance absorbs rounding in the sums. With a first segment of 10 seconds and the
        // second starting at 15, a turn from 9 to 16 satisfies neither test and fails.
        const bool inFirst = turn.end <= recording.firstDuration + 1e-9;
        const bool inSecond = turn.start >= recording.secondStart - 1e-9;
        EXPECT_TRUE(inFirst || inSecond) << turn.start << "–" << turn.end;
    }
    EXPECT_FALSE(workLeft());
}

// A revision already stored under the job's ID is taken as the job's result. This covers an
// attempt that saved its revision but ended before the job was marked succeeded.
TEST_F(DiarizationProcessorTest, RevisionOfAnEarlierAttemptIsPublishedWithoutDecoding) {
    const auto job = lease(DiarizationRuntime::coreML());
    const auto& runtime = DiarizationRuntime::coreML();
    // The single turn is written by hand, so finding it again in the published revision shows that
    // nothing was computed anew.
    const auto saved = DiarizationRules::enrich(input, {runtime.model, runtime.revision, {{0, 0, 1}}}, job.id);
    TranscriptArtifacts::save(saved, directory);
    // No ffmpeg at all: the attempt must not decode.
    processor("/nonexistent/ffmpeg").run(job, catalog);
    EXPECT_EQ(stateOf(job.id), ProcessingJobState::succeeded);
    const auto published = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ(published->diarization, saved.diarization);
    EXPECT_EQ(published->utterances, saved.utterances);
}

// The stored revision has the right job ID, model and revision, but was derived from plain-2 while
// the job names plain-1. The ID alone must not be enough to publish it.
TEST_F(DiarizationProcessorTest, RevisionOfAnotherInputUnderTheJobIdIsRefused) {
    const auto job = lease(DiarizationRuntime::coreML());
    const auto& runtime = DiarizationRuntime::coreML();
    auto other = input;
    other.id = "plain-2";
    other.parentVersionID = input.id;
    other.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
    TranscriptArtifacts::save(other, directory);
    TranscriptArtifacts::save(DiarizationRules::enrich(other, {runtime.model, runtime.revision, {}}, job.id),
                              directory);
    EXPECT_EQ(failureOf(job, processor()), "Existing diarization belongs to different input");
    EXPECT_EQ(stateOf(job.id), ProcessingJobState::running);
}

// The fake attributes everything to one speaker although the audio has two voices, so the labels
// show that its output was used and not the on-device result.
TEST_F(DiarizationProcessorTest, PythonRuntimeThroughItsInterpreter) {
    python("speak");
    const auto job = lease(DiarizationRuntime::python());
    processor().run(job, catalog);
    EXPECT_EQ(stateOf(job.id), ProcessingJobState::succeeded);
    const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(revision.has_value());
    for (const auto& utterance : revision->utterances) {
        EXPECT_EQ(utterance.speaker, "Speaker 1");
    }
    EXPECT_FALSE(workLeft());
}

TEST_F(DiarizationProcessorTest, FailuresLeaveNoRevisionAndNoWorkFolder) {
    // name, preparation before the run, runtime, expected failure
    struct Case {
        std::string name;
        std::function<void(DiarizationProcessorTest&)> prepare;
        const DiarizationRuntime* runtime;
        std::string failure;
    };
    const std::vector<Case> cases{
        {"edited segment",
         [](DiarizationProcessorTest& t) {
             // Opening for both reading and writing keeps the content; writing alone would
             // truncate the file. Replacing one byte leaves the size as recorded, so it takes the
             // hash to notice the edit.
             std::fstream file(t.directory / t.meeting->segments[1].file, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(100);
             file.put('\x55');
         },
         &DiarizationRuntime::coreML(), "Original media hash mismatch"},
        {"output too large", [](DiarizationProcessorTest& t) { t.python("huge"); }, &DiarizationRuntime::python(),
         "Diarization output is too large"},
        {"output of another runtime", [](DiarizationProcessorTest& t) { t.python("other-model"); },
         &DiarizationRuntime::python(), "Diarization result came from a different model"},
        {"user correction while the job ran",
         [](DiarizationProcessorTest& t) {
             // Passes the meeting folder and the input's ID, from which the fake can add a newer
             // revision while the processor is waiting for it.
             t.python("correct " + t.directory.string() + " " + t.input.id);
         },
         &DiarizationRuntime::python(), "Transcript changed during diarization; a new job will use the latest revision"},
        {"runtime not installed",
         [](DiarizationProcessorTest& t) {
             // The script is present, so the deleted model manifest is what makes the runtime
             // count as not installed.
             t.python("speak");
             fs::remove(t.model / "mirvak-model.json");
         },
         &DiarizationRuntime::python(),
         "Install the optional Nemotron runtime with script/setup_nemotron.py, then choose its Python executable and "
         "model folder in Processing settings."},
        {"worker script missing", [](DiarizationProcessorTest&) {}, &DiarizationRuntime::python(),
         "Nemotron worker resource is missing"},
        {"runtime fails", [](DiarizationProcessorTest& t) { t.python("fail"); }, &DiarizationRuntime::python(),
         "fake-diarizer-python exited 3: the model could not be loaded\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Preparation comes before planning, and lease() expects a job even so. The failure
        // therefore belongs to the run and not to enqueue.
        c.prepare(*this);
        const auto job = lease(*c.runtime);
        EXPECT_EQ(failureOf(job, processor()), c.failure);
        EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id, directory).has_value());
        EXPECT_FALSE(workLeft());
        EXPECT_EQ(stateOf(job.id), ProcessingJobState::running);
        // The next case starts from a fresh meeting.
        catalog.failJob(job.id, *job.leaseToken, "test", Date::now().secondsSince1970, 0);
        // SetUp creates a new meeting but uses the transcript ID plain-1 again, so the old meeting
        // leaves both catalog and disk first.
        catalog.removeMeeting(meeting->id());
        fs::remove_all(directory);
        // SetUp does not touch the script. Left in place, it would defeat the case that expects
        // none; removing a file that was never written is no error.
        fs::remove(resources / "nemotron_diarize.py");
        SetUp();
    }
}

// Each copy spoils one field of a properly leased job, so each refusal has a single cause. The
// last check shows that validation comes before the work folder is created.
TEST_F(DiarizationProcessorTest, RefusesAJobNamingNoRuntime) {
    const auto job = lease(DiarizationRuntime::coreML());
    // The Python model with the on-device fingerprint names no runtime.
    auto mixed = job;
    mixed.request.model = DiarizationRuntime::python().model;
    EXPECT_EQ(failureOf(mixed, processor()), "Invalid diarization job");
    auto unleased = job;
    unleased.leaseToken.reset();
    EXPECT_EQ(failureOf(unleased, processor()), "Invalid diarization job");
    auto transcription = job;
    transcription.request.kind = ProcessingKind::transcription;
    EXPECT_EQ(failureOf(transcription, processor()), "Invalid diarization job");
    EXPECT_FALSE(fs::exists(directory / "processing" / "work"));
}

// Cancelling before the run makes the outcome independent of timing. The interruption has its own
// exception type, and the job stays running rather than being marked failed.
TEST_F(DiarizationProcessorTest, CancelledRunStopsAtItsFirstCheckpoint) {
    const auto job = lease(DiarizationRuntime::coreML());
    const auto control = ProcessingControl::make();
    control->cancel();
    DiarizationProcessor cancelled(settings, ffmpeg, control, fs::path(MIRVAK_EXECUTABLE));
    EXPECT_THROW(cancelled.run(job, catalog), ProcessingInterrupted);
    EXPECT_FALSE(fs::exists(directory / "processing" / "work"));
    EXPECT_EQ(stateOf(job.id), ProcessingJobState::running);
}

// The revision in the meeting folder decides success. If the catalog cannot index it afterwards,
// the job still succeeds and keeps the reason in its last error.
TEST_F(DiarizationProcessorTest, IndexingFailureIsAWarningOnTheSucceededJob) {
    python("speak");
    const auto job = lease(DiarizationRuntime::python());
    // Another revision of the source in the catalog, unknown to the folder:
    // the lineage is no longer the catalog's whole history of the source.
    auto stray = input;
    stray.id = "stray";
    // Indexed after the lease, so planning still saw a consistent history and the mismatch first
    // shows when the result is indexed.
    catalog.index(stray);
    processor().run(job, catalog);
    EXPECT_EQ(stateOf(job.id), ProcessingJobState::succeeded);
    EXPECT_TRUE(TranscriptArtifacts::loadRevision(job.id, directory).has_value());
    // This loop checks nothing if the job is not listed, but stateOf() above has already reported
    // that case.
    for (const auto& stored : catalog.processingJobs()) {
        if (stored.id == job.id) {
            EXPECT_EQ(stored.lastError, std::string(DiarizationProcessor::indexingWarning) + "Transcript history changed");
        }
    }
}

} // namespace
} // namespace mirvak
