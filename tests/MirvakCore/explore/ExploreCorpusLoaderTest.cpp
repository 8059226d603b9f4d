#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace mirvak {
namespace {

using test::TemporaryFolder;

TranscriptUtterance line(std::string id, double start, double end, std::string text,
                         std::optional<std::string> speaker = std::nullopt) {
    TranscriptUtterance result;
    result.id = std::move(id);
    result.start = start;
    result.end = end;
    result.text = std::move(text);
    result.speaker = std::move(speaker);
    return result;
}

TEST(ExploreCorpusLoader, ReadsTheNewestRevisionOfTheUsersMicrophoneAndTheOtherSide) {
    Meeting meeting("Weekly sync", 0,
                    {{"mic-a", "Desk", "microphone"}, {"mic-b", "Headset", "microphone"},
                     {"app", "Zoom", "application"}, {"screen", "Window", "video"}},
                    "mic-b");
    CalendarEvent event;
    event.title = "Budget review";
    meeting.calendarEvent = event;
    std::vector<TranscriptDocument> transcripts{
        TranscriptDocument("r1", meeting.id(), "mic-b", "m", "en", {line("a", 9, 10, "old revision")}),
        TranscriptDocument("r2", meeting.id(), "mic-b", "m", "en",
                           {line("b", 4, 3, "  mine  ", "Alice"), line("c", 5, 6, "   ")}),
        TranscriptDocument("r3", meeting.id(), "mic-a", "m", "en", {line("d", 1, 2, "second microphone")}),
        TranscriptDocument("r4", meeting.id(), "app", "m", "en",
                           {line("e", 2, 3, "theirs", " "), line("f", 3, NAN, "named", "Bo")}),
        TranscriptDocument("r5", "another", "app", "m", "en", {line("g", 0, 1, "other meeting")}),
    };
    const auto utterances = ExploreCorpusLoader::utterances(meeting, transcripts);
    const std::vector<ExploreUtterance> expected{
        {"b", "mic-b", 4, 4, "mine", "You", true},
        {"e", "app", 2, 3, "theirs", "Others", false},
        {"f", "app", 3, 3, "named", "Bo", false},
    };
    EXPECT_EQ(utterances, expected);

    // From the folder, sorted into utterance order.
    TemporaryFolder folder;
    TranscriptArtifacts::save(TranscriptDocument("r6", meeting.id(), "mic-b", "m", "en", {line("h", 4, 5, "mine")}),
                              folder.path());
    TranscriptArtifacts::save(
        TranscriptDocument("r7", meeting.id(), "app", "m", "en", {line("i", 1, 2, "first"), line("j", 4, 5, "tie")}),
        folder.path());
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    EXPECT_EQ(loaded.displayTitle(), "Budget review");
    EXPECT_TRUE(loaded.problems.empty());
    std::vector<std::string> order;
    for (const ExploreUtterance& utterance : loaded.utterances) {
        order.push_back(utterance.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"i", "h", "j"})) << "by start, equal starts by id";
}

TEST(ExploreCorpusLoader, AnUnreadableTranscriptFolderIsAProblemNotAFailure) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "transcripts") << "not a folder";
    Meeting meeting("Weekly sync", 0, {{"app", "Zoom", "application"}});
    const ExploreMeeting loaded = ExploreCorpusLoader::load(meeting, folder.path(), false);
    EXPECT_TRUE(loaded.utterances.empty());
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].rfind("Transcripts could not be read: ", 0), 0u) << loaded.problems[0];
    EXPECT_EQ(loaded.displayTitle(), "Weekly sync");
}

} // namespace
} // namespace mirvak
