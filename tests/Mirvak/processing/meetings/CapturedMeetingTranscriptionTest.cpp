// The main road of a recording: a meeting the capture worker really
// recorded while its window played flite speech is planned by the
// processing queue, transcribed by a real processing worker started by the
// runner, published and found by the catalog's search.

#include "Mirvak/processing/ProcessingRepository.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/WorkerMessage.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/Mirvak/processing/meetings/CapturedMeeting.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <sstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

const std::string sentence =
    "Please bring the budget to the meeting tomorrow morning. The revised sales figures are ready.";
const std::vector<std::string> keyWords = {"please",  "bring", "budget",  "meeting", "tomorrow",
                                           "morning", "revised", "sales", "figures", "ready"};

// How many key words occur in order, ignoring case.
std::size_t inOrder(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::size_t found = 0;
    auto from = words.begin();
    for (const auto& key : keyWords) {
        if (const auto at = std::find(from, words.end(), key); at != words.end()) {
            ++found;
            from = at + 1;
        }
    }
    return found;
}

TEST(CapturedMeetingTranscription, ARecordedMeetingBecomesAPublishedSearchableTranscript) {
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
    const fs::path root = folder.path() / "Library";

    // The sentence and a pause, looped by the window: two rounds recorded
    // hold the whole sentence at least once.
    const fs::path speech = folder.path() / "speech.wav";
    ChildProcess::Options flite;
    flite.executable = "flite";
    flite.arguments = {"-voice", "slt", "-t", sentence, "-o", speech.string()};
    ASSERT_TRUE(ChildProcess::run(std::move(flite)).status.succeeded());
    const fs::path looped = folder.path() / "looped.wav";
    ChildProcess::Options pad;
    pad.executable = "ffmpeg";
    pad.arguments = {"-nostdin", "-v", "error", "-y", "-i", speech.string(), "-af", "apad=pad_dur=1",
                     looped.string()};
    ASSERT_TRUE(ChildProcess::run(std::move(pad)).status.succeeded());
    ChildProcess::Options probe;
    probe.executable = "ffprobe";
    probe.arguments = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", looped.string()};
    const double round = std::stod(ChildProcess::run(std::move(probe)).standardOutput);
    const fs::path directory = recordMeeting(root, MeetingSound{looped.string(), 2 * round + 1});

    ProcessingPreferences preferences;
    preferences.enabled = true;
    preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
    preferences.ffmpegPath = "/usr/bin/ffmpeg";
    ProcessingRepository repository(root);
    const auto scanned = repository.scan(preferences, true);
    EXPECT_TRUE(scanned.issues.empty()) << scanned.issues.front();
    // One job per transcribed source: the window's video is not one.
    ASSERT_EQ(scanned.jobs.size(), 1u);
    EXPECT_EQ(scanned.jobs[0].request.kind, ProcessingKind::transcription);
    EXPECT_EQ(scanned.jobs[0].request.sourceID, "application_audio");

    const auto job = repository.claim();
    ASSERT_TRUE(job);
    std::promise<int> exited;
    ProcessingRunner runner(repository.catalogURL(), {}, fs::path(MIRVAK_EXECUTABLE));
    runner.start(*job, preferences, [&](int status) { exited.set_value(status); });
    auto status = exited.get_future();
    ASSERT_EQ(status.wait_for(std::chrono::minutes(5)), std::future_status::ready);
    const std::string log =
        readFile(directory / "processing" / "worker-logs" / (job->id + "-" + *job->leaseToken + ".log"));
    EXPECT_EQ(status.get(), 0) << log;
    std::vector<WorkerMessage> messages;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (auto message = WorkerMessage::decodeLine(line)) {
            messages.push_back(*message);
        }
    }
    ASSERT_FALSE(messages.empty()) << log;
    EXPECT_EQ(messages.back().kind, "processing-complete");
    EXPECT_EQ(messages.back().detail, job->id);

    const auto revision = TranscriptArtifacts::loadRevision(job->id, directory);
    ASSERT_TRUE(revision);
    std::string text;
    for (const auto& utterance : revision->utterances) {
        text += utterance.text + " ";
    }
    EXPECT_GT(inOrder(text) * 2, keyWords.size()) << text;
    for (std::size_t index = 1; index < revision->utterances.size(); ++index) {
        EXPECT_LE(revision->utterances[index - 1].start, revision->utterances[index].start);
    }

    Catalog catalog(repository.catalogURL());
    const auto hits = catalog.search("budget", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_FALSE(hits.empty()) << text;
    EXPECT_EQ(hits.front().meetingID, revision->meetingID);
    EXPECT_EQ(hits.front().transcriptID, job->id);
}

} // namespace
} // namespace mirvak::test
