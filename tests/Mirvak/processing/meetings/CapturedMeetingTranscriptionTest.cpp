// The main road of a recording: a meeting the capture worker really
// recorded while its window played flite speech is planned by the
// processing queue, transcribed by a real processing worker started by the
// runner, published and found by the catalog's search.

#include "Mirvak/processing/ProcessingRepository.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/SpokenText.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <map>
#include <sstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

const std::string sentence =
    "Please bring the budget to the meeting tomorrow morning. The revised sales figures are ready.";
const std::vector<std::string> keyWords = {"please", "bring", "budget", "meeting", "tomorrow",
                                           "morning", "revised", "sales", "figures", "ready"};
// The second voice, on the microphone.
const std::string otherSentence = "Our travel plans changed because the airport was closed.";
const std::vector<std::string> otherKeyWords = {"travel", "plans", "changed", "because", "airport", "closed"};

// Flite speech followed by a second of silence, as a WAV file; its length.
double spokenRound(const std::string& text, const std::string& voice, const fs::path& file) {
    const fs::path speech = file.parent_path() / ("plain-" + file.filename().string());
    EXPECT_TRUE(mirvak::test::speak(voice, text, speech));
    ChildProcess::Options pad;
    pad.executable = "ffmpeg";
    pad.arguments = {"-nostdin", "-v", "error", "-y", "-i", speech.string(), "-af", "apad=pad_dur=1", file.string()};
    EXPECT_TRUE(ChildProcess::run(std::move(pad)).status.succeeded());
    ChildProcess::Options probe;
    probe.executable = "ffprobe";
    probe.arguments = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()};
    return std::stod(ChildProcess::run(std::move(probe)).standardOutput);
}

// How many key words occur in order, ignoring case: the longest run of
// them, in their order, among the words heard (the recording may begin in
// the middle of a sentence and hold it more than once).
std::size_t inOrder(const std::string& text, const std::vector<std::string>& keyWords) {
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
    // Longest common subsequence of the words and the key words.
    std::vector<std::size_t> previous(keyWords.size() + 1, 0);
    for (const std::string& heard : words) {
        std::vector<std::size_t> current(keyWords.size() + 1, 0);
        for (std::size_t key = 1; key <= keyWords.size(); ++key) {
            current[key] = heard == keyWords[key - 1] ? previous[key - 1] + 1
                                                      : std::max(previous[key], current[key - 1]);
        }
        previous = std::move(current);
    }
    return previous.back();
}

TEST(CapturedMeetingTranscription, ARecordedMeetingBecomesAPublishedSearchableTranscript) {
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
    const fs::path root = folder.path() / "Library";

    // Each voice a sentence and a pause, looped: two rounds recorded hold
    // each sentence whole at least once. The meeting's application speaks
    // with one voice, the microphone with another.
    const fs::path meetingVoice = folder.path() / "meeting.wav";
    const fs::path microphoneVoice = folder.path() / "microphone.wav";
    const double round =
        std::max(spokenRound(sentence, "slt", meetingVoice), spokenRound(otherSentence, "slt", microphoneVoice));
    const fs::path directory =
        recordMeeting(root, MeetingSound{meetingVoice.string(), 2 * round + 1, microphoneVoice.string()});

    ProcessingPreferences preferences;
    preferences.enabled = true;
    preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
    preferences.ffmpegPath = "/usr/bin/ffmpeg";
    ProcessingRepository repository(root);
    const auto scanned = repository.scan(preferences, true);
    EXPECT_TRUE(scanned.issues.empty()) << scanned.issues.front();
    // One job per transcribed source: the window's video is not one.
    const Meeting recorded = Archive::read(directory);
    ASSERT_TRUE(recorded.primaryMic);
    std::map<std::string, std::string> jobBySource;
    for (const ProcessingJob& job : scanned.jobs) {
        EXPECT_EQ(job.request.kind, ProcessingKind::transcription);
        jobBySource[job.request.sourceID] = job.id;
    }
    ASSERT_EQ(jobBySource.size(), 2u);
    ASSERT_TRUE(jobBySource.contains("application_audio"));
    ASSERT_TRUE(jobBySource.contains(*recorded.primaryMic));

    // The coordinator's loop: claim, run a worker, until nothing is left.
    int runs = 0;
    while (const auto job = repository.claim()) {
        ASSERT_LT(++runs, 3);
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
    }
    EXPECT_EQ(runs, 2);

    auto textOf = [&](const std::string& source) {
        const auto revision = TranscriptArtifacts::loadRevision(jobBySource[source], directory);
        EXPECT_TRUE(revision) << source;
        std::string text;
        for (std::size_t index = 0; revision && index < revision->utterances.size(); ++index) {
            text += revision->utterances[index].text + " ";
            if (index > 0) {
                EXPECT_LE(revision->utterances[index - 1].start, revision->utterances[index].start);
            }
        }
        return text;
    };
    const std::string meetingText = textOf("application_audio");
    EXPECT_GE(inOrder(meetingText, keyWords) * 2, keyWords.size()) << meetingText;
    const std::string microphoneText = textOf(*recorded.primaryMic);
    EXPECT_GE(inOrder(microphoneText, otherKeyWords) * 2, otherKeyWords.size()) << microphoneText;

    Catalog catalog(repository.catalogURL());
    const auto hits = catalog.search("budget", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_FALSE(hits.empty()) << meetingText;
    EXPECT_EQ(hits.front().meetingID, recorded.id());
    EXPECT_EQ(hits.front().transcriptID, jobBySource["application_audio"]);
}

} // namespace
} // namespace mirvak::test
