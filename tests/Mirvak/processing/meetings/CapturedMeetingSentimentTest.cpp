// The tone reading of a meeting the capture worker really recorded while
// its window played flite speech: transcribed by a real processing worker,
// then planned for sentiment and read by another real worker, whose sidecar
// the catalog service turns into the meeting's summary.

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing/ProcessingRepository.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "MirvakCore/analytics/SentimentAnalyzer.h"
#include "MirvakCore/analytics/SentimentArtifacts.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/SpokenText.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// slt saying both sentences, then a second of silence, as a WAV file; its
// length in seconds.
double spokenSentences(const fs::path& file) {
    // The plain speech lies next to the result, so the caller's file must not itself be called
    // speech.wav.
    const fs::path speech = file.parent_path() / "speech.wav";
    // The checks at the end of the test depend on this wording: they look for "worried" and "waste
    // of time" as evidence, and for concern and frustration as signals.
    const std::string said = "I am really worried about the budget. This meeting is a waste of time.";
    EXPECT_TRUE(mirvak::test::speak("slt", said, speech));
    ChildProcess::Options pad;
    pad.executable = "ffmpeg";
    // The added second separates the last sentence from the first when the sound is repeated: 4.2
    // s of speech give a file of 5.2 s.
    pad.arguments = {"-nostdin", "-v", "error", "-y", "-i", speech.string(), "-af", "apad=pad_dur=1", file.string()};
    EXPECT_TRUE(ChildProcess::run(std::move(pad)).status.succeeded());
    ChildProcess::Options probe;
    probe.executable = "ffprobe";
    // This output format prints the bare number without a section name or key, which is what
    // std::stod needs.
    probe.arguments = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()};
    return std::stod(ChildProcess::run(std::move(probe)).standardOutput);
}

// Claims and runs jobs with real workers until none is left; the kinds run.
std::vector<ProcessingJob> runAll(ProcessingRepository& repository, const ProcessingPreferences& preferences,
                                  const fs::path& directory) {
    std::vector<ProcessingJob> ran;
    while (const auto job = repository.claim()) {
        // Five jobs may run; a sixth claim fails the test and ends the loop, so a job that kept
        // coming back could not hold it forever. The break is needed because ADD_FAILURE lets the
        // function carry on.
        if (ran.size() > 4) {
            ADD_FAILURE() << "too many jobs";
            break;
        }
        // Declared before the runner and so destroyed after it, because the exit callback refers
        // to it.
        std::promise<int> exited;
        ProcessingRunner runner(repository.catalogURL(), {}, fs::path(MIRVAK_EXECUTABLE));
        runner.start(*job, preferences, [&](int status) { exited.set_value(status); });
        auto status = exited.get_future();
        EXPECT_EQ(status.wait_for(std::chrono::minutes(5)), std::future_status::ready);
        // The log's name joins job id and lease token, so it belongs to this very claim. It is
        // read only if the check fails.
        EXPECT_EQ(status.get(), 0) << readFile(directory / "processing" / "worker-logs" /
                                               (job->id + "-" + *job->leaseToken + ".log"));
        ran.push_back(*job);
    }
    return ran;
}

TEST(CapturedMeetingSentiment, ARecordedMeetingGetsItsToneRead) {
    TemporaryFolder folder;
    ScopedEnvironment environment;
    // Set before anything is recorded or scanned, so that the processes started below inherit the
    // test's own data folder.
    environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
    const fs::path root = folder.path() / "Library";
    const fs::path voice = folder.path() / "meeting.wav";
    const double round = spokenSentences(voice);
    // Two rounds and a second hold each sentence whole at least once, wherever in the loop the
    // recording begins: a round of 5 s gives 11 s.
    const fs::path directory = recordMeeting(root, MeetingSound{voice.string(), 2 * round + 1});

    ProcessingPreferences preferences;
    preferences.enabled = true;
    preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
    preferences.ffmpegPath = "/usr/bin/ffmpeg";
    preferences.sentiment = SentimentPreferences{true};
    ProcessingRepository repository(root);
    repository.scan(preferences, true);
    // Sentiment is already switched on, yet this first pass must yield transcriptions alone: there
    // is no revision to read the tone of until these jobs have run.
    const auto transcriptions = runAll(repository, preferences, directory);
    ASSERT_FALSE(transcriptions.empty());
    std::string revisionID;
    for (const ProcessingJob& job : transcriptions) {
        EXPECT_EQ(job.request.kind, ProcessingKind::transcription);
        if (job.request.sourceID == "application_audio") {
            // A transcription's job id is also the id of the revision it publishes, and it is used
            // as such from here on.
            revisionID = job.id;
        }
    }
    ASSERT_FALSE(revisionID.empty());

    // Planned once the revisions exist: one job per audio revision.
    const auto planned = repository.scan(preferences, true);
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(planned.issues.empty()) << planned.issues.front();
    const auto readings = runAll(repository, preferences, directory);
    std::set<std::string> read;
    for (const ProcessingJob& job : readings) {
        EXPECT_EQ(job.request.kind, ProcessingKind::sentiment);
        // Collects which revisions were read. Other audio sources may add theirs, so the check
        // below asks for the application's revision and not for an exact set.
        read.insert(*job.request.transcriptVersionID);
    }
    ASSERT_TRUE(read.contains(revisionID));
    EXPECT_FALSE(fs::exists(directory / "processing" / "work") && !fs::is_empty(directory / "processing" / "work"));

    // The sidecar is looked up by the id of the transcript revision, not by that of the sentiment
    // job.
    const auto document = SentimentArtifacts::load(revisionID, directory);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->acousticAvailable);
    std::string heard;
    std::set<std::string> evidence;
    // Flagged signals by score: the recogniser may put both sentences in
    // one utterance, where concern wins the tie with frustration.
    std::set<SentimentSignal> flagged;
    int voiced = 0;
    for (const UtteranceSentiment& utterance : document->utterances) {
        evidence.insert(utterance.evidence.begin(), utterance.evidence.end());
        for (const SentimentSignal signal : allSentimentSignals) {
            // One flagged utterance can add several signals, as each score is held against the
            // threshold by itself.
            if (utterance.flagged && utterance.scores[signal] >= SentimentAnalyzer::flagThreshold) {
                flagged.insert(signal);
            }
        }
        // The median pitch is read only where voiced frames were found. The count makes sure that
        // the bounds were tested on at least one utterance.
        if (utterance.acoustic && utterance.acoustic->voicedFrames > 0) {
            ++voiced;
            EXPECT_GT(*utterance.acoustic->medianF0, 90);
            EXPECT_LT(*utterance.acoustic->medianF0, 300);
        }
    }
    const auto revision = TranscriptArtifacts::loadRevision(revisionID, directory);
    ASSERT_TRUE(revision);
    for (const auto& utterance : revision->utterances) {
        // The recognised text serves the failure messages below, to tell a misheard sentence from
        // a wrong reading.
        heard += utterance.text + " ";
    }
    EXPECT_GT(voiced, 0);
    EXPECT_TRUE(flagged.contains(SentimentSignal::concern)) << heard;
    EXPECT_TRUE(flagged.contains(SentimentSignal::frustration)) << heard;
    EXPECT_TRUE(evidence.contains("worried")) << heard;
    EXPECT_TRUE(evidence.contains("waste of time")) << heard;

    // The review screen's reading of the meeting.
    const Meeting meeting = Archive::read(directory);
    CatalogService service{Archive(root)};
    // get() waits for the service's answer, so the checks below see the finished summary.
    const MeetingSentiment sentiment =
        service.sentiment(ArchiveEntry(directory, meeting), TranscriptArtifacts::loadAll(directory)).get();
    EXPECT_TRUE(sentiment.problems.empty()) << sentiment.problems.front();
    ASSERT_TRUE(sentiment.summary);
    // One moment is enough, since both sentences may have ended up in a single utterance.
    EXPECT_GE(sentiment.summary->overview.flaggedMoments, 1);
    EXPECT_FALSE(sentiment.summary->moments.empty());
}

} // namespace
} // namespace mirvak::test
