/*
 * Runs the sentiment processor against a real archive and catalog in a temporary folder, with a
 * fake ffmpeg steered through environment variables. The fixture saves a meeting and its
 * transcript, plans the job from them and claims it, so a test starts with a leased job ready for
 * run(). The tests then judge a run by what it leaves behind: the saved sidecar, the job's state,
 * the work folder and the file of recorded ffmpeg calls. They cover decoded sizes, reuse and
 * replacement of a sidecar, refused jobs, cancellation and a vanished meeting folder.
 */
#include "Mirvak/processing/SentimentProcessor.h"

#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/analytics/SentimentArtifacts.h"
#include "MirvakCore/analytics/SentimentPlanner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/ProcessingWorkFolder.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const fs::path fakeFFmpeg = fs::path(MIRVAK_BINARY_DIR) / "tests" / "fake-ffmpeg";

// A finished meeting with one 10 s segment of the application's audio (its
// bytes are no media: ffmpeg is the fake one), a transcript revision saying
// "I am really worried" and its planned, claimed sentiment job.
class SentimentProcessorTest : public testing::Test {
protected:
    // Declared first because the initialisers of archive, catalog and calls read its path, and
    // members are built in the order of declaration.
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    Archive archive{folder.path() / "Library"};
    Catalog catalog{folder.path() / "catalog.sqlite"};
    fs::path directory;
    ProcessingJob job;
    fs::path calls = folder.path() / "ffmpeg-calls";

    void SetUp() override {
        Meeting meeting("Budget review", 0, {{"application_audio", "Meeting audio", "audio"}});
        meeting.state = SessionState::finalized;
        directory = archive.create(meeting);
        test::writeFile(directory / "seg-1.mov", "not really a movie");
        Segment segment;
        segment.id = "seg-1";
        segment.sourceID = "application_audio";
        segment.file = "seg-1.mov";
        segment.start = 0;
        segment.duration = 10;
        // The length of the text written to seg-1.mov; change both together.
        segment.bytes = 18;
        segment.sha256 = Archive::hash(directory / "seg-1.mov");
        meeting.segments = {segment};
        Archive::save(meeting, directory);
        const TranscriptDocument revision(
            "rev-1", meeting.id(), "application_audio", "model", "en",
            {TranscriptUtterance{"u1", 1, 4, "I am really worried", std::nullopt, std::nullopt},
             TranscriptUtterance{"u2", 5, 9, "This meeting is a waste of time", std::nullopt, std::nullopt}});
        TranscriptArtifacts::save(revision, directory);
        // A failed assertion here makes gtest skip the test body, so no test goes on with an
        // unclaimed job.
        ASSERT_EQ(SentimentPlanner::enqueue({revision}, meeting, directory, catalog).size(), 1u);
        // The claim provides the lease token that workFolder() dereferences and that the runs work
        // under.
        job = *catalog.claimJob(Date::now().secondsSince1970, 600);
        environment.set("FAKE_FFMPEG_CALLS", calls.string());
    }

    // Rebuilds the folder name, job id and lease token joined by a dash, that the processor is
    // expected to use. A wrong name would let the checks for absence pass unnoticed; the
    // cancellation test guards against that by also seeing the folder exist.
    fs::path workFolder() const { return directory / "processing" / "work" / (job.id + "-" + *job.leaseToken); }

    // Turns the expected Error into its text for comparison. A run that succeeds gives "no error",
    // which matches no expected message, so a missing refusal fails the test.
    std::string failure(SentimentProcessor& processor, const ProcessingJob& leased) {
        try {
            processor.run(leased, catalog);
        } catch (const Error& error) {
            return error.description();
        }
        return "no error";
    }
};

// Bytes the fake ffmpeg writes for the 10 s segment, and whether the job
// then succeeds.
struct DecodedSize {
    const char* name;
    long long bytes;
    bool accepted;
};

TEST_F(SentimentProcessorTest, DecodedSizeMustFitTheSegment) {
    // Ten seconds at 16,000 mono samples a second and 4 bytes a sample are 640,000 bytes; the
    // accepted case adds 6,400 bytes, or 0.1 s. 646,404 is one sample beyond that, and 646,399 is
    // below it but no multiple of 4. The accepted case stands last because its run completes the
    // job, while a refused run leaves the lease usable for the next case.
    const std::vector<DecodedSize> cases = {
        {"oneSampleMore", 646'404, false},
        {"empty", 0, false},
        {"tornSample", 646'399, false},
        {"tenthOfASecondOver", 646'400, true},
    };
    for (const DecodedSize& c : cases) {
        SCOPED_TRACE(c.name);
        environment.set("FAKE_FFMPEG_BYTES", std::to_string(c.bytes));
        SentimentProcessor processor(fakeFFmpeg, ProcessingControl::make());
        if (c.accepted) {
            processor.run(job, catalog);
            const auto saved = SentimentArtifacts::load("rev-1", directory);
            ASSERT_TRUE(saved);
            EXPECT_TRUE(saved->acousticAvailable);
            EXPECT_EQ(saved->processingJobID, job.id);
            EXPECT_EQ(saved->inputFingerprint, job.request.inputFingerprint);
            EXPECT_TRUE(saved->utterances[0].flagged);
            EXPECT_EQ(saved->utterances[0].evidence, std::vector<std::string>{"worried"});
        } else {
            EXPECT_EQ(failure(processor, job), "Decoded audio does not match committed segment duration");
        }
        // Checked after refused and accepted sizes alike: the work folder goes on failure as well
        // as on success.
        EXPECT_FALSE(fs::exists(workFolder()));
    }
    const std::string arguments = test::readFile(calls);
    // The spaces around the pattern make it match whole arguments, so a limit such as 10.05 would
    // not pass for the segment's 10 s.
    EXPECT_NE(arguments.find(" -t 10.0 -f f32le "), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("-map 0:a:0 -vn -ar 16000 -ac 1"), std::string::npos) << arguments;
}

TEST_F(SentimentProcessorTest, ACurrentSidecarCompletesTheJobWithoutWork) {
    // A reading of this very input by this analyser exists already.
    const SentimentAnalyzer analyzer(SentimentLexicon::builtIn());
    const auto revision = TranscriptArtifacts::loadRevision("rev-1", directory);
    // The job's own input fingerprint makes this sidecar count as current, and the job id
    // "earlier" shows afterwards whether it was rewritten.
    SentimentArtifacts::save(analyzer.analyze(*revision, std::nullopt, "audio", job.request.inputFingerprint,
                                              "earlier", Date{1.7e9}, [] {}),
                             directory);
    SentimentProcessor(fakeFFmpeg, ProcessingControl::make()).run(job, catalog);
    EXPECT_FALSE(fs::exists(calls)) << "nothing decoded";
    EXPECT_FALSE(fs::exists(directory / "processing" / "work"));
    EXPECT_EQ(catalog.processingJobs()[0].state, ProcessingJobState::succeeded);
    EXPECT_EQ(SentimentArtifacts::load("rev-1", directory)->processingJobID, "earlier");
    // Once more under the lease it no longer holds.
    SentimentProcessor again(fakeFFmpeg, ProcessingControl::make());
    // The first run completed the job and so ended its lease; a matching sidecar does not excuse a
    // run from holding one.
    EXPECT_EQ(failure(again, job), "Sentiment lease lost");
    EXPECT_FALSE(fs::exists(directory / "processing" / "work"));
}

TEST_F(SentimentProcessorTest, AnOlderAnalyzersSidecarIsReplaced) {
    environment.set("FAKE_FFMPEG_BYTES", "640000");
    const SentimentAnalyzer analyzer(SentimentLexicon::builtIn());
    auto older = analyzer.analyze(*TranscriptArtifacts::loadRevision("rev-1", directory), std::nullopt,
                                  "audio", job.request.inputFingerprint, "earlier", Date{1.7e9}, [] {});
    // The fingerprint still matches, so the analyzer version alone must cause the new analysis.
    older.analyzerVersion = "mirvak-sentiment-0";
    SentimentArtifacts::save(older, directory);
    SentimentProcessor(fakeFFmpeg, ProcessingControl::make()).run(job, catalog);
    EXPECT_TRUE(fs::exists(calls));
    const auto saved = SentimentArtifacts::load("rev-1", directory);
    EXPECT_EQ(saved->analyzerVersion, "mirvak-sentiment-1");
    EXPECT_EQ(saved->processingJobID, job.id);
}

TEST_F(SentimentProcessorTest, RefusesJobsItCannotTrust) {
    SentimentProcessor processor(fakeFFmpeg, ProcessingControl::make());
    ProcessingJob older = job;
    older.request.modelFingerprint = "mirvak-sentiment-0+builtin-1";
    // The folder is missing too, yet the message is about the analyzer: the version is judged
    // before the missing folder can cause an error.
    older.request.directory = (folder.path() / "gone").string();
    EXPECT_EQ(failure(processor, older), "This queued sentiment analysis uses an older analyzer. A new job for the "
                                         "current analyzer is scheduled automatically.");
    ProcessingJob otherModel = job;
    otherModel.request.model = "other";
    EXPECT_EQ(failure(processor, otherModel), "Invalid sentiment job");
    ProcessingJob changed = job;
    changed.request.inputFingerprint = std::string(64, '0');
    EXPECT_EQ(failure(processor, changed), "Sentiment input changed");
    ProcessingJob missing = job;
    missing.request.transcriptVersionID = "rev-9";
    EXPECT_EQ(failure(processor, missing), "Sentiment input transcript is unavailable");
    // All four refusals came before any decoding.
    EXPECT_FALSE(fs::exists(calls));
}

TEST_F(SentimentProcessorTest, CancelDuringFFmpegRemovesTheWorkFolder) {
    const fs::path started = folder.path() / "started";
    environment.set("FAKE_FFMPEG_HANG", started.string());
    const auto control = ProcessingControl::make();
    SentimentProcessor processor(fakeFFmpeg, control);
    // The future is declared after the processor and control, and its destructor waits for the
    // thread, so both outlive the run even when an assertion leaves the test early.
    auto run = std::async(std::launch::async, [&] { processor.run(job, catalog); });
    // Waits up to about 10 s (1000 times 10 ms) for the fake ffmpeg's sign that it runs;
    // cancelling sooner could stop the job before there was a child process to interrupt.
    for (int i = 0; i < 1000 && !fs::exists(started); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(started));
    EXPECT_TRUE(fs::exists(workFolder()));
    control->cancel();
    // get() waits for the run to end and rethrows its exception here, so the checks below see the
    // final state of the folder.
    EXPECT_THROW(run.get(), ProcessingInterrupted);
    EXPECT_FALSE(fs::exists(workFolder()));
    EXPECT_FALSE(SentimentArtifacts::load("rev-1", directory));
}

TEST_F(SentimentProcessorTest, AMeetingFolderRemovedMeanwhileGetsNoWorkFolder) {
    // The folder goes (to the trash) just before the job makes its work
    // folder: nothing may bring it back.
    fs::remove_all(directory);
    try {
        // Making the work folder must fail with ENOENT when the meeting folder is gone. Creating
        // missing parents along the way would bring the removed meeting back, which the last check
        // rules out.
        ProcessingWorkFolder work(directory, job.id + "-" + *job.leaseToken);
        ADD_FAILURE() << "created " << work.path();
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_FALSE(fs::exists(directory));
}

} // namespace
} // namespace mirvak
