// The search-values console's silence plan of a meeting that the real
// capture worker recorded from a window of the test display, before and
// after the meeting has a transcript.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/search/SilenceSkipPlanner.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

// The recorder and the planner run as child processes, so the library folder on disk is all that
// passes between them and the test. That lets the test change the stored meeting and ask for a
// second plan of it.
class SilencePlanOfARecording : public testing::Test {
protected:
    // Records a few seconds of a window with its application audio through
    // the recorder console and returns the meeting's folder.
    std::filesystem::path record() {
        // The window plays its own tone, so the application audio asked for below has a source.
        TestWindow::Options windowOptions;
        windowOptions.width = 320;
        windowOptions.height = 240;
        windowOptions.frameRate = 15;
        windowOptions.toneFrequency = 660;
        TestWindow window(windowOptions);
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/recorder-console";
        options.arguments = {"--library", library.string(), "--setup-complete", "--worker", MIRVAK_EXECUTABLE};
        options.standardInput = ChildProcess::Stream::pipe;
        ChildProcess console(options);
        // Sends one command line and blocks for the one line that answers it. If the console's
        // output has ended, the reply is an empty object.
        const auto ask = [&](const std::string& command) {
            console.writeToStandardInput(command + "\n");
            const auto line = console.readLine();
            return line ? nlohmann::json::parse(*line) : nlohmann::json::object();
        };
        const auto started = ask("start --window " + std::to_string(window.windowID()) +
                                 " --title Silence plan --options video applicationAudio");
        EXPECT_EQ(started["problem"], nullptr) << started.dump();
        // The default is true so that a reply without the field counts as a timeout and fails
        // here. The recording must be running before the stop, and the meeting must be Ready
        // before its folder is read.
        EXPECT_EQ(ask("wait-phase Recording 60").value("timedOut", true), false);
        ask("stop");
        EXPECT_EQ(ask("wait-phase Ready 60").value("timedOut", true), false);
        // Written directly, not through ask, because no reply is read; the exit status tells
        // whether the console ended well.
        console.writeToStandardInput("quit\n");
        EXPECT_TRUE(console.wait().succeeded());
        // The test does not choose the meeting's folder name, so it finds the folder by its
        // manifest. One recording is made per library, which makes the first match enough.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(library)) {
            if (entry.path().filename() == "manifest.json") {
                return entry.path().parent_path();
            }
        }
        // This failure does not end the test by itself: the empty path returned next makes the
        // caller's assertion stop it.
        ADD_FAILURE() << "no meeting was recorded";
        return {};
    }

    // Plans in a fresh process each time, so the answer comes from what is stored in the folder at
    // that moment and not from objects in this test.
    nlohmann::json plan(const std::filesystem::path& meetingFolder) {
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/search-values-console";
        options.arguments = {"silence-plan", meetingFolder.string()};
        const auto output = ChildProcess::run(options);
        EXPECT_TRUE(output.status.succeeded()) << output.standardError;
        return nlohmann::json::parse(output.standardOutput);
    }

    TemporaryFolder folder;
    // Declared after the folder because its initial value is built from the folder's path.
    std::filesystem::path library = folder.path() / "Library";
};

TEST_F(SilencePlanOfARecording, UntranscribedAudioIsSpeechAndATranscriptDecides) {
    const auto meetingFolder = record();
    ASSERT_FALSE(meetingFolder.empty());
    // The length of a real recording differs from run to run, so the expected values are taken
    // from the stored meeting.
    const Meeting meeting = Archive::read(meetingFolder);
    ASSERT_GT(meeting.duration(), 0);
    std::optional<std::string> audioID;
    for (const auto& source : meeting.sources) {
        if (source.kind == "audio") {
            audioID = source.id;
        }
    }
    ASSERT_TRUE(audioID) << "the recording has the application's audio";

    // With audio but no transcript nothing may be skipped: the plan has no intervals and lists the
    // audio source as untranscribed.
    const auto before = plan(meetingFolder);
    EXPECT_EQ(before.at("meetingID"), meeting.id());
    EXPECT_EQ(before.at("hasTranscript"), false);
    EXPECT_EQ(before.at("intervals"), nlohmann::json::array());
    EXPECT_EQ(before.at("untranscribedSourceIDs"), nlohmann::json::array({*audioID}));
    EXPECT_DOUBLE_EQ(before.at("duration").get<double>(), meeting.duration());

    // A transcript of the audio with one short utterance at the start: the
    // rest of the recording becomes skippable once it is long enough.
    TranscriptDocument transcript;
    transcript.id = Uuid::random().text();
    transcript.meetingID = meeting.id();
    // Ties the transcript to the audio source, which is why that source leaves the untranscribed
    // list in the second plan.
    transcript.sourceID = *audioID;
    transcript.model = "test";
    transcript.language = "en";
    transcript.createdAt = meeting.startedAt;
    TranscriptUtterance utterance;
    utterance.id = "u1";
    utterance.start = 0;
    utterance.end = 0.2;
    utterance.text = "Hello";
    transcript.utterances.push_back(utterance);
    // Must come before the second plan, since the console sees only the folder.
    TranscriptArtifacts::save(transcript, meetingFolder);

    const auto after = plan(meetingFolder);
    EXPECT_EQ(after.at("hasTranscript"), true);
    EXPECT_EQ(after.at("untranscribedSourceIDs"), nlohmann::json::array());
    // The same plan made in this process from the same meeting and transcript. Equal sizes are
    // asserted first so that the loop cannot index past the end of the console's array.
    const auto expected = SilenceSkipPlanner::plan(meeting, {transcript}, std::nullopt,
                                                   SilenceSkipPlanner::Configuration::standard());
    ASSERT_EQ(after.at("intervals").size(), expected.intervals.size());
    for (std::size_t i = 0; i < expected.intervals.size(); ++i) {
        EXPECT_DOUBLE_EQ(after.at("intervals")[i].at("start").get<double>(), expected.intervals[i].start);
        EXPECT_DOUBLE_EQ(after.at("intervals")[i].at("end").get<double>(), expected.intervals[i].end);
    }
    // The fixed numbers hold only for a recording that is long enough. The utterance ends at 0.2 s
    // and the interval starts at 0.6 s, 0.4 s later; at a duration of 2.2 s it would run from 0.6
    // to 2.2. A shorter recording is checked only against the planner's own result above.
    if (meeting.duration() >= 2.2) {
        ASSERT_EQ(expected.intervals.size(), 1U);
        EXPECT_DOUBLE_EQ(expected.intervals[0].start, 0.6);
        EXPECT_DOUBLE_EQ(expected.intervals[0].end, meeting.duration());
    }
}

} // namespace
} // namespace mirvak::test
